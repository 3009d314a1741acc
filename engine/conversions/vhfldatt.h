// Field attributes: the combined type information of two values of one type, the length a
// value needs after conversion, and the type of a negated value.
#pragma once

#include <cstdint>

// The combined type information of two values of one data type: character encodings by the
// combination table (a new descriptor), native byte order for binary integers (else internal
// errors "VHCOMBFG" 2 and 1), datetime masks combined; other types have none. A type outside
// these is internal error "VHCOMBFG" 3.
void* vhcombfg(int32_t dataType, const void* first, const void* second);

// Positions a value of the source type, length and scale needs in the target type; *exact 0 when
// the count may fall short (texts of open length).
int32_t vhcvdtl(int32_t sourceType, const void* sourceInformation, int32_t sourceLength,
                int32_t sourceScale, int32_t targetType, int32_t targetScale, int32_t* exact);

// The type of a negated value; a type without one is internal error "vhgtngdt" 1.
int32_t vhgtngdt(int32_t dataType);

struct CountedText;
struct FieldDefinition;
struct MaskNode;

// The data type of a field definition: aggregates by their result form (0: 12, 1 and 2 the
// stored type, 3: 0), report controls 12, layout fields by their position part (bit 19,
// positional and delimited the stored type), value fields the stored type. Other kinds and forms
// are internal errors "VHDFLDDT" 1-4.
int32_t vhdflddt(const FieldDefinition* field);

// The length of a field definition: value fields the stored length; positional fields their
// length, bit fields their bit length, delimited fields the column width when start and end lie
// in the same delimited field (end column - max(start column, 1) + 1; 0 when the end column is 0
// or less or the fields differ). Other kinds are internal errors "VHDFLDLN" 1 and 3.
int32_t vhdfldln(const FieldDefinition* field);

// The name of aggregates, layout and value fields; an alias gives its field's name; others none.
const CountedText* vhdfldns_get_name(const FieldDefinition* field);

// Two operand value kinds (0-4): 0 when either is 0, else the larger.
int32_t vh_combine_value_kind(int32_t first, int32_t second);

// Operand bits and requests of the comparison type.
constexpr uint32_t kOperandDecimal = 2;         // an operand bit: the value is decimal
constexpr uint32_t kCompareAsText = 1;          // a request: compare numbers as text
constexpr uint32_t kCompareScaleZero = 2;       // a request: the text comparison takes scale 0

// What two operands are compared as.
struct ComparisonForm {
  int32_t type;
  int32_t firstLength;
  int32_t secondLength;
  int32_t scale;
  void* characterSet;  // the shared encoding of character operands, or none
};

// The common comparison type of two operands (type, attributes, length, scale, operand bits)
// for the operation (9, 10 text functions; 11, 12 edits; others comparisons) and requests.
// Inconsistent operands are internal errors.
void vhcmdtln(int32_t firstType, const void* firstAttributes, int32_t firstLength,
              int32_t firstScale, uint32_t firstBits, int32_t secondType,
              const void* secondAttributes, int32_t secondLength, int32_t secondScale,
              uint32_t secondBits, int32_t operation, uint32_t requests, ComparisonForm* out);

// Lengths of numeric edit masks in an encoding (encoding ids of the character encoding helper).
class VHNumericMaskHelper {
 public:
  // The printed length of the mask for kind 0 or 16 (another kind is an internal error): element
  // widths summed, times the encoding's size ratio to the locale encoding for encodings other
  // than the locale, ASCII and the default.
  static int32_t length(const MaskNode* elements, int32_t encoding, int32_t kind);
  // 1 when the mask is simple: blank literals only, digits before a single decimal point and no
  // literal after a digit element. An element kind above 9 is an internal error.
  static int check(const MaskNode* elements);
};
