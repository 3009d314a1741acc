// The exports that complete a defined task: each packs its arguments and runs its work in the
// call wrapper while the invocation is defined (state 2); the handle is passed by value.
#include "engine/api/InvocationContext.h"
#include "engine/api/vhcall.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhsrcapi.h"
#include "engine/api/vhstates.h"
#include "talvane/varn_settings.h"

namespace {

// Runs the work with the invocation's task under the setters' state pair; the mapped return.
template <class Work>
int runOnTask(int handle, Work work) {
  // Zeroed first, though vhcall fills it on every path: a failed attachment through
  // vhcall_fail_result, a finished or failed run through vhcall_run.
  CallResult result{};
  // The inner lambda captures nothing, so it converts to the plain callback pointer vhcall takes;
  // the work travels as the untyped argument and is cast back to its own type. Its address, and
  // the parameters it captures by reference, stay valid because vhcall runs the callback before
  // returning. A failed setter does not leave the task open for more: vhcall_run frees the
  // invocation at severity 1024 and otherwise moves it to state 7.
  vhcall(
      [](StateRecord* state, void* arguments) { (*static_cast<Work*>(arguments))(state->task); },
      &work, call_states::definition_setters, &result, &handle);
  // Also sets errno and the last error. Status 0 or 100 returns 0, 1 and 2 stay as they are, and
  // anything else, such as 111, becomes -1.
  return vhcall_epilogue_mapped(result);
}

}  // namespace

int varn_add_source_file(const char* name, int length, int* number, int handle) {
  return runOnTask(handle, [&](TaskDefinition* task) {
    int added = vhapi_add_source_file(task, name, length);
    // Reached only when the add returns normally; an error that ends the work jumps past this
    // store, so the caller's variable keeps its old value. Null means the number is not wanted.
    if (number != nullptr) *number = added;
  });
}

int varn_add_work_space_directory(const char* name, int length, int handle) {
  return runOnTask(handle,
                   [&](TaskDefinition* task) { vhapi_add_work_space_directory(task, name, length); });
}

int varn_add_datetime_format(const char* format, int length, int* format_id, int handle) {
  return runOnTask(handle, [&](TaskDefinition* task) {
    int id = vhapi_add_datetime_format(task, format, length);
    // As with a source file's number, the id is stored only after a successful add.
    if (format_id != nullptr) *format_id = id;
  });
}

int varn_add_key(const char* field_name, int name_length, int direction,
                 const char* sequence_name, int sequence_length, int handle) {
  return runOnTask(handle, [&](TaskDefinition* task) {
    vhapi_add_key(task, field_name, name_length, direction, sequence_name, sequence_length);
  });
}

// Here length belongs to the key and goes with position; only sequence_length measures a text.
int varn_add_positional_key(int position, int length, int data_type, int direction,
                            const char* sequence_name, int sequence_length, int handle) {
  return runOnTask(handle, [&](TaskDefinition* task) {
    vhapi_add_positional_key(task, position, length, data_type, direction, sequence_name,
                             sequence_length);
  });
}

int varn_add_delimited_key(int field_number, int data_type, int direction,
                           const char* sequence_name, int sequence_length, int handle) {
  return runOnTask(handle, [&](TaskDefinition* task) {
    vhapi_add_delimited_key(task, field_number, data_type, direction, sequence_name,
                            sequence_length);
  });
}

int varn_set_source_file(int source_number, const char* name, int length, int handle) {
  return runOnTask(handle, [&](TaskDefinition* task) {
    vhapi_set_source_file(task, source_number, name, length);
  });
}

int varn_set_target_file(int target_number, const char* name, int length, int handle) {
  return runOnTask(handle, [&](TaskDefinition* task) {
    vhapi_set_target_file(task, target_number, name, length);
  });
}

int varn_set_source_buffer(char* buffer, int length, int handle) {
  return runOnTask(handle,
                   [&](TaskDefinition* task) { vhapi_set_source_buffer(task, buffer, length); });
}

// The length is passed on as a pointer and not read here, unlike the source buffer's, which goes
// by value.
int varn_set_target_buffer(char* buffer, int* length, int handle) {
  return runOnTask(handle,
                   [&](TaskDefinition* task) { vhapi_set_target_buffer(task, buffer, length); });
}

// Only the pointer is handed on; nothing is copied at this level.
int varn_set_source_reader(int source_number, struct varn_source_reader* reader, int handle) {
  return runOnTask(handle, [&](TaskDefinition* task) {
    vhapi_set_source_reader(task, source_number, reader);
  });
}

int varn_set_target_writer(int target_number, struct varn_target_writer* writer, int handle) {
  return runOnTask(handle, [&](TaskDefinition* task) {
    vhapi_set_target_writer(task, target_number, writer);
  });
}

int varn_set_text_value(const char* value_name, int name_length, const char* text,
                        int text_length, int handle) {
  return runOnTask(handle, [&](TaskDefinition* task) {
    vhapi_set_text_value(task, value_name, name_length, text, text_length);
  });
}

// The handle comes before the value here, not last as in the setters above.
int varn_set_numeric_value(const char* value_name, int name_length, int handle, double value) {
  return runOnTask(handle, [&](TaskDefinition* task) {
    vhapi_set_numeric_value(task, value_name, name_length, value);
  });
}

// Shares one setter with the record count, told apart by the unit constant. A double holds sizes
// beyond a 32-bit int exactly, for example 3000000000 bytes.
int varn_set_input_data_bytes(int handle, double bytes) {
  return runOnTask(handle,
                   [&](TaskDefinition* task) { vhapi_set_input_size(task, bytes, kInputSizeBytes); });
}

int varn_set_input_record_count(int handle, double records) {
  return runOnTask(handle, [&](TaskDefinition* task) {
    vhapi_set_input_size(task, records, kInputSizeRecords);
  });
}
