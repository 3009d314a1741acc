// The invocation's enclosing-character specifications; see vhvlencs.h.
#include "engine/conversions/vhvlencs.h"

#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/conversions/vhenclbl.h"

namespace {

bool sameSeparator(const SeparatorText* a, const SeparatorText* b) {
  // Two absent separators are equal; an absent one differs from a present one, and neither is
  // dereferenced.
  if (a == nullptr || b == nullptr) return a == b;
  return a->length == b->length &&
         std::memcmp(a->bytes, b->bytes, static_cast<size_t>(a->length)) == 0;
}

}  // namespace

int vh_input_enclosing_defined() { return vh_enclosing_specs_present(); }

// The pointer replaces the former list and no node is copied, so the nodes must outlive their use
// by the invocation.
void vh_set_enclosing_specs(EnclosingSpec* list) { vhctx()->inputEnclosingCharacters = list; }

EnclosingSpec* vh_get_enclosing_specs() {
  return static_cast<EnclosingSpec*>(vhctx()->inputEnclosingCharacters);
}

int vh_enclosing_specs_present() { return vhctx()->inputEnclosingCharacters != nullptr ? 1 : 0; }

void vhvlencs(const TextListNode* pairs, int32_t input, EnclosingSpec** list) {
  // Starting at the end of what *list already holds lets several calls build one list; *list must
  // therefore be null or a valid chain.
  EnclosingSpec** tail = list;
  while (*tail != nullptr) tail = &(*tail)->next;
  for (const TextListNode* pair = pairs; pair != nullptr; pair = pair->next) {
    if (pair->text == nullptr || pair->length <= 0) vhinterr("vhvlencs", 82);
    if (vhlecblk(pair) != 0) continue;
    auto* spec = static_cast<EnclosingSpec*>(vhgtmps(sizeof(EnclosingSpec)));
    std::memset(spec, 0, sizeof *spec);
    spec->kind = 1;
    spec->input = input;
    spec->first = static_cast<unsigned char>(pair->text[0]);
    // The spec points at the pair's own texts, so these must live as long as the spec. The second
    // text carries no length here and must end in a NUL for strlen.
    spec->text = pair->text;
    spec->length = pair->length;
    if (pair->secondText != nullptr) {
      spec->escapeFirst = static_cast<unsigned char>(pair->secondText[0]);
      spec->escape = pair->secondText;
      spec->escapeLength = static_cast<int32_t>(std::strlen(pair->secondText));
    }
    *tail = spec;
    tail = &spec->next;
  }
}

int vhencequ(const EnclosingSpec* a, const EnclosingSpec* b) {
  if (a == nullptr && b == nullptr) return 0;
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (a->kind != 1) vhinterr("vhencequ", 111);
    if (b->kind != 1) vhinterr("vhencequ", 112);
    // Only the first bytes count: the remaining text, the lengths and the input number may differ
    // and the lists still compare equal.
    if (a->first != b->first || a->escapeFirst != b->escapeFirst) return 2;
  }
  // If one list ends before the other, including when just one was empty from the start, the
  // answer is 2.
  return a == nullptr && b == nullptr ? 1 : 2;
}

int vh_insert_enclosing_spec(EnclosingSpec* spec, EnclosingSpec** list) {
  EnclosingSpec* after = nullptr;
  // The scan passes all nodes with an equal first character before it stops, so a duplicate is
  // found wherever it stands among them. With 34 and 39 in the list, a new 34 with another escape
  // goes between them.
  for (EnclosingSpec* at = *list; at != nullptr && at->first <= spec->first; at = at->next) {
    if (at->first == spec->first && at->escapeFirst == spec->escapeFirst) return 0;
    after = at;
  }
  // No node has a first character at or below the new one, so it becomes the head.
  if (after == nullptr) {
    spec->next = *list;
    *list = spec;
  } else {
    spec->next = after->next;
    after->next = spec;
  }
  return 1;
}

EnclosingSpec* vhcatenc(const InputEntry* first, const InputEntry* last) {
  EnclosingSpec* sorted = nullptr;
  for (const InputEntry* input = first; input != nullptr; input = input->next) {
    EnclosingSpec* own = nullptr;
    vhvlencs(input->enclosingCharacters, input->number, &own);
    while (own != nullptr) {
      // The successor is saved first because insertion overwrites the link and a duplicate is
      // released.
      EnclosingSpec* next = own->next;
      own->next = nullptr;
      // A refused spec belongs to no list and is freed here. The one kept is from the earlier
      // pair, so its input number is that of the first input naming the characters.
      if (vh_insert_enclosing_spec(own, &sorted) == 0) {
        void* block = own;
        vhfrmps(&block);
      }
      own = next;
    }
    // Testing after the work includes last itself; a null last runs to the end of the chain.
    if (input == last) break;
  }
  return sorted;
}

int vhidlmeq(const InputEntry* chain) {
  if (chain == nullptr || chain->next == nullptr) return 1;
  for (const InputEntry* input = chain->next; input != nullptr; input = input->next) {
    if (!sameSeparator(input->fieldSeparator, chain->fieldSeparator) ||
        input->separatorMode != chain->separatorMode) {
      return 2;
    }
    // The enclosing pairs, compared pair by pair in the order the task lists them: the opening
    // character and the escape character of each.
    const TextListNode* a = chain->enclosingCharacters;
    const TextListNode* b = input->enclosingCharacters;
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
      // A pair without a second text counts as escape 0. Unlike the sorted merge in vhcatenc,
      // order matters here: the same pairs listed in another order answer 2.
      const char escapeA = a->secondText != nullptr ? a->secondText[0] : '\0';
      const char escapeB = b->secondText != nullptr ? b->secondText[0] : '\0';
      if (a->text[0] != b->text[0] || escapeA != escapeB) return 2;
    }
    // One input has more pairs than the first input, or fewer.
    if (a != nullptr || b != nullptr) return 2;
  }
  return 1;
}
