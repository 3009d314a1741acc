// The set-up of a key part whose value goes to the variable section of the key.
#pragma once

#include <cstdint>

struct ContextCollation;
struct FieldProcessingInfo;
struct KeyNode;
struct NumericTextWorkArea;
struct ProcessingContext;

// A new work area (general memory) over the invocation's digit table: its decimal and grouping
// characters and the rest of a longer grouping separator, grouping style 0.
NumericTextWorkArea* vh_new_numeric_text_area();

// Makes the part variable: its value descriptor is the info's, its position the context's next
// 8-byte variable slot (the context's running total advances by 8) and its slot length 0. An
// edited numeric compares with code 20: with padding asked as a number text (kind 11, key length
// the info's length + 3, with a buffer of that length), without it as the text itself (kind 10)
// read with a private copy of the invocation's digit table (grouping style 3 for a delimited
// field). Any other value is kind 10, with a
// terminator byte and code 20 when compared by a routine or by locale, else code 19 without one;
// with a collation table kind 12, whose key length is the weights of the value plus the
// terminator, with a buffer of that length.
void vh_setup_variable_key_part(FieldProcessingInfo* info, ProcessingContext* context,
                                KeyNode* part, int32_t localeFlag,
                                const void* compareRoutine, const ContextCollation* collation,
                                int16_t* compareCode, int32_t padAsked);
