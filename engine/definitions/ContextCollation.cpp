// Collations of a record side, made once per (sequence, number) pair.
#include "engine/definitions/ContextCollation.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/vhaltseq.h"
#include "engine/conversions/vhcolseq.h"
#include "engine/definitions/vhgtcsq.h"
#include "engine/conversions/vhstdsq.h"

namespace {

// Sequence kinds of a resolved descriptor.
constexpr int32_t kKindAscii = 1;
constexpr int32_t kKindEbcdic = 2;
constexpr int32_t kKindMultinational = 3;
constexpr int32_t kKindLocale = 4;

constexpr int32_t kMultinationalNumber = 5;
constexpr int kMsgInvalidSpecialKeyType = 415;  // PSPKT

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

// The collation of a /COLLATINGSEQUENCE definition with changes: its weight table, or the
// transform when weights are not one byte per byte. The locale's order with changes (folding,
// ignored characters) weighs the value first and collates what is left by the locale.
void fromDefinition(ContextCollation* collation, const AlternateSequence* definition) {
  const CollationDescriptor* built = vhasini(definition);
  if (built->table == nullptr) {
    if (definition->baseCode == kKindLocale) {
      collation->localeFlag = 1;
    } else {
      collation->standardNumber = 1;  // plain byte order
    }
    return;
  }
  if (definition->baseCode == kKindLocale) {
    if (built->table->width != 1 || built->table->levelCount != 0) vhinterr("ContextCollation", 2);
    collation->localeFlag = 1;
    collation->weights = built->table;
    collation->width = 1;
    return;
  }
  const uint8_t* weights = inPlaceWeights(built->table);
  if (weights == nullptr) {
    collation->weights = built->table;
    collation->width = built->table->width;
    collation->tableBased = 1;
    return;
  }
  collation->table = weights;
  collation->width = 1;
  collation->tableBased = 1;
}

// Fills the collation of a descriptor: a sequence of the task (its weight table, or the
// standard sequence or locale order it names), the locale's sequence resolved to its class.
void fromDescriptor(ContextCollation* collation, CollatingSequenceDescriptor* descriptor) {
  if (descriptor->descriptorKind != kSequenceDescriptorDefined) {
    // A sequence the caller defined: its own compare routine, or a translation table that
    // weighs each byte. The third type names no comparison the engine can make: refused as an
    // invalid type rather than stopping the process.
    const auto* key = static_cast<const SpecialKey*>(descriptor->extra);
    if (descriptor->words[1] == kCallerCompareRoutine) {
      if (key == nullptr || key->callerValue == 0) vhperr_raise(kMsgInvalidSpecialKeyType, 1024, 0);
      collation->callerRoutine = reinterpret_cast<void*>(static_cast<uintptr_t>(key->callerValue));
      return;
    }
    if (descriptor->words[1] != kCallerTranslationTable || descriptor->pointers[0] == nullptr)
      vhperr_raise(kMsgInvalidSpecialKeyType, 1024, 0);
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
  if (collation->standardNumber == kMultinationalNumber) {
    // Three levels of weights: compared through the transform, never in place.
    collation->weights = vh_standard_collation(kMultinationalNumber);
    collation->width = collation->weights->width;
    collation->tableBased = 1;
  } else if (collation->standardNumber != 0) {
    vhstdsq(collation->standardNumber, &collation->table, &collation->width);
    collation->tableBased = collation->table != nullptr ? 1 : 0;
  }
  collation->next = context->collations;
  context->collations = collation;
  return collation;
}
