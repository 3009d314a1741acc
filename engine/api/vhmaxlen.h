// Engine length limits: the longest field of a data type, the longest record of a record format,
// the packed-decimal length of a numeric field and the largest tape block.
#pragma once

#include <cstdint>

// The longest field of the data types whose limit depends on the invocation's extended limits
// (the task's conversion settings: decimal types to 256 digits, characters to 32767): types 0,
// 1-7 and 12-16; any other type is an internal error.
int32_t vh_max_field_length(int32_t dataType);
// The same per data type, as the report data types read them when they are made: characters
// (65535, 32767 extended), unsigned decimals (type 1), separate signs (2), embedded signs (3),
// packed decimals (6) and edited numerics (16).
inline int32_t vhgmaxln_character() { return vh_max_field_length(0); }
inline int32_t vhgmaxln_type1() { return vh_max_field_length(1); }
inline int32_t vhgmaxln_type2() { return vh_max_field_length(2); }
inline int32_t vhgmaxln_type3() { return vh_max_field_length(3); }
inline int32_t vhgmaxln_type6() { return vh_max_field_length(6); }
inline int32_t vhgmaxln_type16() { return vh_max_field_length(16); }
// The longest floating-point field of data type 10: 16 bytes under the invocation's extended
// limits, else 4.
int32_t vh_type10_max_length();

// The longest record of a record layout: layout class 2 (the mainframe layouts) by sub-format,
// any other class by record format 0-16; mode 1 makes record format 1 32756 long.
int32_t vhmaxrl(const void* ignored, int32_t mode, int32_t layoutClass, int32_t subFormat,
                int32_t recordFormat);
// The length of the packed-decimal form of a numeric field of the type and length.
int32_t vhpdlen(int32_t dataType, int32_t length);
// The largest tape block of a tape kind: 32760 for kind 1, else 2147483647.
int32_t vh_tape_block_max(int32_t kind);
