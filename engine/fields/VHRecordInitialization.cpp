// Processing descriptors of input records read through record descriptors; see
// VHRecordInitialization.h.
#include "engine/fields/VHRecordInitialization.h"

#include <cstring>

#include "common/FieldHandling/ExtendedSetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/MixedRecordDescriptor.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhmem.h"
#include "engine/fields/vhextendedvalue.h"
#include "engine/fields/vhrecorddescriptorcreator.h"

// Builds a zeroed processing descriptor, picks the record descriptor that the input is read
// through, and copies that descriptor's lengths into the options. When both descriptors are given,
// the extended one supplies the lengths and the mixed one is still kept in the result. The layout
// query works on the finished descriptor and depends on its kind to choose a slot.
RecordInitialization* vhrecordinitialization_new(EvaluationExpression* expression,
                                                 InputRecordOptions* options,
                                                 MixedRecordDescriptor* mixed,
                                                 ExtendedSetOfValuesRecordDescriptor* extended,
                                                 const ExtendedValueSettings* settings,
                                                 int32_t buildRecords) {
  if (options == nullptr || (mixed == nullptr && extended == nullptr))
    reportInternalError("VHRecordInitialization", 90);
  auto* made = static_cast<RecordInitialization*>(vhgtmps(sizeof(RecordInitialization)));
  // Clearing the block leaves all three layout pairs null, so a descriptor fresh from here has no
  // layout, and extendedValues stays null when only a mixed descriptor is given.
  std::memset(static_cast<void*>(made), 0, sizeof(RecordInitialization));
  made->kind = kProcessingByDescriptor;
  made->record = mixed;
  RecordDescriptor* used = nullptr;
  if (extended != nullptr) {
    used = extended;
    // Without settings the set is made for zero values.
    const int32_t count = settings != nullptr ? settings->valueCount : 0;
    made->extendedValues = vhextendedvalue_new_set(used, count);
    // Only the exact value 1 gives the set a record buffer; it is sized for the longest record of
    // the descriptor in use.
    if (buildRecords == 1)
      vhextendedvalue_set_buffer(made->extendedValues,
                                 static_cast<int32_t>(used->getMaximumLength()));
  } else {
    used = vhrecorddescriptorcreator_mixed_to_base(mixed);
  }
  options->maximumLength = static_cast<int32_t>(used->getMaximumLength());
  options->minimumLength = static_cast<int32_t>(used->getMinimumLength());
  if (options->readerSlot != nullptr) reportInternalError("VHRecordInitialization", 101);
  if (options->layoutSlot != nullptr) reportInternalError("VHRecordInitialization", 102);
  options->descriptor = used;
  // The expression has to be in place first, because the collecting call is handed nothing but
  // this owner.
  made->resultCache.expression = expression;
  evaluationinfo_collect(&made->resultCache);
  return made;
}

bool vhrecordinitialization_has_layout(const RecordInitialization* initialization) {
  if (initialization == nullptr) reportInternalError("VHRecordInitialization", 120);
  // Kinds are not slot indexes: kinds 1, 2 and 4 map to slots 0, 1 and 2, so kind 4 must not index
  // the three-element array directly.
  int slot = 0;
  switch (initialization->kind) {
    case kProcessingByDescriptor: slot = 0; break;
    case kProcessingSecondKind: slot = 1; break;
    case kProcessingFourthKind: slot = 2; break;
    default: reportInternalError("VHRecordInitialization", 125);
  }
  const ProcessingLayoutPair& pair = initialization->layouts[slot];
  return pair.first != nullptr || pair.second != nullptr;
}
