// Small routines that the lexers, the statements, the run set-up and the applications share with
// the definitions: numeric texts with an exponent written out in full, the date/time component
// keywords of report fields, the source part of a caller source, and a bit test.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/CountedText.h"

struct InputEntry;
struct CallerSourcePart;
struct TaskDefinition;

// Writes a number text with an exponent ("1.5E3", "1.5E-3", "12E-1") as plain digits with the
// period as decimal point, the task text's own form ("1500", "0.0015", "1.2"), whatever the
// locale: leading and trailing zeros are dropped,
// a number without digits is "0". Stores the result's length in *outLength and, unless
// measureOnly, the text in out (room for the length). Returns 1, or 0 when the exponent is not a
// number or the result would be longer than the longest edited numeric less one (65535, or 256
// with conversion settings).
int vh_expand_exponent_text(const char* text, int32_t length, char* out, int32_t* outLength,
                            int measureOnly);

// The component mask of a date/time component keyword of a report field (any case): DAY 1,
// MONTH 4, YEAR 8, DATE 15, HOUR 48, MINUTE 64, SECOND 128, TIME 240; any other word 0. A missing
// keyword is an internal error.
int32_t vhisdckw(const CountedText* keyword);

// The caller part of a caller source (source kind 1), none for other sources; a missing entry
// is an internal error.
CallerSourcePart* vhrcs_caller_part(const InputEntry* entry);

// 1 when the word has more than one bit set; 0 for words of zero or less.
int vh_has_several_bits(int64_t word);

// Whether the outputs' selections can be dispatched by one field: the number of outputs with a
// selection when each has exactly one, an include (not an omit) with a condition that is one
// comparison EQ, GT, LT, GE or LE, or an AND of two comparisons GT, LT, GE or LE, whose left
// operands are all the same field; 0 as soon as one does not fit (and when no output has one).
int32_t vh_selection_dispatch_outputs(const TaskDefinition* task);
