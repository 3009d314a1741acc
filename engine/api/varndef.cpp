// Task definition, run and end calls of the varn family.
//
// Each export packs its arguments, runs its callback inside the call wrapper under its allowed
// invocation states and maps the outcome in the epilogue. The callbacks decide the order of the
// steps of a task's life; parsing, validation and the run belong to the task language and the run
// dispatcher, which they call.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/MessageFormatting/MessageFormatter.h"
#include "common/ResourceInterlude/MessageCatalogue.h"
#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/varninternal.h"
#include "engine/api/vhcall.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhtrace.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/api/vhstates.h"
#include "engine/api/vhversion.h"
#include "engine/api/vhworker.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhaltseq.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/vhkw.h"
#include "engine/language/vhsymb.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/ApplicationPlanner.h"
#include "engine/execution/vhrunnable.h"
#include "engine/tasks/vhcmsta.h"
#include "engine/tasks/vhcca.h"
#include "engine/tasks/vhncph0.h"
#include "engine/sort/vhchkliv.h"
#include "engine/tasks/vhrunapp.h"
#include "engine/tasks/vhsort.h"
#include "talvane/varn.h"

namespace {

// The symbol kind of an alternate collating sequence's name.
constexpr int32_t kSymbolCollatingSequence = 3;
// Sequence names run K_0000 to K_9999; one more is refused with PTMNO "too many numbers provided".
constexpr int kLastSequenceNumber = 9999;
constexpr int kTooManySequences = 277;

// Messages of the faults in a caller's message descriptors.
constexpr int kBadDescriptor = 246;   // "invalid field argument"
constexpr int kBadIntegerSize = 119;  // "invalid length" of an integer or a double

struct DefineArguments {
  const char* text;
  int textLength;
  const char* logName;
  int logLength;
};

// A log length with no name is a log that cannot be opened (2171), never a read of the name.
void openLogWhenNamed(const char* name, int length) {
  if (length != 0) vhmsglog_open_for_text_task(name, name != nullptr ? length : 0);
}

void defineText(StateRecord* state, const char* text, int length) {
  if (state->task->debugFlag != 0) vhctx_set_run_mode(kRunModeDebug, 2);
  vhncph0_define_from_text(state->task, text, length);
  state->state = 2;
}

void defineApplication(StateRecord* state, void* arguments) {
  auto* a = static_cast<DefineArguments*>(arguments);
  openLogWhenNamed(a->logName, a->logLength);
  // A negative length, or a length for a text not given, is refused like 0.
  if (a->textLength <= 0 || a->text == nullptr) vhperr_raise(217, 1024, 0);
  defineText(state, a->text, a->textLength);
}

void loadApplication(StateRecord* state, void* arguments) {
  auto* a = static_cast<DefineArguments*>(arguments);
  openLogWhenNamed(a->logName, a->logLength);
  // A NUL inside the name would make the task file another file than the one named.
  if (a->textLength <= 0 || a->text == nullptr ||
      std::memchr(a->text, '\0', static_cast<size_t>(a->textLength)) != nullptr) {
    vhperr_raise(829, 1024, 0);
  }
  // The task file is run through the task text /RUN "name".
  const char* run = nullptr;
  int runLength = 0;
  vhkw_spelling(kKeywordRun, &run, &runLength);
  if (a->textLength > INT_MAX - runLength - 3) vhperr_raise(829, 1024, 0);
  int length = runLength + 3 + a->textLength;
  // The task remembers its file: trace files are named after it.
  auto* name = static_cast<char*>(vhgtmef(a->textLength));
  std::memcpy(name, a->text, static_cast<size_t>(a->textLength));
  state->task->taskFileName = name;
  state->task->taskFileNameLength = a->textLength;
  auto* text = static_cast<char*>(vhgtmef(length));
  std::memcpy(text, run, runLength);
  text[runLength] = ' ';
  text[runLength + 1] = '"';
  std::memcpy(text + runLength + 2, a->text, a->textLength);
  text[length - 1] = '"';
  defineText(state, text, length);
}

struct SequenceArguments {
  int* type;
  const void* definition;
  char* name;
};

void defineSequence(StateRecord* state, void* arguments) {
  auto* a = static_cast<SequenceArguments*>(arguments);
  int type = a->type != nullptr ? *a->type : 0;  // no type given is no valid type
  if (type < 1 || type > 3) vhperr_raise(415, 1024, 0);
  if (a->name == nullptr) vhperr_raise(1010, 1024, 0);  // nowhere to give the name back
  TaskDefinition* task = state->task;
  int before = 0;
  for (SpecialKey* k = task->specialKeys; k != nullptr; k = k->next) ++before;
  // A name has four digits: a further sequence would share the name of another.
  if (before > kLastSequenceNumber) vhperr_raise(kTooManySequences, 1024, 0);
  SpecialKey* key = nullptr;
  vh_new_special_key(&key);
  key->sequenceType = type - 1;
  key->callerValue = reinterpret_cast<uintptr_t>(a->definition);
  char* name = key->sequenceName;
  std::memcpy(name, "K_0000", 6);
  for (int i = 5, n = before; i >= 2; --i, n /= 10) name[i] = static_cast<char>('0' + n % 10);
  if (task->specialKeysTail != nullptr) {
    task->specialKeysTail->next = key;
  } else {
    task->specialKeys = key;
  }
  task->specialKeysTail = key;
  int32_t level = 1;
  vhsymb_define(6, name, vh_special_key_descriptor(key), kSymbolCollatingSequence, &level);
  std::memcpy(a->name, name, 6);
  state->state = 1;
}

struct SetupArguments {
  const char* text;
  int* textLength;
  void* sourceBuffer;
  int* sourceLength;
  void* targetBuffer;
  int* targetLength;
  varn_compare_routine keysCompare;
  varn_equal_key_routine equalKey;
  void* firstSourceValue;
};

void setup(StateRecord* state, void* arguments) {
  auto* a = static_cast<SetupArguments*>(arguments);
  TaskDefinition* task = state->task;
  task->keysCompareRoutine = reinterpret_cast<void*>(a->keysCompare);
  task->equalKeyRoutine = reinterpret_cast<void*>(a->equalKey);
  int length = a->textLength != nullptr ? *a->textLength : 0;
  int sourceLength = a->sourceLength != nullptr ? *a->sourceLength : 0;
  vhncph0_define_and_prepare(a->text, length, a->sourceBuffer, sourceLength, a->targetBuffer,
                             a->targetLength, a->firstSourceValue, task);
  vh_apply_interrupt_option(nullptr);
  state->state = vhcoopex(state);
}

void run(StateRecord* state, void*) {
  vh_prepare_run(state);
  if (vhtrace_get_context() != nullptr) vhtrace_show_settings();
  vh_apply_interrupt_option(nullptr);
  state->state = vhcoopex(state);
}

// The end routine of a command-style run: runs the task and hands back its statistics.
RunStatistics* runForCommand(void* argument) {
  auto* state = static_cast<StateRecord*>(argument);
  state->state = vhcoopex(state);
  if (state->runnable != nullptr) return vhrunnable_statistics(state->runnable);
  return vh_application_statistics(state->applicationType);
}

void runAsCommand(StateRecord* state, void*) {
  vhbanner();
  vhmsgctl_set_disposition(1);
  vhmsgctl_set_statistics_wanted(state->task != nullptr && state->task->statisticsSetting == 2 ? 0 : 1);
  vhmsgctl_set_text_task(1);
  vhmsgctl_set_display_document(1);
  vhmsgctl_set_performance(2);
  vh_prepare_run(state);
  RunApplicationRequest request{state->task, vh_apply_interrupt_option, nullptr, runForCommand,
                                state};
  vhrunapp(&request);
}

void end(StateRecord* state, void*) {
  // A stop asked for now ends nothing more than the end does.
  vh_set_ending();
  if (state->runnable != nullptr) {
    // A planned application: its run has ended; it goes with the invocation's end.
    runnableapplication_end(state->runnable);
    state->runnable = nullptr;
    return;
  }
  switch (state->applicationType) {
    case 0:
      break;
    case 1:
      vhsort_end();
      break;
    case 2:
      vhmerge_end();
      break;
    case 3:
      vhcopy_end();
      break;
    case 4:
      vhjoin_end();
      break;
    case 5:
      vh_aggregate_end();
      break;
    default:
      vhinterr("_VARN_END_HOOK", 1);
  }
  vhworker_stop_kind(2);
}

// Insert types a caller may describe, and whether each is an integer read by its size.
bool knownInsertType(int type, bool* integer) {
  *integer = type == kInsertInteger || type == kInsertSystemError || type == kInsertFileStatus ||
             type == kInsertIsamError;
  return *integer || type == kInsertText || type == kInsertPointer || type == kInsertHex ||
         type == kInsertDouble || type == kInsertLine;
}

// The conversions of a message text in order: 'n' for a number, 't' for a text; false when the
// text addresses its inserts by index ("%{n}"), which the formatter resolves itself.
bool conversionsOf(int number, char* kinds, int* count) {
  char text[kMessageTextCapacity];
  int length = 0;
  message_text_get(number, text, &length);
  *count = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] != '%') continue;
    int j = i + 1;
    if (j < length && text[j] == '{') return false;
    if (j < length && text[j] == '%') {
      i = j;
      continue;
    }
    while (j < length && std::strchr("0123456789.*-+ #", text[j]) != nullptr) ++j;
    if (j >= length) break;
    char kind = std::strchr("diuxXc", text[j]) != nullptr ? 'n' : (text[j] == 's' ? 't' : 0);
    if (kind != 0 && *count < 16) kinds[(*count)++] = kind;
    i = j;
  }
  return true;
}

