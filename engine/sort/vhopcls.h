// Classes of engine data types and the initial state of value attributes.
#pragma once

#include <cstdint>

struct ValueAttributes;

constexpr int kClassCharacter = 1;
constexpr int kClassDecimal = 2;
constexpr int kClassInteger = 4;
constexpr int kClassFloat = 8;
constexpr int kClassDatetime = 16;
constexpr int kClassEdited = 32;
constexpr int kClassBit = 64;
constexpr int kClassLargeObject = 128;
constexpr int kClassScientific = 256;

// The class bit of a data type; 0 for undefined, null and unknown types.
int vhopcls(int32_t dataType);

// Clears the attributes and sets their defaults: data type 12, digits and decimals -1,
// occurrence 1, no constant (kind 12), encoding 9.
void vh_init_field_attributes(ValueAttributes* attributes);
