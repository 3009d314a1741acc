// The copy application; see vhcopy.h.
#include "engine/sort/vhcopy.h"

#include <cstdio>
#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhfreetask.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/sort/vhcmsta.h"
#include "engine/sort/vhfetch.h"
#include "engine/sort/vhiuir.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhsetup.h"
#include "engine/sort/vhsort.h"
#include "engine/sort/vhstatobj.h"

namespace {

constexpr int kMsgBufferSmall = 348;     // RNFIT, a warning
constexpr int64_t kBlockBytes = 1 << 20;  // the block the routine's records are gathered in
constexpr int kApplicationCopy = 3;

template <class T>
T* zeroed(size_t count = 1) {
  auto* made = static_cast<T*>(vhgtmef(static_cast<int64_t>(sizeof(T) * count)));
  std::memset(made, 0, sizeof(T) * count);
  return made;
}

// Serves the routine-to-caller road only: on the file road vhcopy_run leaves the holder's control
// null, so callers test vhsortctl_current first.
CopyControl* control() {
  ApplicationHolder* holder = vhcopy_holder();
  if (holder == nullptr || holder->control == nullptr) vhinterr("VHCCA", 1);
  return static_cast<CopyControl*>(holder->control);
}

// Stores one record of the routine at the block's free end (the caller left room for it).
struct BlockFill {
  CopyControl* c;
  char* free;
};

int storeRecord(void* argument, const char* record, int32_t length, int32_t) {
  auto* f = static_cast<BlockFill*>(argument);
  CopyControl* c = f->c;
  auto* p = reinterpret_cast<unsigned char*>(f->free);
  // The length goes in high byte first: 300 becomes 1 and 44, which lengthAt joins again as (1 <<
  // 8) | 44. Two bytes hold at most 65,535.
  p[0] = static_cast<unsigned char>(length >> 8);
  p[1] = static_cast<unsigned char>(length);
  std::memcpy(f->free + 2, record, static_cast<size_t>(length));
  // The entry points at the data, not at the length, so lengthAt looks two bytes back from it.
  c->records[c->count++] = f->free + 2;
  f->free += 2 + length;
  return 0;
}

// Refills the block from the caller's routine while it has room for one more record of the
// longest length, or until the routine answers 3 (then the end flag is set).
void refill(CopyControl* c) {
  // Refilling overwrites the block from its start, so it may run only once all stored records were
  // handed out.
  c->count = 0;
  c->handedOut = 0;
  BlockFill fill{c, c->block};
  const char* end = c->block + c->blockSize;
  // Room is tested for the longest record before the call because storeRecord checks nothing
  // itself. With a block of 1,048,576 bytes and a longest length of 65,535, fetching goes on while
  // at most 983,039 bytes are used.
  while (c->endOfInput == 0 && c->count < c->capacity && fill.free + 2 + c->longest <= end) {
    // Any answer but 42 ends the input for good; records already stored in this block are still
    // handed out.
    if (vhiuir(c->callerInput, 0, c->handle, c->fetchBuffer, c->longest, storeRecord, &fill) !=
        42) {
      c->endOfInput = 1;
    }
  }
}

int32_t lengthAt(const char* data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  return (p[-2] << 8) | p[-1];
}

// Runs at hand-out, not when a record is stored, so the figures leave out records still waiting in
// the block.
void countRecord(CopyControl* c, int32_t n) {
  ++c->recordsIn;
  c->bytesIn += n;
  if (n > c->longestIn) c->longestIn = n;
}

// Set-up for a copy whose records come from the caller's input routine and go to the caller.
void setupRoutineToCaller(StateRecord* state, CopyControl* c, RunInputDescription* input,
                          RunRecordInfo* recordInfo) {
  vhiuial(1, nullptr, 3,
          reinterpret_cast<CallerInputRoutine>(
              static_cast<uintptr_t>(input->callerInput.callerHandle)),
          &c->callerInput);
  const RecordProcedureState* form = recordInfo->recordProcedure;
  // Without a record length, the largest value the 2-byte length field can hold is assumed.
  c->longest = form != nullptr && form->recordLength > 0 ? form->recordLength : 65535;
  c->fetchBuffer = static_cast<char*>(vhgtmef(c->longest));
  // The block holds at least one record of the longest length.
  c->blockSize = kBlockBytes > 2 + c->longest ? kBlockBytes : 2 + c->longest;
  c->block = static_cast<char*>(vhgtmef(c->blockSize));
  // Even an empty record takes its 2 length bytes, so half the block size is the most records a
  // block can hold: 524,288 for 1,048,576 bytes.
  c->capacity = static_cast<int32_t>(c->blockSize / 2);
  c->records = static_cast<char**>(vhgtmef(static_cast<int64_t>(sizeof(char*)) * c->capacity));
  c->handle = vhinvocation_current();
  (void)state;
}

}  // namespace

ApplicationHolder* vhcopy_holder() { return static_cast<ApplicationHolder*>(vhctx()->copyControl); }

