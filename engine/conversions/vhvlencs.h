// The invocation's list of enclosing-character specifications of its inputs: while the list
// holds any, delimited fields are read in their enclosed form. Also the comparison of such lists
// and of the delimiter options of a chain of inputs.
#pragma once

#include <cstdint>

struct InputEntry;
struct TextListNode;

// One enclosing definition of one input.
struct EnclosingSpec {
  int32_t kind;               // 1
  int32_t input;              // the input's number
  unsigned char first;        // first character of the enclosing string
  const char* text;
  int32_t length;
  unsigned char escapeFirst;  // first character of the second (escape) string, 0 none
  const char* escape;
  int32_t escapeLength;
  EnclosingSpec* next;
};

// 1 when the invocation's list of input enclosing characters is not empty.
int vh_input_enclosing_defined();

// The invocation's list.
void vh_set_enclosing_specs(EnclosingSpec* list);
EnclosingSpec* vh_get_enclosing_specs();
int vh_enclosing_specs_present();

// Appends a specification for every enclosing pair of the input (pairs whose enclosing
// character is a blank are skipped with message 938) to *list.
void vhvlencs(const TextListNode* pairs, int32_t input, EnclosingSpec** list);

// 0 when both lists are empty, 1 when they hold the same first characters in the same order,
// 2 otherwise. A node of a kind other than 1 is an internal error.
int vhencequ(const EnclosingSpec* a, const EnclosingSpec* b);

// Inserts a specification into a list sorted by its first character: after the last node whose
// first character is not greater; a node with the same first characters of both strings is
// kept and the new one dropped (0), else 1.
int vh_insert_enclosing_spec(EnclosingSpec* spec, EnclosingSpec** list);

// The specifications of the inputs from first to last (inclusive) in one sorted list.
EnclosingSpec* vhcatenc(const InputEntry* first, const InputEntry* last);

// 1 when every input of the chain has the same enclosing characters and field separator as the
// first, else 2. A single input, or one without options, answers 1.
int vhidlmeq(const InputEntry* chain);
