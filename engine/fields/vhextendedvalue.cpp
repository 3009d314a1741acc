// Extended records; see vhextendedvalue.h.
#include "engine/fields/vhextendedvalue.h"

#include <cstring>
#include <memory>

#include "common/FieldHandling/ExtendedSetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/UpdatableFieldSet.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/ValueHandling/ValueFormat.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/ValueFormatCreatorOfVarnholt.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/fields/CorvanelValueId.h"
#include "engine/fields/NullIndication.h"

namespace {

// Passed with every internal error raised here. The number beside it tells the cases apart: 1 for
// a descriptor of another kind, 2 for a missing base descriptor, 421 for a summary list beside the
// output-summary word.
constexpr const char* kModule = "vhExtendedValue";

// No constructor runs for T, so it must be a type for which all-zero bytes are a usable starting
// state.
template <class T>
T* zeroed(int32_t count) {
  // A set of 0 values therefore has null converter, status and value-record arrays, which the
  // loops up to count never touch.
  if (count <= 0) return nullptr;
  auto* made = static_cast<T*>(vhgtmef(static_cast<int64_t>(sizeof(T)) * count));
  std::memset(static_cast<void*>(made), 0, sizeof(T) * static_cast<size_t>(count));
  return made;
}

// The engine passes descriptors around as the base type; each function here that needs the
// extended interface comes through this checked cast, so a plain descriptor ends in an internal
// error instead of a bad call.
ExtendedSetOfValuesRecordDescriptor* extendedOf(RecordDescriptor* descriptor) {
  auto* extended = dynamic_cast<ExtendedSetOfValuesRecordDescriptor*>(descriptor);
  if (extended == nullptr) reportInternalError(kModule, 1);
  return extended;
}

}  // namespace

RecordDescriptor* vhextendedvalue_new_descriptor(RecordDescriptor* base) {
  if (base == nullptr) reportInternalError(kModule, 2);
  RecordDescriptor* made = newExtendedSetOfValuesRecordDescriptor(base);
  if (ObjectCollector* collector = objectcollector_current()) collector->add(made);
  return made;
}

ExtendedValueSet* vhextendedvalue_new_set(RecordDescriptor* descriptor, int32_t count) {
  auto* set = zeroed<ExtendedValueSet>(1);
  set->descriptor = descriptor;
  set->count = count;
  // The array is made with new because it holds a vector and needs its constructor and destructor.
  // That is why it goes to the collector, while the plain tables below come zeroed from the
  // invocation's memory.
  set->locations = new MemoryLocationArray(count);
  if (ObjectCollector* collector = objectcollector_current()) collector->add(set->locations);
  set->converters = zeroed<ValueFormatConverter*>(count);
  set->statuses = zeroed<uint32_t>(count);
  set->valueRecords = zeroed<ProcessingDescriptor*>(count);
  set->buildValues = zeroed<NewFieldValue>(count);
  return set;
}

void vhextendedvalue_set_buffer(ExtendedValueSet* set, int32_t length) {
  // A length of 0 or less leaves the buffer null, while bufferLength still takes the number as
  // passed.
  set->recordBuffer = zeroed<unsigned char>(length);
  set->bufferLength = length;
}

void vhextendedvalue_for_each_value(ExtendedValueSet* set,
                                    void (*action)(ProcessingDescriptor* value, int32_t index,
                                                   void* context),
                                    void* context) {
  for (int32_t i = 0; i < set->count; ++i) {
    // Indexes are slot numbers, not a running count: with a record only in slots 0 and 2, the
    // action sees 0 and then 2.
    if (set->valueRecords[i] != nullptr) action(set->valueRecords[i], i, context);
  }
}

