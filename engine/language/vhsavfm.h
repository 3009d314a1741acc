// The value-format language: a short text that states the data type of a single value the way a
// field's type is written in a record layout ("CHARACTER 10 ENCODING UTF-8 NULLABLE",
// "INTEGER 4 BIGENDIAN", "DATETIME (YEAR-MM-DD)"). The text is parsed with the task lexer into
// one record-layout field of a scratch task, and that field becomes the caller's value format.
#pragma once

#include <cstdint>

#include "engine/language/vhparse.h"

struct TaskTextReader;
struct ValueFormatRecord;

// Messages of the language.
constexpr int kMsgEncodingNotText = 2424;  // ENCINVLD

// 1 when the reader's text describes a value format, which then fills valueFormat (its
// nullability word 4 for NULLABLE, else 1); 0 otherwise, with valueFormat untouched. Faults are
// reported; the caller's return records are kept as they were. *encodingOut receives the
// encoding of a character type (9 none or not character); *nullabilityGivenOut 1 when NULLABLE
// or NOTNULLABLE was written. fieldContext is kept for the large-object completion of the field.
int vhparse_value_format(TaskTextReader* reader, ValueFormatRecord* valueFormat,
                         void* fieldContext, int32_t* encodingOut, int32_t* nullabilityGivenOut);

// The semantic action of grammars/value_format.y; target is the scratch TaskDefinition.
int vhsavfm(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