// Checks one descriptor before anything is read through its pointers.
void checkDescriptor(const varn_message_descriptor* d) {
  if (d->insert_count < 0 || d->insert_count > kMaxInserts) vhperr_raise(kBadDescriptor, 1024, 0);
  char kinds[16];
  int conversions = 0;
  bool sequential = conversionsOf(d->number, kinds, &conversions);
  int printed = 0;  // inserts that take a conversion of the text, in order
  bool trailing = false;  // an insert printed as a line after the text has been met
  for (int i = 0; i < d->insert_count; ++i) {
    const varn_message_insert& insert = d->inserts[i];
    bool integer = false;
    if (!knownInsertType(insert.type, &integer)) vhperr_raise(kBadDescriptor, 1024, 0);
    // The lines after the text follow every other insert; only an opaque pointer may stand
    // among them.
    bool trailer = insert.type == kInsertSystemError || insert.type == kInsertFileStatus ||
                   insert.type == kInsertIsamError || insert.type == kInsertLine;
    if (trailing && !trailer && insert.type != kInsertPointer) {
      vhperr_raise(kBadDescriptor, 1024, 0);
    }
    trailing = trailing || trailer;
    if (integer && insert.length != 1 && insert.length != 2 && insert.length != 4 &&
        insert.length != 8) {
      vhperr_raise(kBadIntegerSize, 1024, 0);
    }
    // A double is read as eight bytes; a length of 0 or less passes the pointer as a text.
    if (insert.type == kInsertDouble && insert.length > 0 && insert.length != 8) {
      vhperr_raise(kBadIntegerSize, 1024, 0);
    }
    bool needsValue = integer || insert.type == kInsertHex || insert.type == kInsertLine ||
                      (insert.type == kInsertText && insert.length > 0) ||
                      (insert.type == kInsertDouble && insert.length > 0);
    if (needsValue && insert.value == nullptr) vhperr_raise(kBadDescriptor, 1024, 0);
    if (insert.type == kInsertHex && insert.length < 0) vhperr_raise(kBadDescriptor, 1024, 0);
    bool takesConversion = insert.type == kInsertText || insert.type == kInsertInteger ||
                           insert.type == kInsertHex || insert.type == kInsertDouble;
    if (!takesConversion || !sequential) continue;
    if (printed < conversions) {
      char wanted = kinds[printed];
      char given = insert.type == kInsertInteger ? 'n' : 't';
      if (wanted != given) vhperr_raise(kBadDescriptor, 1024, 0);
    }
    ++printed;
  }
}

