// The engine's choice of Unicode compare functions, the collation switch, and UTF-8 texts of the
// task language into the locale.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/EncodingEnum.h"

struct UnicodeComparisonContext;

typedef int (*UnicodeCompareFunction)(const void* a, const void* b, const uint32_t* lengthA,
                                      const uint32_t* lengthB, UnicodeComparisonContext** context);

// By generic encoding id (0 UTF-8, 1 UTF-16, 4 UTF-32) and byte order.
UnicodeCompareFunction getUnicodeCompareFunction(EncodingEnum genericId, bool native);
// Containment of UTF-16 text (id 1).
UnicodeCompareFunction getUnicodeContainsFunction(EncodingEnum genericId);
// UTF-8 and UTF-32BE compare bytewise in code-point order.
bool isBinaryComparableEncoding(int32_t dataType, const void* descriptor);
// The code-point compare of a UTF-16 or UTF-32LE field.
UnicodeCompareFunction getFieldCompareFunction(int32_t dataType, const void* descriptor);
// A UTF-8 text into the locale (message 2425 on failure); the result lives in the invocation.
int vh_convert_utf8_to_locale(const char* text, int32_t length, const char** result,
                              int32_t* resultLength);
// The same without a message.
int vh_try_convert_utf8_to_locale(const char* text, int32_t length, const char** result,
                                  int32_t* resultLength);
