// The date-mask language: how a date, a time or a timestamp is written as text ("YEAR-MM-DD",
// "HH:MI:SE.SF[3]"). A mask is parsed by a parse of its own, with the lexer and the action of this
// module, into a list of DateMaskElement records in the invocation's permanent area.
#pragma once

#include <cstdint>

#include "engine/language/vhparse.h"

struct DateMaskElement;
struct TaskTextReader;

// The target of a date-mask parse.
struct DateMaskRecord {
  int32_t maskType;           // set to -1 by the entries; its values belong to the callers
  DateMaskElement* elements;  // null until the mask is complete
};

// Element kinds and the value of a fraction element.
constexpr int32_t kDateMaskLiteral = 1;
constexpr int32_t kDateMaskKeyword = 2;
constexpr int32_t kDateMaskFraction = 3;
constexpr int32_t kDateMaskFractionValue = 128;

// The lexer state of one date-mask parse: faults found by the lexer and the action, reported or
// not (a fault inside an error burst is not reported again).
struct DateMaskParseState {
  int32_t faults;
};

// Token codes of the date-mask lexer.
constexpr int kDateTokenEnd = 258;
constexpr int kDateTokenNumber = 260;  // only in number mode
constexpr int kDateTokenLiteral = 261;
constexpr int kDateTokenFirstKeyword = 266;  // "AM"
constexpr int kDateTokenLastKeyword = 289;   // "YY"

// The lexer: 258 end of mask (the end of the text or a ")" that stays unread), 260 a number and
// "[" "]" in number mode, 261 literal text, 266-289 the keywords, and any other letter as its
// upper-case character code.
int vhdte_next_token(void* reader, void* lexerState, ParserValue* value,
                     SourceLocation* location);

// The semantic action of the date-mask grammar; target is a DateMaskRecord.
int vhsadte(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);

// Parses a mask from the reader's position (inside a task text the mask ends before its ")").
// The record's type becomes -1 and its list is null unless the mask is complete. Faults are
// issued at severity 32; returns 1 when the mask had none, 0 otherwise.
int vhparse_date_mask(DateMaskRecord* mask, TaskTextReader* reader);

// Parses a mask given as a separate text; a length of 0 or less ends the task with message 1059.
// Returns as vhparse_date_mask.
int vhparse_date_mask_text(DateMaskRecord* mask, const char* text, int32_t length);

// Date-mask element codes and the keyword tokens and spellings of the date-mask language. The
// element of the first pair whose token matches, else `fallback`; the token of the first pair
// whose element matches, else `fallback`; and the spelling of that token in the date-mask keyword
// table (none and length 0 when the token is not in it).
int vhdate_token_to_element(int token, int fallback);
int vhdate_element_to_token(int element, int fallback);
void vhdate_element_spelling(int element, const char** spelling, int* length, int fallbackToken);