struct BuildArguments {
  const varn_message_descriptor* descriptors;
  char* buffer;
  int* length;
  int* fullLength;
};

void buildMessage(StateRecord*, void* arguments) {
  auto* a = static_cast<BuildArguments*>(arguments);
  // The caller's buffer: a missing length, or room in a buffer not given, is no place to write.
  if (a->length == nullptr || (a->buffer == nullptr && *a->length > 0)) {
    vhperr_raise(1010, 1024, 0);
  }
  if (a->descriptors == nullptr) {
    *a->length = 0;
    if (a->fullLength != nullptr) *a->fullLength = 0;
    vhworker_stop_kind(2);
    return;
  }
  for (const varn_message_descriptor* d = a->descriptors; d != nullptr; d = d->next) {
    checkDescriptor(d);
  }
  MessageRecord* chain = nullptr;
  MessageRecord** link = &chain;
  for (const varn_message_descriptor* d = a->descriptors; d != nullptr; d = d->next) {
    MessageRecord* record = vhmsg_new_record(d->number, 1, 0);
    *link = record;
    link = &record->next;
    for (int i = 0; i < d->insert_count; ++i) {
      vheiarg(record, d->inserts[i].type, d->inserts[i].value, d->inserts[i].length);
    }
  }
  chain->issuerKey = kEngineProductKey;
  char* text = nullptr;
  message_formatter_format(runcontext_get_message_formatter(), nullptr, chain, &text);
  vhmsg_free_chain(chain);
  int full = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
  if (*a->length <= 0) {
    *a->length = 0;
  } else {
    int n = full < *a->length - 1 ? full : *a->length - 1;
    if (n > 0) std::memcpy(a->buffer, text, n);
    a->buffer[n] = '\0';
    *a->length = n;
  }
  if (a->fullLength != nullptr) *a->fullLength = full;
  std::free(text);
  vhworker_stop_kind(2);
}

