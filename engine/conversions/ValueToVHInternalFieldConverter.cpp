// Code-base values as engine field records; see ValueToVHInternalFieldConverter.h.
#include "engine/conversions/ValueToVHInternalFieldConverter.h"

#include "engine/fields/vhrvecfl.h"

#include <algorithm>
#include <cstring>

#include "common/FieldHandling/ValueDescriptor.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/ValueFormat.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/fields/FieldContext.h"
#include "engine/fields/vhrvecfl.h"
#include "engine/conversions/ValueFormatTranslatorOfVarnholt.h"
#include "engine/definitions/vhfldesc.h"

namespace {

// The descriptor moved into the invocation's general area, where engine records keep theirs.
void* engineCopy(FieldEncodingDescriptor* descriptor) {
  // A format without a descriptor stays without one, and no block is taken for it.
  if (descriptor == nullptr) return nullptr;
  void* block = vhgtmef(sizeof *descriptor);
  // The copy is bytewise, so any pointer inside the descriptor would be shared with the original,
  // which is deleted next.
  std::memcpy(block, descriptor, sizeof *descriptor);
  // The argument is used up here. Callers pass the result of takeDescriptor(), so that no
  // ValueInfo deletes it a second time.
  delete descriptor;
  return block;
}

}  // namespace

ValueInfo::~ValueInfo() { delete descriptor_; }

FieldEncodingDescriptor* ValueInfo::takeDescriptor() {
  FieldEncodingDescriptor* taken = descriptor_;
  // Without this the destructor would free what the caller now owns. A second call returns null.
  descriptor_ = nullptr;
  return taken;
}

void ValueInfo::describeValue(const ValueDescriptor& value) {
  // Lets one ValueInfo be described repeatedly without leaking, and leaves null when the value has
  // no format.
  delete descriptor_;
  descriptor_ = nullptr;
  const ValueFormat* format = value.getValueFormat();
  int32_t fixed = 0;
  if (format != nullptr) {
    // The flag comes from the format itself; the translator's fixed length lands in a local that
    // is not read.
    fixedLength_ = format->isFixedLength() ? 1 : 0;
    translateValueFormatToDataType(*format, &dataType_, &descriptor_, &length_, &fixed);
  } else {
    fixedLength_ = 0;
    dataType_ = 12;
    length_ = 0;
  }
  // Without record lengths nothing shows that the value is present in full. Only
  // describeValueInRecord clears this, so a converter without a context never yields a direct
  // field.
  mayBeShort_ = 1;
  uint32_t offset = 0;
  int32_t bitOffset = 0;
  positional_ = value.getFixedPosition(offset, bitOffset) ? 1 : 0;
  offset_ = static_cast<int32_t>(offset);
  // Bit positions count from 1, so bit offset 0 becomes 1, and 0 marks a type that is not a bit
  // type.
  bitPosition_ = vhdtclas(dataType_) == kTypeClassBit ? bitOffset + 1 : 0;
}

void ValueInfo::describeValueInRecord(const ValueDescriptor& value, int32_t recordMaximum,
                                      int32_t recordMinimum) {
  describeValue(value);
  if (positional_ == 0) return;
  int32_t bytes;
  if (vhdtclas(dataType_) == kTypeClassBit) {
    // Length is in bits here, and the sum rounds up to whole bytes. Three bits from position 7
    // give (3 + 7 + 6) / 8 = 2, since they run into the next byte.
    bytes = (length_ + bitPosition_ + 6) / 8;
  } else {
    // A value of varying length ends with the longest record at the latest.
    if (fixedLength_ == 0) length_ = std::min(length_, std::max(recordMaximum - offset_, 0));
    // With a longest record of 80 and offset 70, a varying length of 32 has been cut to 10; an
    // offset beyond the longest record gives 0.
    bytes = length_;
  }
  // Offset 10 with 4 bytes needs a shortest record of at least 14; at 13 the value may still be
  // short.
  if (offset_ + bytes <= recordMinimum) mayBeShort_ = 0;
}

ValueToVHInternalFieldConverter::ValueToVHInternalFieldConverter(const ValueDescriptor* value)
    : value_(value) {}

ValueToVHInternalFieldConverter::ValueToVHInternalFieldConverter(
    const ValueDescriptor* value, const unsigned char* defaultValue, int32_t defaultLength,
    const FieldContext* context)
    : value_(value), defaultValue_(defaultValue), defaultLength_(defaultLength),
      context_(context) {}

ValueToVHInternalFieldConverter::ValueToVHInternalFieldConverter(const ValueDescriptor* value,
                                                                 FieldDefinition* field,
                                                                 const FieldContext* context)
    : value_(value), field_(field), context_(context) {}

void ValueToVHInternalFieldConverter::describeValue(ValueInfo& info) const {
  if (context_ != nullptr) {
    info.describeValueInRecord(*value_, context_->recordMaximum, context_->recordMinimum);
  } else {
    info.describeValue(*value_);
  }
}

bool ValueToVHInternalFieldConverter::isDirectField() const {
  ValueInfo info;
  describeValue(info);
  // createInternalField tests the negation of these same three conditions, so a change here must
  // be made there too.
  return info.getPositional() != 0 && info.getFixedLength() != 0 && info.getMayBeShort() == 0;
}

ProcessingDescriptor* ValueToVHInternalFieldConverter::createInternalField() const {
  // A field definition's null indication needs the field services of the layouts, which are
  // not built yet.
  if (field_ != nullptr) vh_raise_not_built("not built: values of record layout fields");
  ValueInfo info;
  describeValue(info);
  if (info.getPositional() == 0 || info.getFixedLength() == 0 || info.getMayBeShort() != 0) {
    // Read through the value's own extraction, once per record through the result cache.
    ProcessingDescriptor* record = valuerecord_from_function_value(value_);
    // Only this path needs the default: a field read in place lies inside even the shortest
    // record.
    if (defaultValue_ != nullptr && defaultLength_ > 0) {
      valuerecord_set_default(record, defaultValue_, defaultLength_);
    }
    return record;
  }
  // Taking the descriptor out of info leaves its destructor nothing to free.
  return vh_new_field_descriptor(info.getOffset(), info.getBitPosition(), info.getLength(), 1,
                                 ' ', info.getDataType(), engineCopy(info.takeDescriptor()), 0);
}

FieldProcessingInfo* ValueToVHInternalFieldConverter::createFieldProcessingInfo() const {
  if (field_ != nullptr) vh_raise_not_built("not built: values of record layout fields");
  ValueInfo info;
  describeValue(info);
  // Position is not tested, but a value without a fixed place keeps its may-be-short flag and so
  // is checked anyway.
  const bool needsChecking = !(info.getFixedLength() != 0 && info.getMayBeShort() == 0);
  // This call describes the value again in a ValueInfo of its own, so the inner record and the
  // processing record never share a descriptor block.
  ProcessingDescriptor* internal = createInternalField();
  FieldProcessingInfo* made = vh_new_field_processing_info(
      static_cast<uint32_t>(info.getDataType()), static_cast<uint32_t>(info.getLength()), 0,
      needsChecking ? 1 : 0, nullptr, internal, nullptr,
      static_cast<FieldEncodingDescriptor*>(engineCopy(info.takeDescriptor())), nullptr, nullptr);
  // This is the 0/1 flag, not a byte count; VarnholtValue tests it for nonzero when it chooses a
  // fixed-length format.
  made->fixedLength = info.getFixedLength();
  return made;
}
