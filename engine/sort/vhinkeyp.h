// Per-input key part lists of a merge whose inputs lay their keys out differently: each input's
// key parts get a comparer, and parts alike across inputs share one sequence number so that the
// merge compares them as one key part.
#pragma once

#include <cstdint>

struct ContextCollation;
struct NumericTextWorkArea;

// One node of an input's key node list, as key initialisation leaves it.
struct InputKeyNode {
  int32_t kind;            // 2 a literal; 3 and 5 the tie-break markers; others key fields
  int32_t length;          // bytes of the part
  unsigned char* value;    // a literal's bytes
  int32_t scaledLength;    // the length as the layout counts it
  int32_t evenLength;      // the length rounded up to even
  InputKeyNode* next;
  InputKeyNode* layoutNext;  // in the key layout's list of parts of unequal length
};

// The data type of one key part of one input.
struct InputKeyType {
  int32_t code;     // engine data type
  int32_t option;
  int32_t scale;    // located parts (type code 19)
  int32_t width;
  const ContextCollation* collation;  // the part's collating sequence, or none
  void* ownRoutine;                   // the type's own collation routine, or none
  void* ownParameter;
};

// One key part of one input of a merge.
struct InputKeyPart {
  void* routine;          // the comparison routine, or the converter when isConverter is 1
  int16_t positionCode;
  int32_t sequence;       // shared by alike parts of different inputs, from 1
  int32_t isConverter;
  void* parameter;        // the routine's parameter (digit table, weight table, own parameter)
  int32_t direction;      // 1 or 2 for the numeric-text kinds and located parts, else 0
  InputKeyPart* next;
};

// A located part (type codes 19 and 21) as the key layout lists it.
struct InputKeyLocated {
  InputKeyPart* part;
  int32_t input;
  InputKeyLocated* next;
};

// What the merge's key layout receives from the builder.
struct InputKeyLayout {
  InputKeyLocated* located;     // in input and part order
  InputKeyNode* unequalNodes;   // non-literal nodes whose length differs from alike inputs'
};

// Builds the InputKeyPart list of every input (lists[i], in node order without the marker
// nodes). The per-input arrays positionCodes, dataTypes and typeCodes are indexed by node;
// digitTable serves numeric-text parts of edited numerics. Literal nodes shorter than the alike
// parts of other inputs are lengthened in place; when marker nodes were met every input's list
// (and its three arrays) is rotated so that the nodes after the first marker come first.
void vh_build_input_key_parts(int32_t inputCount, InputKeyLayout* layout,
                              int16_t* const* positionCodes, InputKeyType* const* dataTypes,
                              int32_t* const* typeCodes, InputKeyNode** nodeLists,
                              const NumericTextWorkArea* digitTable, InputKeyPart** lists);