void highestSeverity(StateRecord*, void* arguments) {
  if (arguments == nullptr) vhperr_raise(1010, 1024, 0);  // nowhere to give the answer
  int severity = vhrc_highest_severity();
  int mapped = 0;
  if (severity == 2 || severity == 16) mapped = 1;
  if (severity >= 32) mapped = 2;  // 1024 (shared with a nested invocation) reads as an error
  *static_cast<int*>(arguments) = mapped;
}

void verifyApplicationType(StateRecord* state, void* arguments) {
  int mask = *static_cast<int*>(arguments);
  int type = state->task != nullptr ? state->task->taskType : state->applicationType;
  int bit = 0;
  switch (type) {
    case 1: bit = 1; break;
    case 2: bit = 2; break;
    case 3: bit = 4; break;
    case 4: bit = 8; break;
    default: bit = 0;  // an aggregate (or no type) matches no bit of the mask
  }
  if ((mask & bit) == 0) vhperr_raise(1402, 1024, 0);
}

void selectJoinSide(StateRecord* state, void* arguments) {
  int side = *static_cast<int*>(arguments);
  TaskDefinition* task = state->task;
  if (task != nullptr) {
    if (task->taskType != 4) vhperr_raise(1109, 1024, 0);
    if (task->joinSides == nullptr) vhperr_raise(869, 1024, 0);
    JoinSide* selected = task->joinSides;
    for (int n = 1; selected != nullptr && n < side; ++n) selected = selected->next;
    if (side <= 0 || selected == nullptr) vhperr_raise(1210, 1024, 0);
    task->currentJoinSide = selected;
    // The task stays defined after its run: the figures of the run just finished follow the
    // selection too (the next run starts from the task's side).
    vhjoin_select_side(side);
    return;
  }
  if (state->applicationType != 4) vhperr_raise(1109, 1024, 0);
  if (state->runnable != nullptr) {
    if (side <= 0 || side > runnableapplication_get_join_side_count(state->runnable)) {
      vhperr_raise(1210, 1024, 0);
    }
    runnableapplication_select_join_side(state->runnable, side);
    return;
  }
  if (side <= 0 || side > vhjoin_side_count()) vhperr_raise(1210, 1024, 0);
  vhjoin_select_side(side);
}

void runInternal(StateRecord* state, void* arguments) {
  vhmsglog_new(static_cast<FILE* const*>(arguments));
  run(state, nullptr);
}

void prepareInternal(StateRecord* state, void*) { vh_prepare_run(state); }

void probeInternal(StateRecord*, void* arguments) {
  if (arguments == nullptr) reportInternalError("varn_probe_internal", 78);
  auto* block = static_cast<ProbeBlock*>(arguments);
  InvocationContext* ctx = vhctx();
  block->recordProcedures = ctx->sortControl;
  block->plannedRun = ctx->plannedRun;
}

void statisticInternal(StateRecord* state, void* arguments) {
  *static_cast<void**>(arguments) =
      state->runnable != nullptr ? vhrunnable_statistics(state->runnable)
                                 : vh_application_statistics(state->applicationType);
}

int endInvocation(int* handle) {
  CallResult result{};
  int defaultHandle = 1;
  if (handle == nullptr) handle = &defaultHandle;
  // The end and the release of the slot are one step for other threads: the invocation stays
  // claimed from the first to the last (an ended invocation's number is refused by vhcall).
  int claimedSlot = 0;
  if (vhinvocation_is_valid(*handle)) {
    claimedSlot = vhinvocation_slot_of(*handle);
    int code = vhinvocation_claim(claimedSlot);
    if (code != kVhSuccess) {
      vhcall_fail_result(code, &result);
      return vhcall_epilogue_raw(result);
    }
  }
  vhcall(end, nullptr, call_states::varn_end, &result, handle);
  // The slot is freed whatever the end found (a failure below severity 1024 leaves it live);
  // the answer stays the end call's own unless freeing the slot fails.
  CallResult freed{};
  vhcall_end(&freed, handle);
  if (freed.status != 0 || freed.errorNumber != 0) result = freed;
  if (claimedSlot != 0) vhinvocation_unclaim(claimedSlot);
  return vhcall_epilogue_raw(result);
}

}  // namespace

