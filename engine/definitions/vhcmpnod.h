// Comparison nodes: one comparison of a condition (a = b, a > b, a CT b, ...), set up once from
// the types, encodings and collations of both sides, so that the evaluation per record only
// extracts the two values, calls one routine and maps its result through the operator.
#pragma once

#include <cstdint>

struct ComparedRecord;
struct ComparisonNode;
struct ForeignNumberText;
struct ProcessingContext;
struct ValueSpec;

// Mode 1: routine(left, left length, right, right length), the shape of the routines chosen by
// data type (vhcmfpt).
using ComparisonRoutine1 = int (*)(const void* left, int32_t leftLength, const void* right,
                                   int32_t rightLength);
// Modes 2 and 3: routine(left, right, &left length, &right length, &parameter).
using ComparisonRoutine2 = int (*)(const unsigned char* left, const unsigned char* right,
                                   const int32_t* leftLength, const int32_t* rightLength,
                                   void** parameter);

using ComparisonCloneProc = ComparisonNode* (*)(ComparisonNode*);
using ComparisonDeleteProc = void (*)(ComparisonNode*);

// How a side is obtained per record.
constexpr uint32_t kSideConstant = 0;
constexpr uint32_t kSideExtracted = 1;
constexpr uint32_t kSideSourceNumber = 2;
constexpr uint32_t kSideExpression = 3;

struct ComparisonNode {
  uint32_t op;         // 1 EQ, 2 NE, 3 EQ, 4 NE (second forms), 5 GT, 6 LT, 7 GE, 8 LE, 9 CT,
                       // 10 NC, 11 MT, 12 NM
  uint32_t mode;       // 0 null comparison, 1, 2 (fill or collation parameter), 3 (collator),
                       // 4 (Unicode text filled with its blanks)
  void* routine;
  void* parameter;     // mode 2: the fill byte in all four bytes, or the routine's integer
  uint32_t leftKind;
  uint32_t rightKind;
  uint32_t leftNullState;
  uint32_t rightNullState;
  int32_t leftLength;      // an extracted side's declared length, 0 for a text without one
  int32_t rightLength;
  const void* leftValue;   // constant data, or the side's ProcessingDescriptor
  const void* rightValue;
  void* leftConversion;    // numbers: the routine that turns an extracted value into a double
  void* rightConversion;
  // A number written as text in a record whose characters are not ASCII bytes: how its
  // characters are read into the ASCII the conversion routine reads (none: as it stands).
  const ForeignNumberText* leftNumberText;
  const ForeignNumberText* rightNumberText;
  ComparisonCloneProc clone;
  ComparisonDeleteProc destroy;
  uint32_t flags;          // upper 16 bits: the output a selection chain names (vhselopt);
                           // kNodeWholeValues
};

// Flag of a comparison whose routine reads each extracted value at its full length (numbers):
// a value cut by the end of a short record is taken as missing.
constexpr uint32_t kNodeWholeValues = 1;

// A zeroed node from the general area with its clone and delete callbacks.
ComparisonNode* vh_new_comparison_node();

// Clone: extracted sides through their processing descriptors (a copy of the current clone set);
// constants are shared; a Unicode comparison (mode 3) gets its own comparison context with a
// clone of the comparator. Delete releases only what is a copy in the current clone set.
ComparisonNode* vh_clone_comparison_node(ComparisonNode* node);
void vh_delete_comparison_node(ComparisonNode* node);

// Sets the node up for the comparison of two values (right value form 0). Null values compare
// with mode 0. Character values without a special encoding or alternate sequence are compared by
// bytes (mode 1) or, with padding or locale collation, by the padded byte compare or the locale
// compare (mode 2); a constant longer than the field it is compared with is cut to the field's
// length. Two numbers compare as doubles: a constant is converted once, a field's value per
// record by its type's conversion routine (a number written as text in files of UTF-16, UTF-32
// or an EBCDIC code page read as the characters it spells, as keys read it). Under a collating sequence both sides are weighed (the
// shorter filled first); a search (CT, NC) looks for the bytes whatever the sequence or locale.
// Two bit values compare in the common form of the format combination (moved to the start of a
// byte, the shorter filled with zero bits). Character values with an encoding are converted into
// the combination's common charset: Unicode text then compares by code point, by the Unicode
// collator under TLV_UNICODE_COLLATION=1, or for CT and NC by the Unicode search; two EBCDIC
// sides compare as bytes. Dates and mixed types need the common form of the date pair and the
// mixed combinations not built yet: message 1402. Contexts with different key fill bytes and
// right value forms other than 0 and 3 are internal errors.
void vhInitializeComparisonNode(ComparisonNode* node, ProcessingContext* leftContext,
                                ProcessingContext* rightContext, uint32_t op, ValueSpec* left,
                                int32_t leftDateWord, ValueSpec* right, int32_t rightDateWord);

// The same against the null value (value kind 8) on the right.
void vh_compare_node_to_null(ComparisonNode* node, ProcessingContext* context, uint32_t op,
                             ValueSpec* left);

// The same against a one-character text on the right (another length is an internal error);
// against a bit value a "0" or "1" is the one-bit string it spells.
void vh_compare_node_to_character(ComparisonNode* node, ProcessingContext* context, uint32_t op,
                                  ValueSpec* left, const char* text, int32_t length);


// Evaluates the node for the record: 1 when the comparison holds, else 0 (CT and MT: the
// routine's own truth value). A null side makes EQ hold only when both are null and NE only
// when exactly one is; every other operator is false. Unknown side kinds, modes and operators
// are internal error "VHCMPOP" cases 1-4.
int VHCMPOP(const ComparedRecord* record, const ComparisonNode* node);
