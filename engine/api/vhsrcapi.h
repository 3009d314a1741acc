// The work of the calls that complete a defined task (sources, targets, keys, named values and
// input sizes). Each runs inside the call wrapper on the invocation's task; every refusal is a
// numbered message that ends the call.
#pragma once

#include <cstdint>

struct TaskDefinition;
struct varn_source_reader;
struct varn_target_writer;

// Adds a file source after the task's sources and answers its source number.
int vhapi_add_source_file(TaskDefinition* task, const char* name, int32_t length);
void vhapi_add_work_space_directory(TaskDefinition* task, const char* name, int32_t length);
// Registers a date-time format and answers its data-format code.
int vhapi_add_datetime_format(TaskDefinition* task, const char* format, int32_t length);

void vhapi_add_key(TaskDefinition* task, const char* fieldName, int32_t nameLength,
                   int32_t direction, const char* sequenceName, int32_t sequenceLength);
void vhapi_add_positional_key(TaskDefinition* task, int32_t position, int32_t length,
                              int32_t dataType, int32_t direction, const char* sequenceName,
                              int32_t sequenceLength);
void vhapi_add_delimited_key(TaskDefinition* task, int32_t fieldNumber, int32_t dataType,
                             int32_t direction, const char* sequenceName,
                             int32_t sequenceLength);

void vhapi_set_source_file(TaskDefinition* task, int32_t number, const char* name,
                           int32_t length);
void vhapi_set_target_file(TaskDefinition* task, int32_t number, const char* name,
                           int32_t length);
void vhapi_set_source_buffer(TaskDefinition* task, const void* buffer, int32_t length);
void vhapi_set_target_buffer(TaskDefinition* task, void* buffer, int32_t* length);
void vhapi_set_source_reader(TaskDefinition* task, int32_t number, varn_source_reader* reader);
void vhapi_set_target_writer(TaskDefinition* task, int32_t number, varn_target_writer* writer);

void vhapi_set_text_value(TaskDefinition* task, const char* name, int32_t nameLength,
                          const char* text, int32_t textLength);
void vhapi_set_numeric_value(TaskDefinition* task, const char* name, int32_t nameLength,
                             double value);

// Size estimates of the input: kind 0 bytes, 2 records.
constexpr int32_t kInputSizeBytes = 0;
constexpr int32_t kInputSizeRecords = 2;
void vhapi_set_input_size(TaskDefinition* task, double value, int32_t kind);
