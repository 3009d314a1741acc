// Record-update services; see vhupdatefieldset.h.
#include "engine/fields/vhupdatefieldset.h"

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/UpdatableFieldSet.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/ValueHandling/ConversionExceptionHandler.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "engine/fields/FieldInitialization.h"

namespace {

// Both fine statuses, 0 and 257, end as this one number, so a caller that sees 42 cannot tell an
// exact conversion from one that dropped digits.
constexpr int kSuccess = 42;

// A status that needs no handling: an exact conversion, or one that only dropped digits.
bool statusIsFine(ConversionStatus status) {
  return status == ConversionOk || status == ConversionInexact;
}

// Null passes straight through, so a clone whose dynamic_cast fails comes back as null and is
// never added to the collector.
UpdatableFieldSet* registered(UpdatableFieldSet* set) {
  if (set == nullptr) return nullptr;
  if (ObjectCollector* collector = objectcollector_current()) collector->add(set);
  return set;
}

}  // namespace

UpdatableFieldSet* vhupdatefieldset_new(RecordDescriptor* descriptor) {
  if (descriptor == nullptr) reportInternalError("vhupdatefieldset", 1);
  return registered(descriptor->newUpdatableFieldSet());
}

UpdatableFieldSet* vhupdatefieldset_clone(const UpdatableFieldSet* set) {
  if (set == nullptr) reportInternalError("vhupdatefieldset", 2);
  return registered(dynamic_cast<UpdatableFieldSet*>(set->clone()));
}

void vhupdatefieldset_add_field(UpdatableFieldSet* set, FieldDefinition* field,
                                const RecordDescriptorContext* context) {
  // The id is only needed for the duration of addField; it is deleted right after, so the set must
  // hold its own copy.
  ValueId* id = fieldinit_value_id(field, context);
  set->addField(*id);
  delete id;
}

uint32_t vhupdatefieldset_update_record(const ProcessedRecordInformation* information,
                                        UpdatableFieldSet* set, const unsigned char* record,
                                        int32_t recordLength, NewFieldValue* values,
                                        const UpdateValueItem* items,
                                        ValueFormatConverter* const* converters,
                                        ConversionExceptionHandler* const* handlers,
                                        uint32_t* statuses, int32_t count, unsigned char* output,
                                        int32_t* length) {
  // Each status is zeroed first because the loop after the update reads all count entries: one
  // that updateRecord leaves untouched then counts as a success. A negative item length becomes 0
  // instead of wrapping to a huge unsigned value.
  for (int32_t i = 0; i < count; ++i) {
    values[i].bytes = items[i].bytes;
    values[i].length = items[i].length > 0 ? static_cast<uint32_t>(items[i].length) : 0;
    values[i].present = items[i].flag == 1;
    statuses[i] = 0;
  }
  // On entry *length is the room in output, with a negative value taken as no room; the position
  // starts at 0 and is what *length receives at the end.
  RecordOutputArea area{output, static_cast<uint64_t>(*length > 0 ? *length : 0), 0};
  uint32_t flags = set->updateRecord(record, static_cast<uint32_t>(recordLength), information,
                                     values, converters, statuses, area);
  // Turns raw converter statuses into the caller's codes, whatever flags updateRecord gave. For
  // example, statuses 0, 257 and 5 become 42, 42 and the third handler's answer; if updateRecord
  // answered 1, the result is 1 | 4 = 5.
  for (int32_t i = 0; i < count; ++i) {
    const auto status = static_cast<ConversionStatus>(statuses[i]);
    if (statusIsFine(status)) {
      statuses[i] = kSuccess;
      continue;
    }
    // The handler sees the failed status; the record it failed in is the old one.
    ConversionExceptionHandler* handler = handlers != nullptr ? handlers[i] : nullptr;
    // A handler is required only for an entry whose conversion failed, so handlers, or single
    // entries of it, may be null as long as those conversions succeed.
    if (handler == nullptr) reportInternalError("vhupdatefieldset", 3);
    statuses[i] = static_cast<uint32_t>(handler->handle(&status));
    // Set even when the handler answers 42, so the flag tells that a handler was called, not that
    // the value was lost.
    flags |= UpdatableFieldSet::kConversionProblem;
  }
  *length = static_cast<int32_t>(area.position);
  return flags;
}

int vhconvert_with_handler(ValueFormatConverter* converter, ConversionExceptionHandler* handler,
                           const void* source, uint32_t sourceLength, void* target,
                           uint32_t* targetLength) {
  // The room is read from *targetLength and the written length comes back through the same
  // variable, so a caller that reuses it must set it again before the next conversion.
  const ConversionStatus status = converter->convert(source, sourceLength, target, *targetLength);
  // The handler is touched only past this point, and without a null test: it must be given
  // whenever the conversion can fail.
  if (statusIsFine(status)) return kSuccess;
  return handler->handle(&status);
}