void vhextendedvalue_locate_values(ExtendedValueSet* set, RecordInstance* record,
                                   ValueEvaluationState* state) {
  for (int32_t i = 0; i < set->count; ++i) {
    ProcessingDescriptor* value = set->valueRecords[i];
    // A slot without a value record keeps the location it has, so a pointer set by other code,
    // such as the subcube identifier's, survives from record to record.
    if (value == nullptr) continue;
    // The results are set up anew on each pass so that nothing left by the previous value can
    // reach this one.
    const unsigned char* data = nullptr;
    int32_t bitOffset = 0;
    int32_t length = 0;
    ValueResultFormat format = vh_empty_result_format();
    int32_t valueState = kValueValid;
    vhrvfld(value, record, state, &data, &bitOffset, &length, &format, &valueState);
    // A value that starts inside a byte takes the bytes its bits lie in.
    if (bitOffset > 0) length = (length + 7) / 8;
    MemoryLocationArray::Location& location = set->locations->at(i);
    location.data = data;
    // A null value is marked by length 0 alone; data keeps whatever the evaluation left there, so
    // readers must go by the length and not by the pointer.
    location.length = valueState == kValueNull || length < 0 ? 0 : length;
  }
}

uint32_t vhextendedvalue_build_record(ExtendedValueSet* set, const unsigned char* input,
                                      int32_t length, unsigned char* output, int32_t room,
                                      int32_t* needed) {
  // This table is shared by all builds of the set, so two builds over the same set must not
  // overlap. It is refilled from the locations on each call, which means the values have to be
  // located first.
  NewFieldValue* values = set->buildValues;
  for (int32_t i = 0; i < set->count; ++i) {
    const MemoryLocationArray::Location& location = set->locations->at(i);
    values[i] = NewFieldValue{location.data,
                              static_cast<uint32_t>(location.length > 0 ? location.length : 0),
                              true};
  }
  // The area starts at position 0, and the build advances the position as it writes, so on success
  // it is the length of the finished record.
  RecordOutputArea area{output, static_cast<uint64_t>(room > 0 ? room : 0), 0};
  const uint32_t flags = extendedOf(set->descriptor)
                             ->buildRecord(input, static_cast<uint32_t>(length), values,
                                           set->converters, set->statuses, area);
  // The length limit is tested first, so it wins when both flags are set. Callers should go by the
  // flags and not by *needed alone: a record of exactly 65535 bytes that fits also gives 65535,
  // the same number as kExtendedRoomTooSmall.
  if ((flags & UpdatableFieldSet::kLengthLimitPassed) != 0) {
    *needed = kExtendedRecordTooLong;
  } else if ((flags & UpdatableFieldSet::kRecordDidNotFit) != 0) {
    *needed = kExtendedRoomTooSmall;
  } else {
    *needed = static_cast<int32_t>(area.position);
  }
  return flags;
}

ValueDescriptor* vhextendedvalue_base_record_value(RecordDescriptor* descriptor) {
  const CorvanelBaseRecordId id;
  // The id has to be set before the lookup on the next line, which finds the base record by that
  // same id.
  extendedOf(descriptor)->setBaseRecordValueId(id);
  return descriptor->getFieldValue(id);
}

bool vhextendedvalue_extract(const unsigned char** value, int32_t* valueLength,
                             const ValueDescriptor* descriptor,
                             const ProcessedRecordInformation* information,
                             const unsigned char* record, int32_t length) {
  // The work slice is empty, so a value can only be handed out as a pointer to bytes that already
  // exist. The result is then usable only as long as those bytes are.
  ValueSlice work{nullptr, 0};
  ValueSlice out{nullptr, 0};
  ValueExtractionInformation how{};
  if (descriptor->extractValue(record, static_cast<uint32_t>(length), information, work, out,
                               how) != ValueDescriptor::kFound) {
    *value = nullptr;
    *valueLength = 0;
    return false;
  }
  *value = out.data;
  *valueLength = static_cast<int32_t>(out.length);
  return true;
}

const ValueId* vhextendedvalue_custom_value(int32_t number) {
  auto* id = new CorvanelCustomValueId(number);
  if (ObjectCollector* collector = objectcollector_current()) collector->add(id);
  return id;
}

