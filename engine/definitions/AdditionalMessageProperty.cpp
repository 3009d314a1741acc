// The additional property of a run message; see AdditionalMessageProperty.h.
#include "engine/definitions/AdditionalMessageProperty.h"

#include "common/ValueHandling/ValueFormat.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/ValueFormatCreatorOfVarnholt.h"

namespace {

// Both internal errors carry this name; the number beside it tells them apart, 1 for making a
// property and 2 for freeing one.
constexpr const char* kTrace = "AdditionalMessageProperty";
constexpr int32_t kDatetimeType = 15;

}  // namespace

AdditionalMessagePropertyHolder* vh_new_message_property(uint32_t code, const char* data,
                                                         const MessagePropertyFormat* parameters) {
  // The check comes before the allocations because the length and the descriptor are read from the
  // parameters.
  if (parameters == nullptr) vhinterr(kTrace, 1);
  auto* holder =
      static_cast<AdditionalMessagePropertyHolder*>(vhgtmef(sizeof(AdditionalMessagePropertyHolder)));
  auto* property = static_cast<AdditionalMessageProperty*>(vhgtmef(sizeof(AdditionalMessageProperty)));
  property->propertyCode = code;
  // The data must outlive the holder's use, and vh_free_message_property does not release it.
  property->propertyData = data;
  property->length = static_cast<int32_t>(parameters->length);
  property->propertyFormat =
      createValueFormatForDataType(kDatetimeType, parameters->descriptor, parameters->length, true);
  holder->property = property;
  return holder;
}

void vh_free_message_property(AdditionalMessagePropertyHolder* holder) {
  if (holder == nullptr) return;
  AdditionalMessageProperty* property = holder->property;
  // A null holder is accepted above, but a holder must carry both its property and the format.
  if (property == nullptr || property->propertyFormat == nullptr) vhinterr(kTrace, 2);
  // The format is released with delete, the two records with vhfrmef; the format goes first
  // because its pointer lies in the property.
  delete property->propertyFormat;
  property->propertyFormat = nullptr;
  void* block = property;
  vhfrmef(&block);
  block = holder;
  vhfrmef(&block);
}
