// The conversion permission of engine data types and the least forms of the type services the
// checks before a run ask of the data conversions: the comparison table of two types, the format
// combination of two values and the occurrence combination.
#pragma once

#include <cstdint>

struct ValueAttributes;

constexpr int kMsgUnsupportedConversion = 292;  // DCIV
constexpr int kMsgTargetTooShort = 2747;        // DCTFLIV

// 1 when a value of the source type may be converted to the target type, else 0 with the
// message that explains the refusal (292, or 2747 for a large object into a shorter one).
int vhconvdf(int32_t sourceType, const void* sourceFormat, int32_t sourceLength,
             int32_t targetType, const void* targetFormat, int32_t targetLength,
             int* outMessage);

// 1 when values of the two types can be compared with each other.
int vh_types_comparable(int32_t leftType, int32_t rightType);

// Combines the types of two values joined by an operator (0 +, 1 -, 2 *, 3 /; -1 none: the two
// branches of a choice) into the result's data type, format, length, layout attribute, digits
// and decimals; 42, or the message number that tells why they do not combine.
int vh_combine_formats(const ValueAttributes* a, const ValueAttributes* b, int op,
                       ValueAttributes* result);

// The occurrence of a value combined from two values of no fixed length.
uint32_t vh_combine_occurrence(uint32_t a, uint32_t b);
