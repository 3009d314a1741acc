// Classes of engine data types and the initial state of value attributes.
#pragma once

#include <cstdint>

struct ValueAttributes;

constexpr int kClassCharacter = 1;
constexpr int kClassDecimal = 2;
constexpr int kClassInteger = 4;
constexpr int kClassFloat = 8;
constexpr int kClassEdited = 16;
constexpr int kClassBit = 32;
constexpr int kClassDatetime = 64;
constexpr int kClassNull = 128;
constexpr int kClassLargeObject = 256;
constexpr int kClassScientific = 512;

// The class bit of a data type; the undefined type (12) and types above 22 are internal errors.
int vhopcls(int32_t dataType);

// Clears the attributes and sets their defaults: data type 12, digits and decimals -1,
// occurrence 1, no constant (kind 12), encoding 9.
void vh_init_field_attributes(ValueAttributes* attributes);
