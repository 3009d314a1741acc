// The tlv call family: forwarders to the varn calls, nested invocations and pre-parsed set-up,
// the banner, and the small task setters (application type, memory limit, sortwork compression).
#include "talvane/tlv.h"

#include <cstdlib>
#include <cstring>

#include "engine/execution/ValidationSettingsOfVarnholt.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhcall.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhtrace.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhstates.h"
#include "engine/api/vhswitch.h"
#include "engine/api/vhversion.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"

// From here to tlv_set_text_value the arguments go on in the same order and the status comes back
// unchanged, so a change in a varn call shows here directly.
int tlv_add_datetime_format(const char* format, int length, int* format_id, int handle) {
  return varn_add_datetime_format(format, length, format_id, handle);
}
int tlv_add_delimited_key(int field_number, int data_type, int direction,
                          const char* sequence_name, int sequence_length, int handle) {
  return varn_add_delimited_key(field_number, data_type, direction, sequence_name,
                                sequence_length, handle);
}
int tlv_add_key(const char* field_name, int name_length, int direction, const char* sequence_name,
                int sequence_length, int handle) {
  return varn_add_key(field_name, name_length, direction, sequence_name, sequence_length, handle);
}
int tlv_add_positional_key(int position, int length, int data_type, int direction,
                           const char* sequence_name, int sequence_length, int handle) {
  return varn_add_positional_key(position, length, data_type, direction, sequence_name,
                                 sequence_length, handle);
}
int tlv_add_source_file(const char* name, int length, int* position, int handle) {
  return varn_add_source_file(name, length, position, handle);
}
int tlv_add_work_space_directory(const char* name, int length, int handle) {
  return varn_add_work_space_directory(name, length, handle);
}
int tlv_clear(int handle) { return varn_clear(handle); }
int tlv_define_application(const char* text, int text_length, const char* log_name,
                           int log_length, int* handle) {
  return varn_define_application(text, text_length, log_name, log_length, handle);
}
int tlv_get_error_message(char* buffer, int* length) {
  return varn_get_error_message(buffer, length);
}
int tlv_get_error_number() { return varn_get_error_number(); }
int tlv_get_highest_severity(int* severity, int handle) {
  return varn_get_highest_severity(severity, handle);
}
int tlv_get_library_version(char* buffer, int* length) {
  return varn_get_library_version(buffer, length);
}
int tlv_get_record(char* buffer, int* length, int handle) {
  return varn_get_record(buffer, length, handle);
}
int tlv_get_statistic(int id, double* value, int output_number, int handle) {
  return varn_get_statistic(id, value, output_number, handle);
}
int tlv_load_application(const char* file_name, int name_length, const char* log_name,
                         int log_length, int* handle) {
  return varn_load_application(file_name, name_length, log_name, log_length, handle);
}
int tlv_put_record(const char* record, int length, int handle) {
  return varn_put_record(record, length, handle);
}
int tlv_put_record_end(int handle) { return varn_put_record_end(handle); }
int tlv_run(int handle) { return varn_run(handle); }
int tlv_select_join_side(int side, int handle) { return varn_select_join_side(side, handle); }
int tlv_set_input_data_bytes(int handle, double bytes) {
  return varn_set_input_data_bytes(handle, bytes);
}
int tlv_set_input_record_count(int handle, double records) {
  return varn_set_input_record_count(handle, records);
}
int tlv_set_numeric_value(const char* value_name, int name_length, int handle, double value) {
  return varn_set_numeric_value(value_name, name_length, handle, value);
}
int tlv_set_source_buffer(char* buffer, int length, int handle) {
  return varn_set_source_buffer(buffer, length, handle);
}
int tlv_set_source_file(int source_number, const char* name, int length, int handle) {
  return varn_set_source_file(source_number, name, length, handle);
}
int tlv_set_source_reader(int source_number, varn_source_reader* reader, int handle) {
  return varn_set_source_reader(source_number, reader, handle);
}
int tlv_set_target_buffer(char* buffer, int* length, int handle) {
  return varn_set_target_buffer(buffer, length, handle);
}
int tlv_set_target_file(int target_number, const char* name, int length, int handle) {
  return varn_set_target_file(target_number, name, length, handle);
}
int tlv_set_target_writer(int target_number, varn_target_writer* writer, int handle) {
  return varn_set_target_writer(target_number, writer, handle);
}
int tlv_set_text_value(const char* value_name, int name_length, const char* text,
                       int text_length, int handle) {
  return varn_set_text_value(value_name, name_length, text, text_length, handle);
}

