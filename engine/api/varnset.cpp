// The varn exports that complete a defined task before its run: sources, targets, keys, named
// values and input sizes. Each runs as a callback under the call wrapper in state 2 and returns
// the mapped status.
//
// The checks that need nothing but the call's own arguments and the task's type are made here,
// at the call, so a caller learns of a fault where it made it. Changing the task's source,
// target, field, key and value lists needs the definition services, which are not built yet:
// every such change reports message 1402 rather than succeed silently.

#include "engine/api/vhcall.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhstates.h"
#include "engine/definitions/TaskDefinition.h"
#include "talvane/varn_settings.h"

namespace {

constexpr int kQuit = 77;                       // QUIT
constexpr int kInvalidSourceLength = 211;       // IVITL
constexpr int kInvalidTargetLength = 212;       // IVOTL
constexpr int kSizeOutOfRange = 242;            // PFSOR
constexpr int kOnlyForSorting = 989;            // CALLONLYFORSORTING
constexpr int kBadDirection = 992;              // INVVARNKEYDIRECTION
constexpr int kBadSequenceLength = 995;         // COLSEQNAMEBADLEN
constexpr int kBadBufferLocation = 1010;        // IVBUFFERLOC
constexpr int kNotBuilt = 1402;                 // CALLNOTAPPLICABLE
constexpr int kEmptyWorkSpace = 1928;           // WSEMP

[[noreturn]] void notBuilt() { vhperr_raise(kNotBuilt, 1024, 0); }

// Issues a definition error and ends the call with 77 (under the call interface the error
// itself is already terminating).
[[noreturn]] void definitionError(int number) {
  vhperr(number, 32, nullptr, 0);
  vhperr_raise(kQuit, 1024, 0);
}

int taskType(const StateRecord* state) {
  return state->task != nullptr ? state->task->taskType : state->applicationType;
}

int run(CallCallback callback, void* arguments, int handle) {
  CallResult result;
  vhcall(callback, arguments, call_states::definition_setters, &result, &handle);
  return vhcall_epilogue_mapped(result);
}

// What the three key calls share: the task must sort or merge, the sequence length must not be
// negative, the direction must be 1 or 2.
struct KeyArguments {
  int direction;
  int sequenceLength;
};

void addKey(StateRecord* state, void* arguments) {
  auto* a = static_cast<KeyArguments*>(arguments);
  int type = taskType(state);
  if (type != 1 && type != 2) vhperr_raise(kOnlyForSorting, 1024, 0);
  if (a->sequenceLength < 0) definitionError(kBadSequenceLength);
  if (a->direction != 1 && a->direction != 2) vhperr_raise(kBadDirection, 1024, 0);
  notBuilt();
}

void changeTask(StateRecord*, void*) { notBuilt(); }

void addWorkSpaceDirectory(StateRecord*, void* arguments) {
  if (*static_cast<int*>(arguments) <= 0) {
    vhperr(kEmptyWorkSpace, 2, nullptr, 0);
    return;
  }
  notBuilt();
}

struct BufferArguments {
  const char* buffer;
  const int* length;
};

void setSourceBuffer(StateRecord*, void* arguments) {
  auto* a = static_cast<BufferArguments*>(arguments);
  if (*a->length < 0) vhperr_raise(kInvalidSourceLength, 1024, 0);
  if (a->buffer == nullptr && *a->length > 0) vhperr_raise(kBadBufferLocation, 1024, 0);
  notBuilt();
}

void setTargetBuffer(StateRecord*, void* arguments) {
  auto* a = static_cast<BufferArguments*>(arguments);
  if (a->length == nullptr || *a->length < 0) vhperr_raise(kInvalidTargetLength, 1024, 0);
  if (a->buffer == nullptr && *a->length > 0) vhperr_raise(kBadBufferLocation, 1024, 0);
  notBuilt();
}

// A declared input size: 0 counts as 1; it must be positive.
void setInputSize(StateRecord*, void* arguments) {
  double value = *static_cast<double*>(arguments);
  if (value == 0) value = 1;
  if (!(value > 0)) definitionError(kSizeOutOfRange);
  notBuilt();
}

}  // namespace

int varn_add_source_file(const char*, int, int*, int handle) {
  return run(changeTask, nullptr, handle);
}

int varn_add_work_space_directory(const char*, int length, int handle) {
  return run(addWorkSpaceDirectory, &length, handle);
}

int varn_add_datetime_format(const char*, int, int*, int handle) {
  return run(changeTask, nullptr, handle);
}

int varn_add_key(const char*, int, int direction, const char*, int sequence_length, int handle) {
  KeyArguments arguments{direction, sequence_length};
  return run(addKey, &arguments, handle);
}

int varn_add_positional_key(int, int, int, int direction, const char*, int sequence_length,
                            int handle) {
  KeyArguments arguments{direction, sequence_length};
  return run(addKey, &arguments, handle);
}

int varn_add_delimited_key(int, int, int direction, const char*, int sequence_length,
                           int handle) {
  KeyArguments arguments{direction, sequence_length};
  return run(addKey, &arguments, handle);
}

int varn_set_source_file(int, const char*, int, int handle) {
  return run(changeTask, nullptr, handle);
}

int varn_set_source_buffer(char* buffer, int length, int handle) {
  BufferArguments arguments{buffer, &length};
  return run(setSourceBuffer, &arguments, handle);
}

int varn_set_source_reader(int, varn_source_reader*, int handle) {
  return run(changeTask, nullptr, handle);
}

int varn_set_target_file(int, const char*, int, int handle) {
  return run(changeTask, nullptr, handle);
}

int varn_set_target_buffer(char* buffer, int* length, int handle) {
  BufferArguments arguments{buffer, length};
  return run(setTargetBuffer, &arguments, handle);
}

int varn_set_target_writer(int, varn_target_writer*, int handle) {
  return run(changeTask, nullptr, handle);
}

int varn_set_text_value(const char*, int, const char*, int, int handle) {
  return run(changeTask, nullptr, handle);
}

int varn_set_numeric_value(const char*, int, int handle, double) {
  return run(changeTask, nullptr, handle);
}

int varn_set_input_data_bytes(int handle, double bytes) {
  return run(setInputSize, &bytes, handle);
}

int varn_set_input_record_count(int handle, double records) {
  return run(setInputSize, &records, handle);
}
