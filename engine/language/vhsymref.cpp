// Names to be resolved later against the task's symbol table.
#include "engine/language/vhsymref.h"

#include "engine/api/vhmem.h"
#include "engine/language/vhparse.h"

// Wraps names from parser operands as references for later lookup and copies reference chains out
// as strings. A word operand yields a new reference pointing at the operand's own text, which must
// outlive it.
void vhsymref_new(NameReference** out, int64_t length, const char* text) {
  auto* reference = static_cast<NameReference*>(vhgtmps(sizeof(NameReference)));
  reference->length = length;
  reference->text = text;
  *out = reference;
}

NameReference* vhsymref_from_operand(const ParserValue* operand) {
  if (operand->kind == kValueWord) {
    NameReference* reference = nullptr;
    vhsymref_new(&reference, operand->first.integer, operand->second.text);
    return reference;
  }
  if (operand->kind == kValueNone) return static_cast<NameReference*>(operand->first.pointer);
  return nullptr;
}

void textlist_to_vector(const NameReference* list, std::vector<std::string>* texts) {
  for (const NameReference* n = list; n != nullptr; n = n->next) {
    // The length bounds the copy, so the text needs no terminator.
    texts->emplace_back(n->text, static_cast<size_t>(n->length));
  }
}