// The handle arrives by value while the load call wants a pointer, so it gets the address of this
// local copy; what it stores there does not reach the caller.
int tlv_load_application_internal(const char* file_name, int name_length, const char* log_name,
                                  int log_length, int handle) {
  return tlv_load_application(file_name, name_length, log_name, log_length, &handle);
}

int tlv_set_application_filename_internal(const char* file_name, int name_length, int handle) {
  // Set before the load, so that the disposition is already in place when the load starts; no log
  // name is passed.
  vhmsgctl_set_disposition(1);
  return tlv_load_application(file_name, name_length, nullptr, 0, &handle);
}

int tlv_setup_internal(const char* text, int* text_length, void* source_buffer,
                       int* source_length, void* target_buffer, int* target_length,
                       varn_compare_routine keys_compare, varn_equal_key_routine equal_key,
                       void* first_source_value, int handle) {
  // As in the internal loads, &handle is the address of the local copy, while the three length
  // pointers are the caller's own.
  return varn_setup(text, text_length, source_buffer, source_length, target_buffer,
                    target_length, keys_compare, equal_key, first_source_value, &handle);
}

// For blocks from malloc that a tlv call left to its caller, such as the reason text of
// tlv_can_run_on_grid or the name from tlv_get_cleanup_action_4_restart. A null block does
// nothing, as free ignores it.
int tlv_free_allocated_memory(void* block) {
  std::free(block);
  return 0;
}

namespace {

// The status of the invocation-level exports: unchanged, except 111 reads as -1.
int statusOf(const CallResult& result) {
  const int status = vhcall_epilogue_raw(result);
  return status == 111 ? -1 : status;
}

// What a nested invocation takes over from the invocation that creates it.
struct NestedInvocation {
  // The record lives on the stack of tlv_new_invocation_internal for the length of one call. Only
  // settings and mode are filled in each time; the other three stay null unless mode is 0 and a
  // valid invocation was current.
  const char* settings;
  int mode;
  void* traceContext;
  FILE* logStream;
  const ValidationSettings* validation;
};

void prepareInvocation(StateRecord* state, void* arguments) {
  auto* nested = static_cast<NestedInvocation*>(arguments);
  // Mode 0 is the case in which an invocation was just created; with another mode the call runs on
  // an existing handle, which keeps its own trace, log and validation settings.
  if (nested->mode == 0) {
    InvocationContext* ctx = vhctx();
    if (nested->traceContext != nullptr) {
      vhtrace_set_context(static_cast<VHTraceContext*>(nested->traceContext));
    }
    if (nested->logStream != nullptr) {
      // The new invocation gets a log record of its own and shares only the stream with its
      // creator, so both write to the same FILE.
      auto* log = static_cast<MessageLogRecord*>(vhgtmef(sizeof(MessageLogRecord)));
      *log = MessageLogRecord{nullptr, 0, nested->logStream, 0};
      ctx->messageLog = log;
    }
    if (nested->validation != nullptr) validation_settings_install(nested->validation);
  }
  // Applied after the creator's settings are installed, so the text works on top of them; the
  // other way round the installation would come last and could undo it.
  validation_settings_apply_text(nested->settings);
  state->state = 1;
}

}  // namespace