int varn_run_internal(int handle, FILE* const* creatorLog) {
  CallResult result{};
  vhcall(runInternal, const_cast<FILE**>(creatorLog), call_states::varn_run_internal, &result,
         &handle);
  return vhcall_epilogue_mapped(result);
}

int varn_prepare_internal(int handle) {
  CallResult result{};
  vhcall(prepareInternal, nullptr, call_states::varn_prepare_internal, &result, &handle);
  return vhcall_epilogue_mapped(result);
}

int varn_probe_internal(int handle, ProbeBlock* block) {
  CallResult result{};
  vhcall(probeInternal, block, call_states::varn_probe_internal, &result, &handle);
  return vhcall_epilogue_mapped(result);
}

int varn_statistic_internal(void** statistics, int handle) {
  CallResult result{};
  vhcall(statisticInternal, statistics, call_states::varn_statistic_internal, &result, &handle);
  int status = vhcall_epilogue_raw(result);
  return status == 111 ? -1 : status;
}

int varn_end_internal(int* handle) {
  int status = endInvocation(handle);
  return status == 111 ? -1 : status;
}

int varn_define_application(const char* text, int text_length, const char* log_name,
                            int log_length, int* handle) {
  DefineArguments arguments{text, text_length, log_name, log_length};
  CallResult result{};
  vhcall(defineApplication, &arguments, call_states::varn_define_application, &result, handle);
  return vhcall_epilogue_mapped(result);
}

int varn_load_application(const char* file_name, int name_length, const char* log_name,
                          int log_length, int* handle) {
  DefineArguments arguments{file_name, name_length, log_name, log_length};
  CallResult result{};
  vhcall(loadApplication, &arguments, call_states::varn_load_application, &result, handle);
  return vhcall_epilogue_mapped(result);
}

int varn_define_sequence(int* sequence_type, const void* definition, char name[6], int* handle) {
  SequenceArguments arguments{sequence_type, definition, name};
  CallResult result{};
  vhcall(defineSequence, &arguments, call_states::varn_define_sequence, &result, handle);
  return vhcall_epilogue_raw(result);
}

int varn_setup(const char* text, int* text_length, void* source_buffer, int* source_length,
               void* target_buffer, int* target_length, varn_compare_routine keys_compare,
               varn_equal_key_routine equal_key, void* first_source_value, int* handle) {
  SetupArguments arguments{text,          text_length,  source_buffer, source_length,
                           target_buffer, target_length, keys_compare, equal_key,
                           first_source_value};
  CallResult result{};
  vhcall(setup, &arguments, call_states::varn_setup, &result, handle);
  return vhcall_epilogue_raw(result);
}

int varn_run(int handle) {
  CallResult result{};
  vhcall(run, nullptr, call_states::varn_run, &result, &handle);
  return vhcall_epilogue_mapped(result);
}

int varn_run_as_command(int handle) {
  CallResult result{};
  vhcall(runAsCommand, nullptr, call_states::varn_run_as_command, &result, &handle);
  return vhcall_epilogue_mapped(result);
}

int varn_end(int* handle) { return endInvocation(handle); }

int varn_clear(int handle) { return vhcall_map_status(endInvocation(&handle)); }

int varn_build_message(const varn_message_descriptor* descriptors, char* buffer, int* length,
                       int* full_length) {
  BuildArguments arguments{descriptors, buffer, length, full_length};
  CallResult result{};
  int handle = 0;
  vhcall(buildMessage, &arguments, call_states::varn_build_message, &result, &handle);
  if (handle != 0) {
    CallResult ended{};
    vhcall_end(&ended, &handle);
  }
  return vhcall_epilogue_mapped(result);
}

int varn_get_highest_severity(int* severity, int handle) {
  CallResult result{};
  vhcall(highestSeverity, severity, call_states::varn_get_highest_severity, &result, &handle);
  return vhcall_epilogue_mapped(result);
}

int varn_verify_application_type(int type_mask, int handle) {
  CallResult result{};
  vhcall(verifyApplicationType, &type_mask, call_states::varn_verify_application_type, &result,
         &handle);
  return vhcall_epilogue_mapped(result);
}

int varn_select_join_side(int side, int handle) {
  CallResult result{};
  vhcall(selectJoinSide, &side, call_states::varn_select_join_side, &result, &handle);
  return vhcall_epilogue_mapped(result);
}