const ValueId* vhextendedvalue_subcube_value(const ValueId** slot) {
  constexpr int32_t kSubcubeIdentifier = 1;
  // Later calls with the same slot return the same object, so the reference can be kept and
  // compared by address. The number must stay equal to kExtendedSubcubeId, under which
  // vhextendedvalue_build_set adds the value.
  if (*slot == nullptr) *slot = vhextendedvalue_custom_value(kSubcubeIdentifier);
  return *slot;
}

// The present leading values and the 2-byte values are packed without gaps. For leading lengths
// {8, 0, 20} and a shortCount of 2 the lengths become 8, 20, 2, 2: valueCount is 4, the third
// leading value sits in slot 1, the 2-byte values in slots 2 and 3, and the base record in slot 4
// of a set of 5.
ExtendedPathKeys* vhextendedvalue_build_path_keys(RecordDescriptor* base,
                                                  const int32_t leadingLengths[3],
                                                  int32_t shortCount) {
  constexpr int32_t kCharacter = 0;
  auto* keys = zeroed<ExtendedPathKeys>(1);
  std::vector<int32_t> lengths;
  for (int i = 0; i < 3; ++i) {
    keys->leadingLengths[i] = leadingLengths[i];
    if (leadingLengths[i] > 0) lengths.push_back(leadingLengths[i]);
  }
  // A negative count is stored as 0, so the set and get functions can loop on the stored value
  // without checking it again.
  keys->shortCount = shortCount > 0 ? shortCount : 0;
  for (int32_t i = 0; i < keys->shortCount; ++i) lengths.push_back(2);
  const auto n = static_cast<int32_t>(lengths.size());
  keys->valueCount = n;
  RecordDescriptor* descriptor = vhextendedvalue_new_descriptor(base);
  ExtendedSetOfValuesRecordDescriptor* extended = extendedOf(descriptor);
  keys->set = vhextendedvalue_new_set(descriptor, n + 1);
  for (int32_t j = 0; j < n; ++j) {
    const int32_t length = lengths[static_cast<size_t>(j)];
    // The descriptor keeps a copy of the format.
    const std::unique_ptr<ValueFormat> format(
        createValueFormatForDataType(kCharacter, nullptr, static_cast<uint32_t>(length), true));
    // The custom number equals the slot number. These numbers hold only within this descriptor: 1
    // is the second key here, but the subcube identifier in a descriptor filled by
    // vhextendedvalue_build_set.
    extended->addValue(CorvanelCustomValueId(j), format.get());
    keys->set->locations->at(j).length = length;
  }
  keys->values = zeroed<const ValueDescriptor*>(n + 1);
  for (int32_t j = 0; j < n; ++j)
    keys->values[j] = descriptor->getFieldValue(CorvanelCustomValueId(j));
  // The base record's descriptor goes behind the keys, at the index of its location, so
  // vhextendedvalue_get_path_keys can use valueCount for both.
  keys->values[n] = vhextendedvalue_base_record_value(descriptor);
  // Made once, after the last value and the base record's id are in place, and reused for each key
  // record that is read.
  keys->information = descriptor->newProcessedRecordInformation();
  if (ObjectCollector* collector = objectcollector_current()) collector->add(keys->information);
  return keys;
}

uint32_t vhextendedvalue_set_path_keys(ExtendedPathKeys* keys,
                                       const unsigned char* const leading[3],
                                       const uint16_t* shorts, unsigned char* output,
                                       int32_t room, int32_t* needed) {
  // j moves on only for values that are present, which repeats the packing of
  // vhextendedvalue_build_path_keys. The get function has to walk the slots in the same way.
  int32_t j = 0;
  for (int i = 0; i < 3; ++i) {
    if (keys->leadingLengths[i] <= 0) continue;
    // The length is written again with the pointer because vhextendedvalue_get_path_keys
    // overwrites both when it reads a record.
    keys->set->locations->at(j++) = {leading[i], keys->leadingLengths[i]};
  }
  for (int32_t i = 0; i < keys->shortCount; ++i) {
    // The location points straight at the caller's array, so shorts must stay valid until the
    // build below is done. The two bytes go in as they lie in memory, in the machine's own byte
    // order, and are read back the same way.
    keys->set->locations->at(j++) = {reinterpret_cast<const unsigned char*>(&shorts[i]), 2};
  }
  // Gives the build a real address for a base record of length 0.
  static const unsigned char kNoBase = 0;
  return vhextendedvalue_build_record(keys->set, &kNoBase, 0, output, room, needed);
}