int tlv_new_invocation_internal(int* handle, int mode, int share_results, const char* settings) {
  // Remembered because the calls below switch to another invocation, and the caller must be back
  // on its own one when this returns.
  const int creating = vhinvocation_current();
  NestedInvocation nested{settings, mode, nullptr, nullptr, nullptr};
  CallResult result{};
  if (mode != 0) {
    // An existing handle is prepared again: nothing is taken over from the creator, and
    // share_results plays no part.
    vhcall(prepareInvocation, &nested, call_states::tlv_new_invocation_internal, &result, handle);
  } else {
    if (vhinvocation_is_valid(creating)) {
      // The creator's context has to be read here, before the call: inside prepareInvocation
      // vhctx() is the one being prepared.
      InvocationContext* creator = vhctx();
      nested.traceContext = creator->traceContext;
      if (creator->messageLog != nullptr) nested.logStream = creator->messageLog->stream;
      nested.validation = creator->validationSettings;
    }
    vhcall_new_invocation(prepareInvocation, &nested, call_states::tlv_new_invocation_internal,
                          &result, handle, share_results);
  }
  const int status = statusOf(result);
  // A copy is passed, as the attach takes a pointer. It runs whatever the status is, so a failed
  // creation also leaves the caller on the invocation it came from; if none was valid before,
  // nothing is attached.
  int back = creating;
  if (vhinvocation_is_valid(back)) vhinvocation_attach(&back);
  return status;
}

namespace {

// Carries the caller's parsed task and message channels into the call. The channels are held as
// copies, since the channel functions answer for whichever invocation is current, and that changes
// once the call starts.
struct PreparsedSetup {
  TaskDefinition* parsed;
  int silent;
  MessageChannel channels[3];  // error, warning, information of the calling invocation
};

void takeOverParsedTask(StateRecord* state, void* arguments) {
  auto* setup = static_cast<PreparsedSetup*>(arguments);
  MessageChannel* error = vhmsgctl_error_channel();
  MessageChannel* warning = vhmsgctl_warning_channel();
  MessageChannel* info = vhmsgctl_info_channel();
  // Only disposition, performance and code map are carried over, field by field. Assigning whole
  // channels would also replace the remaining fields of this invocation's channels with the
  // caller's.
  error->disposition = setup->channels[0].disposition;
  error->performance = setup->channels[0].performance;
  warning->disposition = setup->channels[1].disposition;
  warning->performance = setup->channels[1].performance;
  info->disposition = setup->channels[2].disposition;
  info->performance = setup->channels[2].performance;
  error->codeMap = setup->channels[0].codeMap;
  warning->codeMap = setup->channels[1].codeMap;
  info->codeMap = setup->channels[2].codeMap;
  if (setup->silent != 0) vhperr_set_message_mode(2);
  // A flat copy: the pointers inside the task still lead to the records of the parsed task, so
  // these must live as long as this task is used. A null task, or one already in place, is left
  // alone, yet the state still moves to 2.
  if (setup->parsed != nullptr && setup->parsed != state->task) {
    std::memmove(state->task, setup->parsed, sizeof(TaskDefinition));
  }
  // State 2 is what the definition setters of this family work on, so they can be called from here
  // on.
  state->state = 2;
}

}  // namespace

int tlv_preparsed_setup_internal(void* parsed_task, int handle, int silent) {
  PreparsedSetup setup{static_cast<TaskDefinition*>(parsed_task), silent, {}};
  if (vhinvocation_is_valid(vhinvocation_current())) {
    // Taken before vhcall, because the handle may name a different invocation than the current
    // one.
    setup.channels[0] = *vhmsgctl_error_channel();
    setup.channels[1] = *vhmsgctl_warning_channel();
    setup.channels[2] = *vhmsgctl_info_channel();
  } else {
    // Without a current invocation there is nothing to copy, so the three channels start alike: a
    // 1 in the first field, zero or null in the rest and thus no code map.
    setup.channels[0] = MessageChannel{1, 0, nullptr, 0, nullptr};
    setup.channels[1] = setup.channels[0];
    setup.channels[2] = setup.channels[0];
  }
  CallResult result{};
  vhcall(takeOverParsedTask, &setup, call_states::tlv_preparsed_setup_internal, &result, &handle);
  return statusOf(result);
}

int tlv_print_copyright_internal(int handle) {
  CallResult result{};
  vhcall([](StateRecord*, void*) { vhbanner(); }, nullptr,
         call_states::tlv_print_copyright_internal, &result, &handle);
  // The raw status is returned here, so a 111 stays 111, unlike in the two calls that go through
  // statusOf.
  return vhcall_epilogue_raw(result);
}

