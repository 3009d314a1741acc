// Statistics queries of the call interface. The applications keep the figures; these exports
// pick the statistics object (the planned application's, else the application type's), read one
// figure and store it in the caller's form, reporting 192 when it does not fit.
#include "engine/api/varnstat.h"

#include <cstdint>
#include <cstring>

#include "engine/api/vhcall.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/api/vhstates.h"
#include "engine/api/vhversion.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/execution/vhrunnable.h"
#include "engine/tasks/vhcmsta.h"
#include "engine/tasks/vhstatobj.h"
#include "talvane/varn_statistics.h"

namespace {

constexpr int kDoubleForm = 0x100;
constexpr int kVersionId = 13;
constexpr int kStatisticTooLarge = 192;  // STOVF
constexpr int kInvalidStatistic = 419;   // PSTAT
constexpr int kApplicationJoin = 4;
constexpr int kTargetCount = 22;
constexpr int kJoinSourceCount = 23;
constexpr std::uint64_t kLargestDouble = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kLargestInteger = 4294967295u;

struct StatisticArguments {
  int id;
  void* value;
  int outputNumber;
};

RunStatistics* statisticsObject(const StateRecord* state) {
  if (state->runnable != nullptr) return vhrunnable_statistics(state->runnable);
  return vh_application_statistics(state->applicationType);
}

int selectedSide(const StateRecord* state) {
  if (state->applicationType != kApplicationJoin) return 1;
  if (state->runnable != nullptr) return vhrunnable_selected_join_side(state->runnable);
  return vhjoin_selected_side();
}

// The sources of a join task's sides; 0 for other tasks.
std::uint64_t joinSourceCount(const TaskDefinition* task) {
  if (task->taskType != kApplicationJoin) return 0;
  std::uint64_t count = 0;
  // The sides' entries are one chain: each side ends at its own tail.
  for (const JoinSide* side = task->joinSides; side != nullptr; side = side->next) {
    for (const InputEntry* entry = side->inputs.head; entry != nullptr; entry = entry->next) {
      ++count;
      if (entry == side->inputs.tail) break;
    }
  }
  return count;
}

// Reports 192 through the warning channel at once; it does not end the call.
void reportTooLarge() {
  MessageRecord* record = vhmsg_new_record(kStatisticTooLarge, 32, 0);
  vhrptei(vhmsgctl_warning_channel(), record, 0);
}

void statisticFigure(StateRecord* state, StatisticArguments* a);

// A refused query (a bad id or target number) fails the call with its message but leaves the
// invocation as it was: a finished run's figures stay readable and a fetch in progress goes on.
void statisticCallback(StateRecord* state, void* raw) {
  auto* a = static_cast<StatisticArguments*>(raw);
  if (a->value == nullptr) vhperr_raise(1010, 1024, 0);  // nowhere to store the figure
  MessageRecord* refused = nullptr;
  ErrorFrame frame{};
  vherrframe_guard(
      frame, [](ErrorFrame*, int*) { return kFrameJump; }, nullptr,
      [&] { statisticFigure(state, a); }, [&] { refused = vhmsg_take_pending(); });
  if (refused == nullptr) return;
  refused->severity = 1024;
  refused->callCode = vhperr_make_code(refused->number, 1024);
  vhrc_record_message(refused);
  vhmsg_free_chain(refused);
}

void statisticFigure(StateRecord* state, StatisticArguments* a) {
  const bool doubleForm = (a->id & kDoubleForm) != 0;
  const int id = a->id & ~kDoubleForm;
  // An id outside the table is refused whether or not the application has figures yet.
  if (id < 1 || id > kJoinSourceCount) vhperr_raise(kInvalidStatistic, 1024, 0);
  if (id == kVersionId) {
    auto* block = static_cast<unsigned char*>(vhgtmef(17));
    int length = 0;
    char text[16];
    vhversion_text(text, &length);
    block[0] = static_cast<unsigned char>(length);
    std::memcpy(block + 1, text, 16);
    *static_cast<void**>(a->value) = block;
    return;
  }
  std::uint64_t value = 0;
  if ((id == kTargetCount || id == kJoinSourceCount) && state->task != nullptr) {
    value = id == kTargetCount ? static_cast<std::uint64_t>(vh_count_outputs(state->task))
                               : joinSourceCount(state->task);
  } else {
    double figure = 0;
    vhcmsta_value(id, &figure, selectedSide(state), a->outputNumber, statisticsObject(state));
    value = figure > 0 ? static_cast<std::uint64_t>(figure) : 0;
  }
  if (value > (doubleForm ? kLargestDouble : kLargestInteger)) {
    value = 0;
    reportTooLarge();
  }
  if (doubleForm) {
    *static_cast<double*>(a->value) = static_cast<double>(value);
  } else {
    *static_cast<std::uint32_t*>(a->value) = static_cast<std::uint32_t>(value);
  }
}

struct InternalArguments {
  RunStatistics** statistics;
};

void internalCallback(StateRecord* state, void* raw) {
  *static_cast<InternalArguments*>(raw)->statistics = statisticsObject(state);
}

}  // namespace

int varn_statistic(short* id, void* value, short* output_number, int* handle) {
  // No id given is id 0, which the applications refuse with 419.
  StatisticArguments arguments{id != nullptr ? static_cast<std::uint16_t>(*id) : 0, value,
                               output_number != nullptr ? *output_number : 1};
  CallResult result{};
  vhcall(statisticCallback, &arguments, call_states::varn_statistic, &result, handle);
  return vhcall_epilogue_raw(result);
}

int varn_get_statistic(int id, double* value, int output_number, int handle) {
  // An id outside the table (and the version, which has no double form) is passed as the
  // refused id 0 before any arithmetic on it.
  const bool inTable = id >= 1 && id <= kJoinSourceCount && id != kVersionId;
  short statistic = static_cast<short>(inTable ? id + kDoubleForm : 0);
  short output = static_cast<short>(output_number);
  return vhcall_map_status(varn_statistic(&statistic, value, &output, &handle));
}

int varn_statistic_internal(RunStatistics** statistics, int handle) {
  InternalArguments arguments{statistics};
  CallResult result{};
  vhcall(internalCallback, &arguments, call_states::varn_statistic_internal, &result, &handle);
  const int status = vhcall_epilogue_raw(result);
  return status == 111 ? -1 : status;
}
