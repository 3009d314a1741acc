// Whether two engine field formats are the same: same data type, same length and equal format
// details, so that a value needs no conversion between them and two values compare directly.
#pragma once

#include <cstdint>

// 1 when the formats are the same, 0 when not. Missing details are never the same; floating
// point and large objects never are; bit and null formats are the same by type and length.
int VHSAMEFG(int32_t type1, int32_t length1, const void* details1, int32_t type2,
             int32_t length2, const void* details2);
