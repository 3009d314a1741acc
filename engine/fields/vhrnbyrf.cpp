// Record-number tests of reformats; see vhrnbyrf.h.
#include "engine/fields/vhrnbyrf.h"

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhckref.h"

namespace {

constexpr int32_t kRecordNumberValueField = 3;
constexpr int32_t kRecordNumberSideField = 5;
// The ValueSpec kind of a reference to a field, and the ValueNode reference kind of a field
// given itself.
constexpr int32_t kRecordNumberFieldReference = 0;
constexpr int32_t kRecordNumberFieldInPlace = 1;

}  // namespace

int32_t vhrnbyrf_field(const FieldDefinition* field) {
  // A side field stands for its parent; a chain of them ends at a field of another kind.
  while (field != nullptr && field->kind == kRecordNumberSideField) field = field->side.parent;
  if (field == nullptr || field->kind != kRecordNumberValueField) return 0;
  return (field->check.attributes.usage & kUsageRecordNumber) != 0 ? 1 : 0;
}

int32_t vhrnbyrf(const LayoutItem* items) {
  for (const LayoutItem* item = items; item != nullptr; item = item->next) {
    const ValueSpec* value = item->itemValue;
    if (value == nullptr || value->valueKind != kRecordNumberFieldReference ||
        value->node == nullptr) {
      continue;
    }
    // Items of layouts hold their fields themselves; a reference still by name holds no field.
    const auto* node = static_cast<const ValueNode*>(value->node);
    if (node->referenceKind != kRecordNumberFieldInPlace) continue;
    if (const int32_t found = vhrnbyrf_field(static_cast<const FieldDefinition*>(node->target))) {
      return found;
    }
  }
  return 0;
}
