// Buffer targets of outputs: the part of an entry whose records go to a buffer, writer or
// database target the calling program supplies (see vhobf.h).
#include "engine/records/vhobf.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhcallerspec.h"
#include "engine/api/vhperr.h"
#include "engine/api/vherrframe.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/records/vhods.h"

namespace {

// Prepares, finds and checks outputs whose target is of the buffer kind. The init links entry,
// specification and buffer part and marks the specification with kind 2. The lookup tests that
// mark before it casts the untyped part pointer, and the check reaches the part through the
// lookup.
constexpr int kMsgBufferNotSupplied = 2271;    // OTBTARNS

}  // namespace

void vhobf_init(OutputEntry* entry, TargetSpecification* specification, TargetBufferPart* buffer) {
  vhods_init(entry, specification);
  specification->specKind = 2;
  std::memset(buffer, 0, sizeof(*buffer));
  specification->specPart = buffer;
}

TargetBufferPart* vhobf_get_target(OutputEntry* entry) {
  TargetSpecification* spec = vhods_get_target(entry);
  if (spec == nullptr || spec->specKind != 2) return nullptr;
  return static_cast<TargetBufferPart*>(spec->specPart);
}

void vhobf_check(OutputEntry* entry, TaskDefinition* task, int32_t number) {
  TargetBufferPart* part = vhobf_get_target(entry);
  if (part == nullptr) reportInternalError(__FILE__, __LINE__);
  // A database target is enough by itself; the caller's specification is examined only without
  // one.
  if (part->databaseTarget == nullptr) {
    const CallerTargetSpecification* supplied =
        static_cast<const CallerTargetSpecification*>(part->callerSpecification);
    // A specification of kind 0 counts as nothing supplied, just like a null pointer.
    if (supplied == nullptr || supplied->kind == 0) {
      vhperr_raise(kMsgBufferNotSupplied, 1024, 1, kInsertInteger, &number, 4);
    }
  }
  vhods_check(entry, task);
}
