// Records of alternate collating sequences; see vhaltseq.h.
#include "engine/definitions/vhaltseq.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/vhckalt.h"

namespace {
template <typename T>
T* permanent() {
  return static_cast<T*>(vhgtmps(static_cast<int64_t>(sizeof(T))));
}
}  // namespace

AlternateSequence* vh_new_alternate_sequence() { return permanent<AlternateSequence>(); }
SequenceCharacter* vh_new_sequence_character() { return permanent<SequenceCharacter>(); }
SequenceChangeElement* vh_new_sequence_change_element() {
  return permanent<SequenceChangeElement>();
}

CollatingChange* vhisqchg(CollatingChange** ring, int32_t kind) {
  if (kind < 0 || kind > 2) vhinterr("VHISQCHG", 1);
  auto* change = permanent<CollatingChange>();
  change->kind = kind;
  if (ring != nullptr) {
    CollatingChange* last = *ring;
    change->next = last != nullptr ? last->next : change;
    if (last != nullptr) last->next = change;
    *ring = change;
  }
  return change;
}

namespace {

// Relations of a modification as the sequence check keeps them (EQ, LT, GT).
constexpr int32_t kRelationCodes[3] = {1, 6, 5};

// The explicit base in written order: a single byte, a two-byte character (a pair) or a range.
CollatingBaseEntry* baseEntries(const SequenceCharacter* character) {
  CollatingBaseEntry* first = nullptr;
  CollatingBaseEntry** link = &first;
  for (; character != nullptr; character = character->next) {
    auto* entry = permanent<CollatingBaseEntry>();
    entry->kind = character->kind;
    entry->first = character->bytes[0];
    entry->second = character->kind == 2 ? character->to : character->bytes[1];
    entry->location = character->location;
    *link = entry;
    link = &entry->next;
  }
  return first;
}

// One group per change record; only modifications (kind 0) carry elements.
CollatingModificationGroup* modificationGroups(const CollatingChange* change) {
  CollatingModificationGroup* first = nullptr;
  CollatingModificationGroup** link = &first;
  for (; change != nullptr; change = change->next) {
    auto* group = permanent<CollatingModificationGroup>();
    group->kind = change->kind;
    CollatingModification** next = &group->modifications;
    for (const SequenceChangeElement* e = change->elements; e != nullptr; e = e->next) {
      auto* m = permanent<CollatingModification>();
      m->movedIsPair = e->firstKind;
      m->moved[0] = e->first[0];
      m->moved[1] = e->first[1];
      m->referenceIsPair = e->secondTwoBytes;
      m->reference[0] = e->second[0];
      m->reference[1] = e->second[1];
      m->relation = e->relation >= 0 && e->relation <= 2 ? kRelationCodes[e->relation] : 0;
      m->location = e->location;
      *next = m;
      next = &m->next;
    }
    *link = group;
    link = &group->next;
  }
  return first;
}

}  // namespace

CollatingSequenceDescriptor* vh_alternate_sequence_descriptor(AlternateSequence* definition) {
  if (definition == nullptr) vhinterr("VHALTSEQ", 1);
  if (definition->descriptor != nullptr) return definition->descriptor;
  auto* descriptor = permanent<CollatingSequenceDescriptor>();
  descriptor->descriptorKind = kSequenceDescriptorDefined;
  // A definition without a base keyword orders by its own characters (an empty list: none).
  descriptor->sequenceKind = definition->baseCode;
  descriptor->pointers[0] = baseEntries(definition->baseCharacters);
  descriptor->pointers[1] = modificationGroups(definition->changes);
  descriptor->extra = definition;
  definition->descriptor = descriptor;
  return descriptor;
}

CollatingSequenceDescriptor* vh_special_key_descriptor(SpecialKey* key) {
  if (key == nullptr) vhinterr("VHALTSEQ", 2);
  auto* descriptor = permanent<CollatingSequenceDescriptor>();
  descriptor->descriptorKind = kSequenceDescriptorCaller;
  descriptor->words[1] = key->sequenceType;
  descriptor->extra = key;
  if (key->sequenceType == kCallerTranslationTable && key->callerValue != 0) {
    // The caller's table of 256 weights is read while its call lasts: the task keeps a copy.
    auto* weights = static_cast<unsigned char*>(vhgtmps(256));
    std::memcpy(weights, reinterpret_cast<const void*>(static_cast<uintptr_t>(key->callerValue)),
                256);
    descriptor->pointers[0] = weights;
  }
  return descriptor;
}
