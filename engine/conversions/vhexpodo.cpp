// The field conversion of input records; see vhexpodo.h.
#include "engine/conversions/vhexpodo.h"

#include <climits>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/conversions/vhcondsel.h"
#include "engine/conversions/vhvalsvc2.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/vhoccicp.h"

namespace {

// The layout the selection gives the record: the index of the tree's leaf, else 0.
int32_t layoutIndex(const ExpansionLayoutSelection* selection, const void* binding,
                    RecordInstance* record, ValueEvaluationState* state) {
  // Without a tree the record is neither bound nor evaluated. Index 0 still passes the caller's
  // range check, so an empty layout set ends in an internal error.
  if (selection == nullptr || selection->tree == nullptr) return 0;
  // The record has to be bound first: the tree's conditions are then evaluated against it.
  recordinstance_bind_layout(record, binding);
  ProcessingDescriptor* leaf = nullptr;
  vhcond_select_leaf(record, state, selection->tree, &leaf);
  // Leaves are matched by address, so the list must hold the tree's own descriptors, not equal
  // copies. A leaf that is not in the list falls back to layout 0.
  for (int32_t i = 0; i < selection->leafCount; ++i) {
    if (selection->leaves[i] == leaf) return i;
  }
  return 0;
}

}  // namespace

int32_t vh_field_conversion_capacity(const ExpansionLayoutSet* layouts, int32_t lengthLimit) {
  // Starting from the limit covers sets without occurrence maps. The sum is 64-bit so that large
  // fills cannot wrap: limit 100, fill 20 and a separator of 1 need 121.
  int64_t most = lengthLimit;
  for (int32_t i = 0; i < layouts->count; ++i) {
    const OccurrenceMap* map = layouts->layouts[i].occurrenceMap;
    if (map == nullptr) continue;
    const int64_t separator = map->separator != nullptr ? map->separator->length : 0;
    const int64_t need = static_cast<int64_t>(lengthLimit) + map->fillBytes + separator;
    if (need > most) most = need;
  }
  return most > INT32_MAX ? INT32_MAX : static_cast<int32_t>(most);
}

int vhexpodo(const ExpansionLayoutSelection* selection, const ExpansionLayoutSet* layouts,
             const void* binding, RecordInstance* record, ValueEvaluationState* state,
             char* buffer, int32_t capacity, int32_t lengthLimit, int32_t* lengthOut) {
  const int32_t index = layoutIndex(selection, binding, record, state);
  if (index < 0 || index >= layouts->count) reportInternalError("modules/vhexpodo", 1);
  const ExpansionLayout* layout = &layouts->layouts[index];
  const int32_t fixedLength = layout->fixedLength;
  int answer = 0;
  int32_t out = record->length;
  const OccurrenceMap* occurrences = layout->occurrenceMap;
  if (occurrences != nullptr) {
    // The cut comes before the capacity test: with limit 100 and capacity 121, a record of 150
    // bytes is shortened to 100 and passes.
    const int32_t length = record->length < lengthLimit ? record->length : lengthLimit;
    if (length > capacity) reportInternalError("modules/vhexpodo", 2);
    // A memmove, so the record's data may already lie in the buffer. From here on the record
    // points into the buffer, which must live as long as the record is used.
    std::memmove(buffer, record->data, static_cast<size_t>(length));
    record->data = buffer;
    record->length = length;
    OccurrenceContext context;
    const double number = record->counters[0] + record->counters[1] + record->counters[2];
    vh_occurrence_context_init(&context, occurrences, static_cast<int64_t>(number));
    OccurrenceCursor cursor{occurrences->fields, occurrences->fields + occurrences->fieldCount};
    const OccurrenceSeparator* separator = occurrences->separator;
    const int32_t modeFlag = vh_alt_zoned_mode() ? 0 : 1;
    int32_t start = 0;
    int32_t consumed = 0;
    int32_t position = 0;
    answer = vhoccicp(modeFlag, separator, &cursor, record, &context, capacity, &start,
                      &consumed, &position, separator != nullptr ? INT32_MAX
                                                                  : occurrences->expandedLength);
    // A delimited walk leaves a separator behind the record's last field.
    out = separator != nullptr ? position - separator->length : position;
  } else if (vh_alt_zoned_mode()) {
    answer = 1;
  } else if (record->length >= fixedLength) {
    // A cut changes the length alone; the data stays where it is and the buffer is not touched.
    out = fixedLength;
    answer = 1;
  }
  *lengthOut = out;
  record->length = out;
  return answer;
}
