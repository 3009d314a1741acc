// Refreshing a load's key comparison context; see vhkeyref.h.
#include "engine/sort/vhkeyref.h"

#include <mutex>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/UnicodeComparator.h"
#include "common/Generic/Utilities/UnicodeComparisonContext.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/sort/vhkeycmp.h"

void vh_refresh_key_context(KeyCompareContext* load) {
  const KeyCompareContext* source = vhinvocation_context()->keyCompareContext;
  if (source == nullptr || source->keys == nullptr || load == nullptr || load->keys == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  auto* mutex = static_cast<std::mutex*>(source->keyTableMutex);
  std::unique_lock<std::mutex> lock;
  if (mutex != nullptr) lock = std::unique_lock<std::mutex>(*mutex);
  load->lengthPrefixDistance = source->lengthPrefixDistance;
  load->lengthAdjustment = source->lengthAdjustment;
  load->fixedLength = source->fixedLength;
  KeyDescList* keys = load->keys;
  KeyPart* parts = keys->parts;
  const int16_t had = keys->partCount;
  keys->padByte = source->keys->padByte;
  keys->partCount = source->keys->partCount;
  keys->hiddenPartCount = source->keys->hiddenPartCount;
  keys->nullablePartCount = source->keys->nullablePartCount;
  keys->parts = parts;
  if (keys->partCount > had && had != 0) reportInternalError(__FILE__, __LINE__);
  for (int16_t i = 0; i < keys->partCount; ++i) {
    const KeyPart& from = source->keys->parts[i];
    KeyPart& to = parts[i];
    void* own = to.workArea;
    to = from;
    to.workArea = own;
    // The invocation's own area is its work area, or what its parameter slot points at.
    const void* area = from.workArea != nullptr ? from.workArea : from.parameter;
    if (own == nullptr || area == nullptr) continue;
    to.parameter = own;
    if (from.routine == &vh_compare_numeric_text_a || from.routine == &vh_compare_numeric_text_b) {
      *static_cast<NumericTextWorkArea*>(own) = *static_cast<const NumericTextWorkArea*>(area);
    } else {
      auto* mine = static_cast<UnicodeComparisonContext*>(own);
      const auto* theirs = static_cast<const UnicodeComparisonContext*>(area);
      delete mine->comparator;
      mine->comparator = theirs->comparator != nullptr
                             ? static_cast<UnicodeComparator*>(theirs->comparator->clone())
                             : nullptr;
      mine->ok = 1;
    }
  }
}