bool vhextendedvalue_get_path_keys(ExtendedPathKeys* keys, const unsigned char* record,
                                   int32_t length, const unsigned char* leading[3],
                                   uint16_t* shorts, const unsigned char** base,
                                   int32_t* baseLength) {
  // Must come before the extractions, which all use this information to find their values in the
  // record.
  keys->information->processRecord(record, static_cast<uint32_t>(length > 0 ? length : 0));
  for (int32_t j = 0; j < keys->valueCount; ++j) {
    MemoryLocationArray::Location& location = keys->set->locations->at(j);
    // On failure the caller's outputs are left unwritten, but the locations of the keys already
    // read now point into this record.
    if (!vhextendedvalue_extract(&location.data, &location.length, keys->values[j],
                                 keys->information, record, length)) {
      return false;
    }
  }
  // An empty base record (the keys' own records have one) is not found as a value.
  MemoryLocationArray::Location& last = keys->set->locations->at(keys->valueCount);
  if (!vhextendedvalue_extract(&last.data, &last.length, keys->values[keys->valueCount],
                               keys->information, record, length)) {
    last = {nullptr, 0};
  }
  int32_t j = 0;
  for (int i = 0; i < 3; ++i) {
    // The pointers lead into the key record itself, so the caller must keep the record as long as
    // it uses them. Only the 2-byte values are copied out.
    leading[i] = keys->leadingLengths[i] > 0 ? keys->set->locations->at(j++).data : nullptr;
  }
  for (int32_t i = 0; i < keys->shortCount; ++i, ++j) {
    // Copied bytewise because a value in a record may lie at an odd address, where reading it as a
    // uint16_t would not be allowed.
    std::memcpy(&shorts[i], keys->set->locations->at(j).data, 2);
  }
  *base = keys->set->locations->at(keys->valueCount).data;
  *baseLength = keys->set->locations->at(keys->valueCount).length;
  return true;
}

namespace {

// The value is used in two ways: as the kind of a record-layout field and, in
// vhextendedvalue_entry_counts, as the list kind whose entries need their own flag. The second use
// has to stay equal to kExtendedPeriodListKind.
constexpr int32_t kExtendedLayoutField = 2;

// The counting functions and ExtendedSetBuilder::addField both rely on this answer. If they
// disagreed, the builder would fill more or fewer slots than the set was made with.
int32_t slotsOf(const FieldDefinition* field) {
  ExternalNullIndication indication{};
  return externalnullindication_exists(field, &indication) ? 2 : 1;
}

bool layoutField(const FieldDefinition* field) {
  return field != nullptr && field->kind == kExtendedLayoutField;
}

}  // namespace

// For a field with a null indicator, a skipped field and a plain field the answer is 2 + 0 + 1 =
// 3. A missing field further down the list is passed over; only in the first entry does it make
// the whole list count as 0.
int32_t vhextendedvalue_count_fields(const ExtendedValueItem* list) {
  if (list == nullptr || list->field == nullptr) return 0;
  int32_t slots = 0;
  for (const ExtendedValueItem* e = list; e != nullptr; e = e->next) {
    if (e->skipped == 0 && e->field != nullptr) slots += slotsOf(e->field);
  }
  return slots;
}

bool vhextendedvalue_entry_counts(const ExtendedValueItem* entry, int32_t listKind) {
  if (entry->field == nullptr || layoutField(entry->field)) return false;
  // Lists of other kinds ignore the flag. The skipped word plays no part in grouped lists of
  // either kind.
  return listKind != kExtendedLayoutField || entry->flag != 0;
}

int32_t vhextendedvalue_count_grouped(const ExtendedValueItem* list, int32_t listKind) {
  int32_t slots = 0;
  for (const ExtendedValueItem* e = list; e != nullptr; e = e->next) {
    if (vhextendedvalue_entry_counts(e, listKind)) slots += slotsOf(e->field);
  }
  return slots;
}

