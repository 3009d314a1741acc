// The key compare code of an engine data type and length.
#pragma once

#include <cstdint>

// 0 for character, unsigned decimal and null (types 0, 1, 20); 1 for packed decimal (6); signed
// and unsigned binary integers (8, 9) of 1, 2, 4, 8, 16 bytes 2-6 and 7-11; floating point 10
// of up to 4 bytes 12, of 8 bytes 14, of 16 bytes 15; floating point 11 13; bit (19) 25. Other
// lengths and types are internal error "VHIKTYP".
int16_t vhiktyp(uint32_t dataType, int32_t length);
