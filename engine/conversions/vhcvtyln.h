// Lengths of engine data types.
#pragma once

#include <cstdint>

// 42 when the length fits the type, 113 when it does not, 255 when the length is 0 and the type
// needs one. A length of 0 becomes 4 for floating point 10 and 8 for 11.
int vh_check_type_length(int32_t dataType, int32_t* length);

// The text length of an edited numeric with d integer digits and n decimals.
int32_t vh_edited_numeric_length(int32_t digits, int32_t decimals);

// The COBOL dialect of the copybook being read (1 COBOL, 2 VS COBOL, 3 ACUCOBOL), process-wide.
extern int32_t currentCobolDialect;
