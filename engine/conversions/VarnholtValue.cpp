// An engine field as a code-base value; see VarnholtValue.h.
#include "engine/conversions/VarnholtValue.h"

#include "common/ValueHandling/ValueFormat.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/conversions/ValueFormatCreatorOfVarnholt.h"

VarnholtValue::VarnholtValue(const FieldProcessingInfo* field)
    : field_(field->valueDescriptor),
      format_(createValueFormatForDataType(static_cast<int32_t>(field->dataType), field->encoding,
                                           field->length,
                                           field->fixedLength != 0 || field->mayBeShort == 0)) {}

VarnholtValue::VarnholtValue(const VarnholtValue& other)
    : Cloneable(other), ValueDescriptor(other),
      field_(other.field_ != nullptr && other.field_->cloneProc != nullptr
                 ? other.field_->cloneProc(other.field_)
                 : other.field_),
      format_(other.format_ != nullptr ? static_cast<ValueFormat*>(other.format_->clone())
                                       : nullptr) {}

VarnholtValue::~VarnholtValue() { delete format_; }

int VarnholtValue::extractValue(const unsigned char* record, uint32_t recordLength,
                                const ProcessedRecordInformation*, ValueSlice&,
                                ValueSlice& value, ValueExtractionInformation& extraction) const {
  const ComparedRecord compared{record, static_cast<int32_t>(recordLength), 0};
  const unsigned char* data = nullptr;
  int32_t length = 0;
  int32_t nullState = 0;
  vhrvfld(field_, &compared, &data, &length, &nullState);
  value = ValueSlice{const_cast<unsigned char*>(data), static_cast<uint32_t>(length > 0 ? length : 0)};
  extraction.rawStart = data;
  extraction.rawLength = value.length;
  return data == nullptr ? kMissing : kFound;
}
