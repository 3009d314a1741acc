// The operands that the target statements /OUTFILE, /OUTBUFFER and /OUTPROCEDURE share: record
// lengths, the separator text and the record-number option. Each routine acts on one target,
// reports its messages at the given places while reporting is on and returns the driver's answer:
// 2 to go on, 3 after an error.
#pragma once

#include "engine/language/vhparse.h"

struct OutputEntry;

// A record length (a number alone): 1-65535; the larger of two is the maximum, a third gives 277.
int vhout_record_length(OutputEntry* output, const ParserValue* number,
                        const SourceLocation* where, const int* reportErrors);

// A string written alone: the target's separator text (copied, ASCII); a second one gives 87.
int vhout_separator(OutputEntry* output, const ParserValue* string, const SourceLocation* where,
                    const int* reportErrors);

// The record-number specification of RECORDNUMBER: start 1.0 without START (a null startValue),
// else the START value phrase (a count phrase; anything else means the value was refused). The
// result is a pointer phrase, none when the value was refused.
void vhout_record_number_spec(const ParserValue* startValue, ParserValue* result);
// The START value: an integer or a large integer not below 0 becomes a count phrase; anything
// else gives 235.
int vhout_record_number_start(const ParserValue* number, const SourceLocation* where,
                              ParserValue* result, const int* reportErrors);

// The phrases of RECORDNUMBER's START option, in the order of their rules in every grammar that
// has them.
enum class RecordNumberPhrase {
  kNoStart,      // RECORDNUMBER without START: start 1.0
  kStart,        // START and its value
  kStartNumber,  // the value: a number
  kStartError,   // the value: anything else
};

// The value of one START phrase (top: the phrase's last symbol); returns the driver's answer.
int vhout_record_number_phrase(RecordNumberPhrase phrase, const ParserValue* top,
                               const SourceLocation* at, int* reportErrors, ParserValue* result);

// Applies RECORDNUMBER to a target: the specification phrase becomes the target's (a second
// RECORDNUMBER gives 87); eachPartition, when given, is a keyword phrase of EACHPARTITION.
// Sets the result to no value.
int vhrnum01(OutputEntry* output, const ParserValue* specification,
             const ParserValue* eachPartition, const SourceLocation* where,
             const int* reportErrors, ParserValue* result);