namespace {

// Runs the work on the defined task (state 2); the mapped return.
template <class Work>
int onDefinedTask(int handle, Work work) {
  // vhcall takes a plain function and a void pointer. A lambda without captures fits the first,
  // and the work, captures included, travels through the second and is cast back to its own type.
  CallResult result{};
  vhcall(
      [](StateRecord* state, void* arguments) { (*static_cast<Work*>(arguments))(state); },
      &work, call_states::definition_setters, &result, &handle);
  return vhcall_epilogue_mapped(result);
}

// The type change of every application type but join: a current join side's sources become the
// task's, and the join sides go.
void setApplicationType(StateRecord* state, int type) {
  TaskDefinition* task = state->task;
  // Type 3 is the copy, which has no use for an order: the keys go, and with them the stable
  // setting, the sequence check and the summarized fields.
  if (type == 3) {
    task->keys = nullptr;
    task->stableSetting = 0;
    task->checkSequence = 0;
    task->summarizedFields = nullptr;
  }
  // The type is kept in two places, the task and the state; they must be changed together.
  task->taskType = type;
  state->applicationType = type;
  if (type != 4 && task->currentJoinSide != nullptr) {
    // Only the current side's list is taken over; the sources of the other sides are dropped with
    // joinSides.
    task->inputList = task->currentJoinSide->inputs;
    // Ends the chain at the tail, so that a walk along next cannot run on into entries outside
    // this list. An empty list has no tail to cut.
    if (task->inputList.tail != nullptr) task->inputList.tail->next = nullptr;
    task->joinSides = nullptr;
    task->joinSidesTail = nullptr;
    // With this cleared, a later type change skips the block and leaves the inputs as they are.
    task->currentJoinSide = nullptr;
  }
}

}  // namespace

int tlv_set_application_type_to_sort(int handle) {
  return onDefinedTask(handle, [](StateRecord* state) {
    // A task already of type 2, the merge, keeps that type; its summarized fields and key flags
    // are cleared all the same.
    if (state->task->taskType != 2) setApplicationType(state, 1);
    state->task->summarizedFields = nullptr;
    for (KeyDefinition* key = state->task->keys; key != nullptr; key = key->next) {
      key->keyFlags = 0;
    }
  });
}

int tlv_set_application_type_to_merge(int handle) {
  return onDefinedTask(handle, [](StateRecord* state) { setApplicationType(state, 2); });
}

int tlv_set_application_type_to_copy(int handle) {
  return onDefinedTask(handle, [](StateRecord* state) { setApplicationType(state, 3); });
}

int tlv_set_memory_limit(int megabytes, int handle) {
  return onDefinedTask(handle, [megabytes](StateRecord* state) {
    TaskDefinition* task = state->task;
    task->memoryLimitByCaller = 0;
    int32_t jobMemory = 0;
    // The caller's limit is the weakest source: it counts only if the task has no limit yet and
    // the lookup of VARNHOLT_JOB_MEMORY returns 0. The environment is not even read when the task
    // has a limit.
    if (task->memoryLimit == 0.0 && vhgetenv_int("VARNHOLT_JOB_MEMORY", &jobMemory) == 0) {
      task->memoryLimitByCaller = 1;
      // Megabytes become bytes, 512 giving 536870912. Converting to double first matters: 4096
      // gives 4294967296, which would overflow an int.
      task->memoryLimit = static_cast<double>(megabytes) * 1048576.0;
    }
  });
}

int tlv_get_memory_limit(double* limit, int handle) {
  return onDefinedTask(handle, [limit](StateRecord* state) {
    // A null pointer is accepted; the call then only reports its status. The value is in bytes,
    // and 0.0 means no limit is set.
    if (limit != nullptr) *limit = state->task->memoryLimit;
  });
}

int tlv_set_compress_sortwork_files(int setting, int handle) {
  return onDefinedTask(handle,
                       [setting](StateRecord* state) { state->task->compressWorkFiles = setting; });
}
