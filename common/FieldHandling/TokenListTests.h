// Tests over a list of literal tokens, such as the month names or numeric alternatives a date
// mask accepts at one place: which token stands at a position, and whether the tokens are all
// letters or all digits. Tokens are byte strings with their lengths; the first token in the list
// has precedence. Letters and digits are ASCII only, the same in every locale.
#pragma once

#include <cstdint>

// Writes to length the length of the first token that stands at position (ASCII letters compared
// without case), 0 when none does. A token longer than what is left before end never matches.
void matchTokenAt(const char* position, const char* end, const int32_t* lengths,
                  const char* const* tokens, int32_t count, int32_t* length);
// 1 when every byte of every token is an ASCII letter (also for no tokens), else 0.
int tokensAreAlphabetic(const char* const* tokens, const int32_t* lengths, int32_t count);
// 1 when every byte of every token is an ASCII digit, else 0. Each token read whole narrows the
// caller's seeds: the shortest length, and the smallest and largest packed value (the token's
// bytes, most significant first: "12" is 0x3132; a token over eight bytes keeps its last eight).
// The token that fails changes none of them.
int tokensAreNumeric(const char* const* tokens, const int32_t* lengths, int32_t count,
                     int32_t* shortest, uint64_t* smallest, uint64_t* largest);
