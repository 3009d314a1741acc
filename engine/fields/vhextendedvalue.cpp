// Extended records; see vhextendedvalue.h.
#include "engine/fields/vhextendedvalue.h"

#include <cstring>

#include "common/FieldHandling/ExtendedSetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/UpdatableFieldSet.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/fields/CorvanelValueId.h"

namespace {

constexpr const char* kModule = "vhExtendedValue";

template <class T>
T* zeroed(int32_t count) {
  if (count <= 0) return nullptr;
  auto* made = static_cast<T*>(vhgtmef(static_cast<int64_t>(sizeof(T)) * count));
  std::memset(static_cast<void*>(made), 0, sizeof(T) * static_cast<size_t>(count));
  return made;
}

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
  set->locations = new MemoryLocationArray(count);
  if (ObjectCollector* collector = objectcollector_current()) collector->add(set->locations);
  set->converters = zeroed<ValueFormatConverter*>(count);
  set->statuses = zeroed<uint32_t>(count);
  set->valueRecords = zeroed<ProcessingDescriptor*>(count);
  return set;
}

void vhextendedvalue_set_buffer(ExtendedValueSet* set, int32_t length) {
  set->recordBuffer = zeroed<unsigned char>(length);
  set->bufferLength = length;
}

void vhextendedvalue_for_each_value(ExtendedValueSet* set,
                                    void (*action)(ProcessingDescriptor* value, int32_t index,
                                                   void* context),
                                    void* context) {
  for (int32_t i = 0; i < set->count; ++i) {
    if (set->valueRecords[i] != nullptr) action(set->valueRecords[i], i, context);
  }
}

void vhextendedvalue_locate_values(ExtendedValueSet* set, RecordInstance* record,
                                   ValueEvaluationState* state) {
  for (int32_t i = 0; i < set->count; ++i) {
    ProcessingDescriptor* value = set->valueRecords[i];
    if (value == nullptr) continue;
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
    location.length = valueState == kValueNull || length < 0 ? 0 : length;
  }
}

uint32_t vhextendedvalue_build_record(ExtendedValueSet* set, const unsigned char* input,
                                      int32_t length, unsigned char* output, int32_t room,
                                      int32_t* needed) {
  std::vector<NewFieldValue> values(static_cast<size_t>(set->count));
  for (int32_t i = 0; i < set->count; ++i) {
    const MemoryLocationArray::Location& location = set->locations->at(i);
    values[static_cast<size_t>(i)] = NewFieldValue{
        location.data, static_cast<uint32_t>(location.length > 0 ? location.length : 0), true};
  }
  RecordOutputArea area{output, static_cast<uint64_t>(room > 0 ? room : 0), 0};
  const uint32_t flags = extendedOf(set->descriptor)
                             ->buildRecord(input, static_cast<uint32_t>(length), values.data(),
                                           set->converters, set->statuses, area);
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
  extendedOf(descriptor)->setBaseRecordValueId(id);
  return descriptor->getFieldValue(id);
}

bool vhextendedvalue_extract(const unsigned char** value, int32_t* valueLength,
                             const ValueDescriptor* descriptor,
                             const ProcessedRecordInformation* information,
                             const unsigned char* record, int32_t length) {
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
