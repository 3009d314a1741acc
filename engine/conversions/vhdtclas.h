// Type classes of engine data types: what kind of value a code holds, as the operand checks,
// combinations and arithmetic builders ask it.
#pragma once

#include <cstdint>

constexpr int kTypeClassCharacter = 0;
constexpr int kTypeClassNumeric = 1;
constexpr int kTypeClassDatetime = 2;
constexpr int kTypeClassBit = 3;
constexpr int kTypeClassUndefined = 4;
constexpr int kTypeClassLargeObject = 5;

// The type class of a code: 0 character (0), 2 datetime (15), 3 bit (19), 4 undefined or null
// (12, 20), 5 large object (21), 1 numeric (every other code up to 22). A code outside 0-22 is
// internal error "VHDTCLAS" 1.
int vhdtclas(int32_t dataType);
