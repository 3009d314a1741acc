// The sorted list of enclosing pairs; see vhspencc.h.
#include "engine/definitions/vhspencc.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"

namespace {

unsigned char openingOf(const TextListNode* node) {
  return static_cast<unsigned char>(node->text[0]);
}

unsigned char closingOf(const TextListNode* node) {
  return static_cast<unsigned char>(node->secondText[0]);
}

}  // namespace

void vhspencc(TextListNode* node, TextListNode** head) {
  if (node == nullptr) vhinterr("vhspencc", 1);
  TextListNode* after = nullptr;
  // Openings ascend along the list, so the walk can stop at the first greater one: no duplicate
  // can follow it. Equal openings are passed over, which puts a new pair behind them.
  for (TextListNode* at = *head; at != nullptr && openingOf(at) <= openingOf(node); at = at->next) {
    if (openingOf(at) == openingOf(node) && closingOf(at) == closingOf(node)) {
      void* block = node;
      // The node is not linked yet, so releasing it leaves the list untouched; a caller must not
      // use its node pointer after the call.
      vhfrmps(&block);
      return;
    }
    after = at;
  }
  if (after == nullptr) {
    node->next = *head;
    *head = node;
  } else {
    node->next = after->next;
    after->next = node;
  }
}