int32_t vhextendedvalue_count_header_fields(const ExtendedValueItem* list) {
  int32_t slots = 0;
  for (const ExtendedValueItem* e = list; e != nullptr; e = e->next) {
    // Neither the skipped word nor the entry's flag is looked at here.
    if (e->field != nullptr && !layoutField(e->field)) slots += slotsOf(e->field);
  }
  return slots;
}

bool vhextendedvalue_has_header_fields(const ExtendedValueItem* list) {
  return vhextendedvalue_count_header_fields(list) > 0;
}

namespace {

constexpr int32_t kExtendedSubcubeId = 1;
constexpr int32_t kExtendedSubcubeType = 8;  // signed integer
constexpr int32_t kExtendedSubcubeLength = 2;
constexpr int32_t kExtendedCharacterType = 0;

// The same test as in vhextendedvalue_count_fields; the two must change together, since one sizes
// the set and the other fills it.
bool summaryItemTakesPart(const ExtendedValueItem* entry) {
  return entry->skipped == 0 && entry->field != nullptr;
}

// Gives the same answer as a vhextendedvalue_count_grouped above 0, because an entry that counts
// takes at least one slot, but stops at the first such entry.
bool anyGroupedItemTakesPart(const ExtendedValueItem* list, int32_t listKind) {
  for (const ExtendedValueItem* e = list; e != nullptr; e = e->next) {
    if (vhextendedvalue_entry_counts(e, listKind)) return true;
  }
  return false;
}

// A summary list whose first entry has no field is a summary without fields: none of its items
// takes part (vhextendedvalue_count_fields).
bool summaryListHasFields(const ExtendedValueItem* list) {
  return list != nullptr && list->field != nullptr;
}

// Adds one value to the extended descriptor under id with a format of the type and length (a
// length of 0 becomes 1).
void addExtendedValue(ExtendedSetOfValuesRecordDescriptor* extended, const ValueId& id,
                      int32_t dataType, const void* formatSettings, int32_t length) {
  const std::unique_ptr<ValueFormat> format(createValueFormatForDataType(
      dataType, formatSettings, static_cast<uint32_t>(length > 0 ? length : 1), true));
  // The format is destroyed on return, which works because the descriptor keeps its own copy.
  extended->addValue(id, format.get());
}

// Adds values to the descriptor and fills the set's slots in step: next is the slot of the value
// added last plus one. vhextendedvalue_build_record hands over the locations by slot, so each
// added value must advance next exactly once.
struct ExtendedSetBuilder {
  ExtendedSetOfValuesRecordDescriptor* extended;
  ExtendedValueSet* set;
  ExtendedFieldLookup lookup;
  void* context;
  int32_t next;

  bool addField(FieldDefinition* field) {
    ExtendedFieldValues values{};
    if (!lookup(field, &values, context) || values.id == nullptr) return false;
    if (slotsOf(field) == 2) {
      // Both ids are checked before anything of this field is added, so a refused field leaves no
      // indicator without its value.
      if (values.indicatorId == nullptr) return false;
      addExtendedValue(extended, *values.indicatorId, kExtendedCharacterType, nullptr, 1);
      set->valueRecords[next++] = values.indicator;
    }
    addExtendedValue(extended, *values.id, values.dataType, values.formatSettings,
                     values.length);
    set->valueRecords[next++] = values.value;
    // Lets a lookup by the base field's id find this value too.
    if (values.baseId != nullptr) extended->addValueIdAlias(*values.baseId, *values.id);
    return true;
  }
};

}  // namespace

