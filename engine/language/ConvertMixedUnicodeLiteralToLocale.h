// Task-language literals of UTF-8 text mixed with escapes, into the locale's encoding: UTF-8 runs
// are converted, hexadecimal byte escapes become their bytes unconverted, an escaped backslash
// one backslash, and back-references (backslash and a digit) stay, their places recorded in the
// literal's segment list.
#pragma once

#include <cstdint>

struct StringSegment;
struct TokenLocation;

// The result lives in the invocation's permanent memory. When the system cannot convert UTF-8 to
// the locale (messages issued) the outputs are left untouched. Invalid escapes give message 915,
// runs that are not UTF-8 message 2425, both at severity 32; the literal is produced either way.
void ConvertMixedUnicodeLiteralToLocale(const char* text, int32_t length, char** result,
                                        int32_t* resultLength, StringSegment* segments,
                                        const TokenLocation* context);
