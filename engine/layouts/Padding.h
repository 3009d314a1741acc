// Padding of output fields: the pad character in a target's encoding, and a buffer filled with
// it (whole copies of its bytes, the last one cut) or with a plain fill byte.
#pragma once

#include <cstdint>

// The pad character (one ASCII byte) in the target encoding: *bytes (from the invocation's
// general area) and *length, or none (null, 0) when the target is ASCII (8). The default-ASCII
// code 9 is an internal error.
void padding_character_in_encoding(char pad, int32_t encoding, const char** bytes,
                                   int32_t* length);

// Fills the buffer with copies of the pattern when one is given, else with the fill byte.
void padding_fill_with(uint8_t fill, const char* pattern, int32_t patternLength, char* buffer,
                       int64_t length);