void vhcopy_run(StateRecord* state) {
  auto* holder = zeroed<ApplicationHolder>();
  vhctx()->copyControl = holder;
  const TaskDefinition* task = state->task;
  const InputEntry* first = task->inputList.head;
  const auto* caller = vhgtityp(first) == 4 ? static_cast<const CallerSourcePart*>(first->sourcePart)
                                             : nullptr;
  const bool routine = caller != nullptr && caller->callerHandle != 0;
  if (!routine || vhgtotyp_all(&task->outputList) != 4) {
    // Files and released records move through the sort core's file road in their input order.
    vhsort_run_in_input_order(state);
    return;
  }
  auto* c = zeroed<CopyControl>();
  holder->control = c;
  RunInputDescription input{};
  RunOutputDescription output{};
  RunRecordInfo recordInfo{};
  RunModes modes{};
  int64_t expected = 0;
  vh_setup_merge(state, &input, &output, &recordInfo, &modes, &expected);
  // The task goes away here, so task, first and caller must not be used below this point.
  if (state->task != nullptr) vh_free_task(&state->task);
  if (input.inputKind == kRunInputCallerControl && output.outputKind == kRunOutputCaller) {
    setupRoutineToCaller(state, c, &input, &recordInfo);
    return;
  }
  // Released records, file inputs and file outputs move through the record output of the sort
  // core and the file road.
  vh_raise_not_built();
}

int vh_copy_next_record(char* buffer, int* length) {
  if (vhsortctl_current() != nullptr) return vhsort_return_record(buffer, length);
  CopyControl* c = control();
  for (;;) {
    // A refill may store nothing and only set the end flag, so both tests are made again after it.
    if (c->handedOut < c->count) break;
    if (c->endOfInput != 0 || c->callerInput == nullptr) {
      c->finished = 1;
      *length = 0;
      return 0;
    }
    refill(c);
  }
  const char* data = c->records[c->handedOut];
  const int32_t n = lengthAt(data);
  int32_t copied = n;
  // A short buffer gets a cut record: with *length 10 and a record of 25 bytes, 10 bytes are
  // copied and the warning names 10 and 25. A negative *length counts as 0.
  if (*length < n) {
    const int32_t given = *length < 0 ? 0 : *length;
    char text[24];
    // recordsIn has not yet counted this record, hence the 1 added for its number.
    const int textLength =
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(c->recordsIn + 1));
    vhperr(kMsgBufferSmall, 2, nullptr, 3, kInsertInteger, &given, 4, kInsertText, text,
           textLength, kInsertInteger, &n, 4);
    copied = given;
  }
  std::memmove(buffer, data, static_cast<size_t>(copied));
  ++c->handedOut;
  // The full length n is counted even when the caller got fewer bytes.
  countRecord(c, n);
  *length = copied;
  return 1;
}

// Works only on records already in the block and never refills it. An answer of 1 from the copy's
// own block leaves the position and the figures as they were, so vh_copy_next_record can deliver
// the same record, cut and with its warning if need be.
int vh_copy_return_record(char* buffer, int* length) {
  if (vhsortctl_current() != nullptr) return vhfetch_fast_sort(buffer, length);
  ApplicationHolder* holder = vhcopy_holder();
  if (holder == nullptr || holder->control == nullptr) return 1;
  auto* c = static_cast<CopyControl*>(holder->control);
  if (c->finished != 0 || c->handedOut >= c->count) return 1;
  const char* data = c->records[c->handedOut];
  const int32_t n = lengthAt(data);
  if (*length < n) return 1;
  std::memmove(buffer, data, static_cast<size_t>(n));
  ++c->handedOut;
  countRecord(c, n);
  *length = n;
  return 0;
}

RunStatistics* vhcopy_statistics() {
  if (vhsortctl_current() != nullptr) return vhsort_statistics();
  ApplicationHolder* holder = vhcopy_holder();
  if (holder == nullptr) return nullptr;
  if (holder->control == nullptr && holder->statistics == nullptr) vhinterr("VHCCA", 2);
  RunStatistics* s = holder->statistics;
  // The block is made once and kept in the holder; later calls only refresh its figures, so the
  // pointer stays the same.
  if (s == nullptr) {
    s = zeroed<RunStatistics>();
    s->sourceCount = 1;
    s->sources = zeroed<RunSourceFigures>();
    s->targetCount = 1;
    s->targets = zeroed<RunTargetFigures>();
    s->sideCount = 1;
    holder->statistics = s;
  }
  if (const auto* c = static_cast<const CopyControl*>(holder->control); c != nullptr) {
    s->sources[0].records = static_cast<uint64_t>(c->recordsIn);
    s->sources[0].bytes = static_cast<uint64_t>(c->bytesIn);
    s->sources[0].longest = static_cast<uint64_t>(c->longestIn);
    s->recordsProcessed = s->sources[0].records;
    s->bytesProcessed = s->sources[0].bytes;
    s->longestProcessed = s->sources[0].longest;
    s->targets[0] = RunTargetFigures{};
    s->targets[0].records = s->sources[0].records;
    s->targets[0].bytes = s->sources[0].bytes;
    s->targets[0].longest = s->sources[0].longest;
  }
  vhappl_set_statistics_object(kApplicationCopy, s);
  return s;
}

void vhcopy_end() {
  if (vhsortctl_current() != nullptr) vhsort_end();
  // After this vhcopy_holder answers null; the holder and its control are not freed here.
  vhctx()->copyControl = nullptr;
}
