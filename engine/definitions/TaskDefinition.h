// The definition record of a task: the fields the call interface frame reads and sets. The
// definitions subsystem completes it.
#pragma once

#include <cstdint>

class DefinitionErrorProcessor;
struct MessageLocation;
struct MessageRecord;

struct TaskDefinition {
  int32_t recordState;       // 1 after initialisation
  int32_t taskType;          // 0 none, 1 sort, 2 merge, 3 copy, 4 join, 5 aggregate
  int32_t debugFlag;         // /DEBUG, or VARNHOLT_DEBUG on
  int32_t interruptOption;   // 0 and 2: the engine's signal handlers are used
  int32_t messageDisposition;
  int32_t warningLimit;      // -1: none given
  int32_t noInterrupt;
  int32_t displayRecord;     // 1 by default
  int32_t statisticsSetting;
  int32_t numericSettings[3];  // -1 by default
  double memoryFraction;       // -1.0 by default
  int32_t optionFields[5];     // 1 by default
  double outputRecordCount;    // -1 by default
  int32_t sortworkDirectoryCount;  // -1 by default
  double recordCountSetting;       // -1 by default
  DefinitionErrorProcessor* definitionErrorProcessor;
};

// Releases the task's field lists before the structure is reused or after a failed call.
void vhtask_release_field_lists(TaskDefinition* task);
// Closes the task's file sources and file targets.
void vhtask_close_files(TaskDefinition* task);
// Clears the task's working memory.
void vhtask_clear_working_memory(TaskDefinition* task);
// Applies the debug mode's interactive disposition to the message channels.
void vh_set_interactive_run_mode();
// The conversion setting of a data-type class.
int vhcvconf(int typeClass);
// Fills the location record of a place in the task text; 1 when it carries text.
int vhlist_first_text_span(MessageLocation* record, const void* place);
// The engine's conversion-error routine; 1 when it took the error.
int vhcnverr_handle(MessageRecord* message);
// The engine's default record-error handler: discards the record; 1 when it took the error.
int vhrecerr_default(MessageRecord* message);
