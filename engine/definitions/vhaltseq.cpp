// Records of alternate collating sequences; see vhaltseq.h.
#include "engine/definitions/vhaltseq.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"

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

SequenceChange* vh_new_sequence_change(int32_t kind) {
  if (kind < 0 || kind > 2) vhinterr("VHISQCHG", 1);
  auto* change = permanent<SequenceChange>();
  change->kind = kind;
  return change;
}
