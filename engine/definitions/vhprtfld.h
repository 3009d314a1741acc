// The printable form of a numeric report field.
#pragma once

#include <cstdint>

struct TextPosition;

// Packed decimals and binary integers become edited numerics (type 16) of the printable length
// of their scale; floating point (10, 11, 17) and scientific notation (22) cannot be printed
// without a mask: message 670 at the location (severity 32). Returns 1 when the type was
// changed, 0 when it stays as it is, -1 after the message.
int vh_printable_numeric_field(int32_t* dataType, int32_t* length, int32_t scale,
                               const TextPosition* location);
