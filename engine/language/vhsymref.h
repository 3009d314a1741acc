// Names to be resolved later against the task's symbol table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ParserValue;

// A name as written (the text is not copied); state 0 until it is resolved.
struct NameReference {
  int64_t length;
  const char* text;
  int32_t state;
  NameReference* next;
};

// Stores a new reference (permanent area) to the name in *out.
void vhsymref_new(NameReference** out, int64_t length, const char* text);

// The name reference an operand stands for: a new one for a word (kind 7, its length and text),
// the one a kind-9 operand holds, none for any other kind.
NameReference* vhsymref_from_operand(const ParserValue* operand);

// The texts of a chain of name references (a text list), in chain order, appended to *texts.
void textlist_to_vector(const NameReference* list, std::vector<std::string>* texts);
