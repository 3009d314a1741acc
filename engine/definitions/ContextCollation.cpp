// Collations of a record side, made once per (sequence, number) pair.
#include "engine/definitions/ContextCollation.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/vhaltseq.h"
#include "engine/definitions/vhcolseq.h"
#include "engine/definitions/vhgtcsq.h"
#include "engine/definitions/vhstdsq.h"

namespace {

// Sequence kinds of a resolved descriptor.
constexpr int32_t kKindAscii = 1;
constexpr int32_t kKindEbcdic = 2;
constexpr int32_t kKindMultinational = 3;
constexpr int32_t kKindLocale = 4;

// The standard sequence number of a sequence kind.
int32_t standardNumberOfKind(int32_t kind) {
  switch (kind) {
    case kKindAscii: return 1;
    case kKindEbcdic: return 2;
    case kKindMultinational: return 5;
    default: return 0;
  }
}

// Weights that replace each byte by one weight byte where it lies: a one-to-one table that
// ignores no byte. Other transforms change the value's length and cannot be compared in place.
const uint8_t* inPlaceWeights(const CollationTable* table) {
  if (table == nullptr || table->width != 1 || table->levelCount != 0 || table->weights == nullptr)
    return nullptr;
  for (int b = 0; b < 256; ++b) {
    if (table->lengths != nullptr && table->lengths[b] != 1) return nullptr;
  }
  return table->weights;
}

// The collation of a /COLLATINGSEQUENCE definition with changes: its weight table.
void fromDefinition(ContextCollation* collation, const AlternateSequence* definition) {
  // The locale's order with changes would need the changed text collated by the locale.
  if (definition->baseCode == kKindLocale) vh_raise_not_built();
  const CollationDescriptor* built = vhasini(definition);
  if (built->table == nullptr) {
    collation->standardNumber = 1;  // plain byte order
    return;
  }
  const uint8_t* weights = inPlaceWeights(built->table);
  // Weight strings longer or shorter than the value (two-byte weights, ignored characters).
  if (weights == nullptr) vh_raise_not_built();
  collation->table = weights;
  collation->width = 1;
  collation->tableBased = 1;
}

// Fills the collation of a descriptor: a sequence of the task (its weight table, or the
// standard sequence or locale order it names), the locale's sequence resolved to its class.
void fromDescriptor(ContextCollation* collation, CollatingSequenceDescriptor* descriptor) {
  if (descriptor->descriptorKind != kSequenceDescriptorDefined) {
    // A sequence the caller defined: a translation table weighs each byte; the caller's own
    // comparison routine is not taken over by keys yet.
    if (descriptor->words[1] != kCallerTranslationTable || descriptor->pointers[0] == nullptr)
      vh_raise_not_built();
    collation->table = static_cast<const uint8_t*>(descriptor->pointers[0]);
    collation->width = 1;
    collation->tableBased = 1;
    return;
  }
  const auto* definition = static_cast<const AlternateSequence*>(descriptor->extra);
  if (definition != nullptr && (definition->changes != nullptr || definition->baseCode == 0)) {
    fromDefinition(collation, definition);
    return;
  }
  CollatingSequenceDescriptor* resolved = vhgtcsq_resolve_locale(descriptor);
  if (resolved->sequenceKind < kKindAscii || resolved->sequenceKind > kKindLocale) {
    vhinterr("ContextCollation", 1);
  }
  if (resolved->sequenceKind == kKindLocale) {
    collation->localeFlag = 1;
    return;
  }
  collation->standardNumber = standardNumberOfKind(resolved->sequenceKind);
}

}  // namespace

ContextCollation* vh_context_collation(ProcessingContext* context, void* sequence,
                                       int32_t number) {
  for (ContextCollation* c = context->collations; c != nullptr; c = c->next) {
    if (c->sequence == sequence && c->number == number) return c;
  }
  auto* collation = static_cast<ContextCollation*>(vhgtmef(sizeof(ContextCollation)));
  std::memset(collation, 0, sizeof(ContextCollation));
  collation->sequence = sequence;
  collation->number = number;
  if (sequence != nullptr) {
    fromDescriptor(collation, static_cast<CollatingSequenceDescriptor*>(sequence));
  } else {
    collation->standardNumber = number;
  }
  if (collation->standardNumber != 0) {
    vhstdsq(collation->standardNumber, &collation->table, &collation->width);
    collation->tableBased = collation->table != nullptr ? 1 : 0;
  }
  collation->next = context->collations;
  context->collations = collation;
  return collation;
}
