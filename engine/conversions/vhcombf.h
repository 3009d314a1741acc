// The combined type of two values: the data type, type information, length, scale and edited
// digits of a conditional value (IF ... THEN ... ELSE) from the two values it may take.
#pragma once

#include <cstdint>

struct ValueAttributes;

// What the combination writes: data type (12 not yet known), type information, length (0 not
// yet known), scale, edited integer and fraction digits (-1 none), and the exactness flag.
struct CombinedAttributes {
  int32_t dataType;
  void* information;
  int32_t length;
  int32_t scale;
  int32_t integerDigits;
  int32_t fractionDigits;
  int32_t exact;
};

constexpr int kCombineIncompatible = 115;   // PICTE: the THEN and ELSE values are incompatible
constexpr int kCombineUnsupported = 699;    // CNVNS: an unsupported conversion

// The result type of two data types (12: none).
int32_t vh_combined_type(int32_t first, int32_t second);
// 1 when the two types may form one conditional value: combinable by the table, with a result
// type, and (for datetimes) masks that share a part.
int vh_types_combinable(int32_t firstType, const void* firstInformation, int32_t secondType,
                        const void* secondInformation);
// The result type and information; 42, or 115 with type 12 when the pair cannot be combined.
int vh_combine_types(int32_t firstType, void* firstInformation, int32_t secondType,
                     void* secondInformation, int32_t* resultType, void** resultInformation);
// Combines the attributes of two values into result: 42, 115 or 699. The value's scale is its
// decimals word, its edited digits its digits and decimals words. With lengthSum given, *lengthSum
// 0 with a character first value makes the length the sum of the two.
int vhcombf(const ValueAttributes* first, const ValueAttributes* second, CombinedAttributes* result,
            int computeScale, const int32_t* lengthSum);
// vhcombf with zero edited digits on both sides; the result's digits and exactness are dropped.
int vhcombf_no_digits(const ValueAttributes* first, const ValueAttributes* second,
                      CombinedAttributes* result, int computeScale, const int32_t* lengthSum);
