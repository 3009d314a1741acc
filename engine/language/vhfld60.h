// The semantic code of the field sub-grammar: a field placed by byte position and data type, by
// byte and bit, or by the number of a field of a delimited record, with its collating sequence.
//
// The sub-grammar (field_spec and everything below it) is written once in fields.y and copied in
// the same order into every statement grammar that lets a field be written in place. Its rules
// are numbered here as in fields.y; a statement's action hands a rule of its copy to vhfld60
// after moving the number by the copy's offset. A field_spec yields a PositionPart (kind
// kFieldValuePart) or no value after an error inside it.
#pragma once

#include <cstdint>

#include "engine/language/vhparse.h"

struct TextPosition;

// Value kinds of the sub-grammar's phrases (besides the lexer's kinds and kValueNone).
constexpr std::int32_t kFieldValueNumber = 20;        // first: a checked number; third, fourth: where
constexpr std::int32_t kFieldValuePart = 21;          // first: the PositionPart
constexpr std::int32_t kFieldValueKey = 22;           // first: a data-type key
constexpr std::int32_t kFieldValueSequence = 23;      // first: a sequence number 1-5
constexpr std::int32_t kFieldValueSequenceName = 24;  // first: the NameReference of a sequence
constexpr std::int32_t kFieldValueMask = 25;          // first: the parsed DateMaskRecord
constexpr std::int32_t kFieldValuePresent = 26;       // NOBLANK, BIGENDIAN, a colon, a slash

// Rules of fields.y: the statement's own, then the sub-grammar from kFieldRuleFirstSpec to
// kFieldRuleLast.
constexpr int kFieldRuleStatement = 1;
constexpr int kFieldRuleTrailingError = 3;
constexpr int kFieldRuleDefinition = 8;
constexpr int kFieldRuleName = 9;
constexpr int kFieldRuleNameError = 10;
constexpr int kFieldRuleFirstSpec = 11;
constexpr int kFieldRuleLast = 118;

// Runs the effect of sub-grammar rule `rule` (numbered as in fields.y) with the driver's
// arguments. Returns 3 after it found a fault (reported while *reportErrors is set), 2
// otherwise. Any other rule number is an internal error with the trace id.
int vhfld60(int rule, ParserValue* valueTop, SourceLocation* locationTop, int* reportErrors,
            ParserValue* result, void* reader, const char* traceId);

// Hands the statement's terminator (the value and location of statement_end) back to the lexer:
// a statement keyword as 259, anything else as the end of the text (258).
void vhfld_hand_back_terminator(const ParserValue* value, const SourceLocation* location);

// Issues a message at severity 32 while *reportErrors is set, and clears the flag. Returns 3.
int vhfld_report(int number, int* reportErrors, const SourceLocation* location);

// A new positional part of a data-type key, its length checked against the type when `check` is
// set (a length of 0 is "not written"); the result gets kind `partKind`, as each grammar has its
// own. On a failed check the message stands at `phrase`, the result has no value, reporting is
// cleared and the error return (3) comes back; else 2.
int vhfld_typed_part(int key, std::int32_t length, bool check, std::int32_t partKind,
                     const SourceLocation* phrase, int* reportErrors, ParserValue* result);

// A date mask read from the task text right after its "(", the ")" left to the grammar: the
// result is the parsed mask with kind `maskKind`, or no value when the mask had no elements.
// Returns 2.
int vhfld_date_mask_open(void* reader, std::int32_t maskKind, ParserValue* result);

// The line and column of a location as a definition record keeps them.
TextPosition vhfld_position(const SourceLocation* location);