// The conditions are gathered without an early return, so the check for a summary list beside the
// output-summary word is made even when the subcube request or the caller's flag has already
// decided the answer.
bool vhextendedvalue_is_needed(const ExtendedValueRequest* request, int32_t callerFlag) {
  bool needed = request->subcubeRequested != 0;
  if (request->summaryItems != nullptr) {
    if (vhextendedvalue_count_fields(request->summaryItems) > 0) needed = true;
    // Aggregation items are looked at only when there is a summary list, though that list may
    // itself have no taking-part item.
    if (request->aggregationItems != nullptr &&
        anyGroupedItemTakesPart(request->aggregationItems, kExtendedAggregationListKind)) {
      needed = true;
    }
  }
  if (request->outputSummary != 0) {
    if (request->summaryItems != nullptr) reportInternalError(kModule, 421);
    if (anyGroupedItemTakesPart(request->periodItems, kExtendedPeriodListKind)) needed = true;
  }
  return needed || callerFlag != 0;
}

ExtendedValueSet* vhextendedvalue_build_set(RecordDescriptor* descriptor,
                                            const ExtendedValueRequest* request,
                                            int32_t recordNumber, ExtendedFieldLookup lookup,
                                            void* context) {
  const int32_t subcube = request->subcubeRequested != 0 ? 1 : 0;
  // Each term must match what is added below. With a record number, a subcube, one flagged period
  // field with an indicator and two plain summary fields, n is 1 + 1 + 2 + 2 + 0 = 6: the fields
  // take slots 0 to 3, the subcube slot 4 and the record number slot 5.
  const int32_t n = (recordNumber != 0 ? 1 : 0) + subcube +
                    vhextendedvalue_count_grouped(request->periodItems,
                                                  kExtendedPeriodListKind) +
                    vhextendedvalue_count_fields(request->summaryItems) +
                    vhextendedvalue_count_grouped(request->aggregationItems,
                                                  kExtendedAggregationListKind);
  // Left before anything is made, so the descriptor stays as it was.
  if (n == 0) return nullptr;
  ExtendedSetBuilder builder{extendedOf(descriptor), vhextendedvalue_new_set(descriptor, n), lookup,
                     context, 0};
  for (const ExtendedValueItem* e = request->periodItems; e != nullptr; e = e->next) {
    // The same test as in the count above, so that the slots filled match those reserved.
    if (!vhextendedvalue_entry_counts(e, kExtendedPeriodListKind)) continue;
    if (!builder.addField(e->field)) return nullptr;
  }
  const ExtendedValueItem* summaries =
      summaryListHasFields(request->summaryItems) ? request->summaryItems : nullptr;
  for (const ExtendedValueItem* e = summaries; e != nullptr; e = e->next) {
    if (!summaryItemTakesPart(e)) continue;
    if (!builder.addField(e->field)) return nullptr;
  }
  for (const ExtendedValueItem* e = request->aggregationItems; e != nullptr; e = e->next) {
    if (!vhextendedvalue_entry_counts(e, kExtendedAggregationListKind)) continue;
    if (!builder.addField(e->field)) return nullptr;
  }
  if (subcube != 0) {
    // Located at a constant 0 until the aggregation points it at the record's subcube number.
    static const unsigned char kNoSubcube[kExtendedSubcubeLength] = {0, 0};
    addExtendedValue(builder.extended, CorvanelCustomValueId(kExtendedSubcubeId),
                     kExtendedSubcubeType, nullptr, kExtendedSubcubeLength);
    // The slot gets a location but no value record, so vhextendedvalue_locate_values passes over
    // it and does not undo the position set by the aggregation.
    builder.set->locations->at(builder.next++) = {kNoSubcube, kExtendedSubcubeLength};
  }
  // The record-number value's slot, last, is filled by the record-processing set-up.
  return builder.set;
}

int32_t vhextendedvalue_subcube_position(RecordDescriptor* descriptor) {
  if (descriptor == nullptr) return -1;
  const ValueDescriptor* value =
      descriptor->getFieldValue(CorvanelCustomValueId(kExtendedSubcubeId));
  if (value == nullptr) return -1;
  uint32_t byteOffset = 0;
  int32_t bitOffset = 0;
  // A value whose place depends on the record's contents gives -1. The bit offset is needed for
  // the call but is not handed on.
  if (!value->getFixedPosition(byteOffset, bitOffset)) return -1;
  return static_cast<int32_t>(byteOffset);
}
