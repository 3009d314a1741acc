// The invocation's data-type manager; see vhdatatypemanager.h.
#include "engine/reports/vhdatatypemanager.h"

#include "engine/api/InvocationContext.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/execution/RunContext.h"
#include "engine/reports/vhdtedt.h"
#include "engine/reports/vhnumdt.h"

namespace {

// Keeps a table of report data types for a run context, indexed by kind, and fills a slot when its
// kind is first asked for. vhdtmgr_init has to run before vhdtmgr_get_type, which stops the
// process when there is no manager. A request then goes through getType, which lengthens the table
// if needed and calls createType for an empty slot. The manager owns the objects, so callers must
// neither delete them nor use them after vhdtmgr_term.
constexpr int32_t kInitialSlots = 10;

// A plain data type of the undefined code: no length is legal, nothing computes.
class TUndefinedType : public TDataType {
 public:
  TUndefinedType() : TDataType(kTypeUndefined, 0) {}
};

}  // namespace

TDataType* TDataTypeManager::createType(int kind) {
  switch (kind) {
    case kTypeCharacter: return new TCharacter();
    case kTypeUnsignedDecimal: return new TUnsignedDecimal();
    case kTypeLeadingSeparate: return new TLeadingSeparateSign();
    case kTypeLeadingEmbedded: return new TLeadingOverpunchSign();
    case kTypeTrailingSeparate: return new TTrailingSeparateSign();
    case kTypeTrailingEmbedded: return new TTrailingOverpunchSign();
    case kTypePacked: return new TPackedDecimal();
    case kTypeTrailingEmbedded2: return new TTrailingZonedSign();
    case kTypeSignedInteger: return new TSignedInteger();
    case kTypeUnsignedInteger: return new TUnsignedInteger();
    case kTypeFloat: return new TSingleFloat();
    case kTypeDouble: return new TDoubleFloat();
    case kTypeUndefined: return new TUndefinedType();
    case kTypePositiveLiteral: vhdtype_stop("vhdtmgr", 331);
    case kTypeNegativeLiteral: vhdtype_stop("vhdtmgr", 336);
    case kTypeDatetime: return new TDateTime();
    case kTypeEditedNumeric: return new TEditedNumeric();
    case kTypeAlternateFloat: return new TAlternativeFloat();
    case kTypeLeadingEmbedded2: return new TLeadingZonedSign();
    case kTypeBit: return new TBit();
    default: vhdtype_stop("vhdtmgr", 366);
  }
}

TDataType* TDataTypeManager::getType(int kind) {
  if (kind < 0) vhdtype_stop("vhdtmgr", 366);
  // Growing comes before the slot is read, so the index is in range. With 10 slots, kind 16 grows
  // the table to 17 and leaves slots 10 to 15 null until they are asked for.
  if (kind >= count) grow(kind + 1);
  if (types[kind] == nullptr) types[kind] = createType(kind);
  return types[kind];
}

void TDataTypeManager::reset(int n) {
  // Slots that were not requested are null, and deleting null does nothing.
  for (int32_t i = 0; i < count; ++i) delete types[i];
  if (ownsTable != 0) delete[] types;
  types = n > 0 ? new TDataType*[static_cast<size_t>(n)]() : nullptr;
  count = n > 0 ? n : 0;
  ownsTable = 1;
}

void TDataTypeManager::grow(int n) {
  auto* table = new TDataType*[static_cast<size_t>(n)]();
  // Only the pointers are copied; the objects stay where they are, so types already handed out
  // remain valid.
  for (int32_t i = 0; i < count && i < n; ++i) table[i] = types[i];
  if (ownsTable != 0) delete[] types;
  types = table;
  count = n;
  ownsTable = 1;
}

void vhdtmgr_init() {
  RunContext* run = vhctx()->runContext;
  if (run == nullptr || run->dataTypeManager != nullptr) return;
  auto* manager = new TDataTypeManager{0, nullptr, 1};
  manager->reset(kInitialSlots);
  run->dataTypeManager = manager;
}

void vhdtmgr_term() {
  RunContext* run = vhctx()->runContext;
  if (run == nullptr || run->dataTypeManager == nullptr) return;
  TDataTypeManager* manager = run->dataTypeManager;
  run->dataTypeManager = nullptr;
  // The struct has no destructor, so the types and the table must be released here, before the
  // manager itself.
  manager->reset(0);
  delete manager;
}

TDataType* vhdtmgr_get_type(int kind) {
  TDataTypeManager* manager = vhdatatypemanager_get();
  if (manager == nullptr) vhdtype_stop("vhdtmgr", 366);
  return manager->getType(kind);
}

TDataTypeManager* vhdatatypemanager_get() {
  RunContext* run = vhctx()->runContext;
  return run != nullptr ? run->dataTypeManager : nullptr;
}
