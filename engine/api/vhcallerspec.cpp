// The caller specifications of buffer sources and targets, hung on the entry's other-source
// (other-target) part when first asked for.
#include "engine/api/vhcallerspec.h"

#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhsrctyp.h"

// Both lookups make a buffer entry's specification on demand: where the part's pointer is still
// null, a block of the structure's size is stored there, so later calls for that entry return the
// same one. Callers must expect null for an entry whose type is not 2.
CallerSourceSpecification* vhsrc_caller_spec(InputEntry* entry) {
  if (vhgtityp(entry) != 2) return nullptr;
  auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
  auto* other = static_cast<OtherSourcePart*>(spec->specPart);
  if (other->callerSpecification == nullptr) {
    other->callerSpecification = vhgtmps(sizeof(CallerSourceSpecification));
  }
  return static_cast<CallerSourceSpecification*>(other->callerSpecification);
}

CallerTargetSpecification* vhtgt_caller_spec(OutputEntry* entry) {
  // The type test precedes the cast because specPart is read as a TargetBufferPart only for type
  // 2.
  if (vhgtotyp(entry) != 2) return nullptr;
  auto* other = static_cast<TargetBufferPart*>(entry->targetSpecification->specPart);
  if (other->callerSpecification == nullptr) {
    other->callerSpecification = vhgtmps(sizeof(CallerTargetSpecification));
  }
  return static_cast<CallerTargetSpecification*>(other->callerSpecification);
}
