// External input record layouts; see ExternalInputRecordLayout.h.
#include "engine/fields/ExternalInputRecordLayout.h"

#include <vector>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhfldatt.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/fields/FieldProperties.h"

namespace {

// Builds a task's external input layout and later fits its positional fields to their edit masks.
// There is one list of entries in the order of adding; a group owns no list of its own but marks a
// stretch of that list by its first and last entry. The layout hangs on the task and its tail
// pointers let each new field be appended without a walk. Masks are applied per group, so a
// group's fields must all have been added before, or later ones are left out of the shift.
template <typename T>
T* made() {
  // The storage is cleared by assigning an empty value, because the list code relies on null next
  // and tail pointers.
  auto* object = static_cast<T*>(vhgtmps(sizeof(T)));
  *object = T{};
  return object;
}

}  // namespace

ExternalInputRecordLayout* vhexternalinputrecordlayout_of(const TaskDefinition* task) {
  return task != nullptr ? static_cast<ExternalInputRecordLayout*>(task->externalInputLayout)
                         : nullptr;
}

void vhexternalinputrecordlayout_add_field(FieldDefinition* field, TaskDefinition* task) {
  if (field == nullptr || task == nullptr || !field_is_layout_field(field))
    reportInternalError("VHExternalInputRecordLayout", 145);
  auto* layout = vhexternalinputrecordlayout_of(task);
  if (layout == nullptr) {
    layout = made<ExternalInputRecordLayout>();
    task->externalInputLayout = layout;
  }
  auto* entry = made<ExternalLayoutEntry>();
  entry->field = field;
  if (field_level(field) == 1) {
    auto* group = made<ExternalLayoutGroup>();
    group->first = entry;
    group->last = entry;
    group->positional = field_is_positional(field) ? 1 : 0;
    (layout->groupsTail != nullptr ? layout->groupsTail->next : layout->groups) = group;
    layout->groupsTail = group;
  } else {
    // A nested field needs an open group to extend; the layout's first field must therefore be of
    // level 1.
    if (layout->groupsTail == nullptr) reportInternalError("VHExternalInputRecordLayout", 185);
    layout->groupsTail->last = entry;
  }
  (layout->fieldsTail != nullptr ? layout->fieldsTail->next : layout->fields) = entry;
  layout->fieldsTail = entry;
}

void vhexternalinputrecordlayout_apply_masks(ExternalLayoutGroup* group, int32_t setting) {
  if (group == nullptr || group->first == nullptr || group->last == nullptr)
    reportInternalError("VHExternalInputRecordLayout", 64);
  if (group->positional == 0) return;
  // The group's fields with their places before any length changes.
  struct Place {
    PositionPart* part;
    int32_t start;
    int32_t end;    // one past the last byte
    int32_t change;
  };
  std::vector<Place> places;
  int32_t total = 0;
  // The walk ends at the group's last entry, not at null, because the next group's entries follow
  // in the same list. Reaching null means that last is not reachable from first.
  for (ExternalLayoutEntry* entry = group->first;; entry = entry->next) {
    if (entry == nullptr) reportInternalError("VHExternalInputRecordLayout", 70);
    FieldDefinition* field = entry->field;
    if (field_is_positional(field)) {
      PositionPart* part = field->layout.positionPart;
      // Start and end are taken before the mask changes the length, so the shifts below can be
      // judged by the original places.
      Place place{part, part->positional.startPosition,
                  part->positional.startPosition + part->positional.length, 0};
      const auto* mask = static_cast<const MaskHolder*>(field_edit_mask(field));
      if (mask != nullptr) {
        // The record-level field gets its length from the sum of the changes, so a mask of its own
        // would conflict with that.
        if (field_level(field) == 1) reportInternalError("VHExternalInputRecordLayout", 99);
        const int32_t length =
            VHNumericMaskHelper::length(mask->elements, setting, part->positional.dataType);
        place.change = length - part->positional.length;
        part->positional.length = length;
        total += place.change;
      }
      places.push_back(place);
    }
    if (entry == group->last) break;
  }
  if (total == 0) return;
  // Nested fields move by the changes of the edited fields that end before they start.
  for (size_t i = 1; i < places.size(); ++i) {
    int32_t shift = 0;
    for (size_t j = 1; j < places.size(); ++j) {
      if (j != i && places[j].change != 0 && places[j].end <= places[i].start)
        shift += places[j].change;
    }
    places[i].part->positional.startPosition += shift;
  }
  FieldDefinition* first = group->first->field;
  if (!field_is_positional(first)) reportInternalError("VHExternalInputRecordLayout", 122);
  PositionPart* part = first->layout.positionPart;
  if (part->positional.length <= 0) reportInternalError("VHExternalInputRecordLayout", 123);
  // The total can be negative when masks are shorter than the fields. In the example a record of
  // 20 bytes becomes 22.
  part->positional.length += total;
}
