// Small services of the record-format modules: digit-text rounding, the statistics blocks of
// engine files, the invocation's default selection value, the position-prefix marks of inputs,
// the definition of a data file named by a field's initial value and the missing-keyword
// message of the data-dictionary statement, and the backward white-space skip of the task-text
// reader.
#pragma once

#include <cstdint>

struct FileCountBlock;
struct FileDefinition;
struct InputEntry;
struct ProcessingDescriptor;
struct TaskTextReader;
struct TextPosition;

// Removes trailing fraction zeros (and a decimal character left alone), then rounds half up to
// the wanted decimals. text[0, *end) holds an optional sign, digits, the locale's decimal
// character and *decimals fraction digits; a carry out of the first digit inserts a 1 in front
// (behind the sign), so the text needs room for one more character.
void vh_round_digit_text(char* text, int32_t* end, int32_t* decimals, int32_t wanted);

// Statistics blocks: {largest 64-bit value, 0, 0, 1} and {0, 0, 0, 1}.
void vh_init_minimum_statistics(FileCountBlock* block);
void vh_init_sum_statistics(FileCountBlock* block);

// The invocation's default value descriptor: a constant over the 4-byte value -1, made once.
ProcessingDescriptor* vh_get_default_selection();

// Marks the file inputs of a chain whose records carry a 6-byte position prefix: tag records
// are built (tagRecords 0), the file has an open descriptor to be used as given, and it is not a
// definition of kind 4. Every other file input is unmarked.
void vh_mark_position_inputs(InputEntry* first, int32_t tagRecords);

// The definition of a data file read for a field's initial value: the name, kind 11. A remote
// file specification needs the remote file layer (not built: message 1402).
void* vh_prepare_data_file(const char* name, int32_t length, int32_t access,
                           const void* remoteSpecification, FileDefinition* definition);

// Message 511 (severity 32); the out pointer becomes null.
void vh_missing_language_keyword(void* parserContext, void* field, void** out);

// Moves the reader back over NUL and white space before its position, from the start of a line
// into the end of the one before; 1 when anything was skipped. *position (may be null) receives
// the reader's new line and column.
int vh_skip_space_back(TaskTextReader* reader, TextPosition* position);
