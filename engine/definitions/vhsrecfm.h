// Record formats of the source and target statements, and the special keys of the call
// interface.
#pragma once

#include <cstdint>

struct ByteText;
struct TaskDefinition;
struct TokenLocation;

// Value kinds of a record-format phrase.
constexpr int kRecordFormatKeyword = 0;  // value: the terminator keyword token of STREAM
constexpr int kRecordFormatText = 9;     // value: a ByteText terminator, or null (CUSTOMSTREAM)
constexpr int kRecordFormatCode = 11;    // value: the record format code

// Stores a record format in a specification (its recordFormat word and terminator). A format
// given before gives message 87 at severity 32 (when reporting) and 0; otherwise 1.
int vhsrecfm(int reportFlag, const TokenLocation* location, uint32_t* recordFormat,
             ByteText** outTerminator, int valueKind, intptr_t value);

// Appends a caller-defined collating sequence (type 1, 2 or 3) to the task's special keys;
// *outCount is the number of special keys before it. Another type ends the run with 415.
void vh_define_sequence(TaskDefinition* task, int type, uint64_t callerValue, int* outCount);

// The six-byte name "K_nnnn" of the special key that had count keys before it ("K_****" when
// the count does not fit in four digits).
void vh_special_key_name(int count, char name[6]);
