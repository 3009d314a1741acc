// Collations of a record side, made once per (sequence, number) pair.
#include "engine/definitions/ContextCollation.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/ProcessingContext.h"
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

// Fills the collation of a descriptor: the locale's sequence resolved to its class, or an
// alternate sequence of the task.
void fromDescriptor(ContextCollation* collation, CollatingSequenceDescriptor* descriptor) {
  CollatingSequenceDescriptor* resolved = vhgtcsq_resolve_locale(descriptor);
  const bool alternate = resolved->pointers[0] != nullptr || resolved->pointers[1] != nullptr ||
                         resolved->sequenceKind < kKindAscii ||
                         resolved->sequenceKind > kKindLocale;
  if (alternate) {
    // The weight tables of alternate sequences (base and modifications) are not built yet.
    vh_raise_not_built();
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
