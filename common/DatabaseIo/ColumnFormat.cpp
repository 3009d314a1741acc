// Column formats: construction by the data type's attributes, the lazy value format and the DDL
// type text.
#include "common/DatabaseIo/ColumnFormat.h"

#include "common/DatabaseIo/DatabaseDataType.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {
const char kColumnFormatSource[] = "HalvornEngine/implementation/DatabaseIo/ColumnFormat";
}

ColumnFormat::ColumnFormat(DatabaseDataType* dataType, int32_t length, int32_t precision,
                           int32_t scale, int32_t characterSetForm, int32_t characterSetId,
                           bool characterLengthSemantics, int32_t characterLength)
    : characterSetForm_(characterSetForm),
      characterSetId_(characterSetId),
      characterLengthSemantics_(characterLengthSemantics),
      characterLength_(characterLength),
      dataType_(dataType) {
  if (dataType_ == nullptr) reportInternalError(kColumnFormatSource, 147);
  if (dataType_->hasLength()) setLength(length);
  if (dataType_->hasPrecision()) setPrecision(precision);
  if (dataType_->hasScale()) setScale(scale);
}

ColumnFormat::ColumnFormat(const ColumnFormat& other)
    : Cloneable(other),
      valueFormatComputed_(other.valueFormatComputed_),
      valueFormat_(other.valueFormat_ ? static_cast<ValueFormat*>(other.valueFormat_->clone())
                                      : nullptr),
      length_(other.length_),
      lengthSet_(other.lengthSet_),
      precision_(other.precision_),
      precisionSet_(other.precisionSet_),
      scale_(other.scale_),
      scaleSet_(other.scaleSet_),
      characterSetForm_(other.characterSetForm_),
      characterSetId_(other.characterSetId_),
      characterLengthSemantics_(other.characterLengthSemantics_),
      characterLength_(other.characterLength_),
      dataType_(static_cast<DatabaseDataType*>(other.dataType_->clone())) {}

ColumnFormat::~ColumnFormat() {
  delete dataType_;
  delete valueFormat_;
}

bool ColumnFormat::hasKnownCharacterSet() const { reportInternalError(kColumnFormatSource, 484); }

void ColumnFormat::computeValueFormat() {
  if (valueFormatComputed_) return;
  ValueFormat* format = createValueFormat();
  if (format != valueFormat_) {
    delete valueFormat_;
    valueFormat_ = format;
  }
  valueFormatComputed_ = true;
}

const ValueFormat* ColumnFormat::getValueFormat() {
  computeValueFormat();
  if (valueFormat_ == nullptr) {
    throwRuntimeExceptionWithStatus("m_formatPtr.get()!=NULL",
                                    "HalvornEngine/implementation/DatabaseIo/ColumnFormat.h",
                                    "\"ColumnFormat::getValueFormat\"");
  }
  return valueFormat_;
}

LOBObject* ColumnFormat::getLobInfo() { return getValueFormat()->getLobInfo(); }

std::string ColumnFormat::getColumnTypeText() const {
  std::string text = dataType_->getTypeName();
  // The length, or the precision with the scale: never both, which would run the two numbers
  // together. A type that takes a precision shows it; a length set on it otherwise shows.
  std::string values;
  // A precision of 0 or below is a type's open precision (an unconstrained NUMBER), never
  // one to declare.
  if (precisionSet_ && precision_ > 0 && (dataType_->hasPrecision() || !lengthSet_)) {
    values = std::to_string(precision_);
    if (scaleSet_) values += "," + std::to_string(scale_);
  } else if (lengthSet_ && (length_ != 0 || dataType_->hasLength())) {
    // A length of 0 on a type that takes none is its absent length (a proposed NUMBER).
    values = std::to_string(length_);
  }
  const std::string::size_type placeholder = text.find("()");
  if (placeholder == std::string::npos) {
    if (!values.empty()) text += "(" + values + ")";
    return text;
  }
  if (values.empty()) {
    text.erase(placeholder, 2);
  } else {
    text.insert(placeholder + 1, values);
  }
  return text;
}
