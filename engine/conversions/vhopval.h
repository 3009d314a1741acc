// Operand values of comparisons and the small builders beside them: the value node of one
// comparison operand in the comparison type, the conversion chains of both operands of a
// comparison, figurative constants expanded to a length, and literal conversion records.
#pragma once

#include <cstdint>

struct ConditionNode;
struct ProcessingContext;
struct ProcessingDescriptor;
struct ValueSpec;

// The value node of one operand of a comparison taken in the comparison code, attributes and
// length: a character value already in the asked encoding unchanged, else a conversion
// descriptor; a null value compared as datetime converted from null. *changed is 1 when the
// operand was padded or converted (or, for a datetime without mask and flags, always);
// *operandFlag is the value's own fixed-length flag; *outLength the comparison length, or the
// value's own when that is 0.
ProcessingDescriptor* vh_make_operand_value(ProcessingContext* context, ValueSpec* operand,
                                            int32_t code, const void* attributes,
                                            int32_t length, uint32_t flags, int32_t* changed,
                                            int32_t* operandFlag, int32_t* outLength);

// Both operands of a comparison in their common type (the comparison form of the two values).
struct ComparisonPair {
  ProcessingDescriptor* left;
  ProcessingDescriptor* right;
  int32_t type;
  int32_t length;        // the larger of the two lengths
  int32_t leftChanged;
  int32_t rightChanged;
};

// Builds the conversion chains of the comparison's two operands (left and rightValue).
void vh_make_comparison_pair(ProcessingContext* context, ConditionNode* condition,
                             ComparisonPair* out);

// A figurative constant: kinds 0 zeros, 1 blanks, 2 high values, 3 low values, 4 quotes,
// 5 nulls, 6 a repeated literal, 9 a repeated byte once expanded.
struct FigurativeConstant {
  int32_t kind;
  const unsigned char* bytes;
  int32_t length;
  int32_t repeatCount;
  int32_t expanded;
};

// Expands the constant to length bytes: a repeated literal into a new buffer of that length;
// kinds 0-5 into one byte repeated length times (kind 9). A kind above 6 is internal error
// "VHEXPFIG" 1.
void vhexpfig(FigurativeConstant* constant, int32_t length);

// A literal's conversion record: a record of kind 3 is converted again after this clears its
// converted flag; any other kind is an internal error.
struct LiteralConversionRecord {
  int32_t kind;
  int32_t converted;
};
void vhLiteralConversion(LiteralConversionRecord* record);
