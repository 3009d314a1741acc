// The choice of the routine that orders two values of one data type, as conditions, keys and
// checks ask for it: the routine follows the type code, its length and the comparison kind.
#pragma once

#include <cstdint>

// Every routine takes (a, a length, b, b length). Ordering routines answer -1, 0 or 1; the
// containment routine (kinds 9 and 10) answers 1 when b occurs in a; the pattern routine (kinds
// 11 and 12) answers 1 when a matches the compiled RegularExpression that b points to (b's
// length is not read). The caller turns the answer of a negated kind (10, 12) round.
using ValueCompareRoutine = int (*)(const void* a, int32_t aLength, const void* b,
                                    int32_t bLength);

// The routine for two values of the data type; the larger of the two lengths chooses among the
// floating-point forms. Internal errors "VHCMFPT" 1 (a type without a comparison), 4 (a code-10
// length other than 4, 8 or 16) and 5 (a code-17 length other than 4 or 8).
ValueCompareRoutine vhcmfpt(int32_t dataType, int32_t length1, int32_t length2,
                            int32_t comparisonKind);
