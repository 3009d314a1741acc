// SAP data types and the value formats of SAP columns.
#include "common/DatabaseIo/SAP/SapColumnFormat.h"

#include <memory>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {
// Sorts SAP type codes into the engine's value types and builds the value format for a column's
// data. SapDataType answers from the code alone whether a type has length, scale or precision;
// SapColumnFormat keeps the numbers and later turns them, with the text encoding, into one call on
// a ValueFormatCreator. The value type is the gate: a code that sap_value_type maps to 0 gets no
// format. A new type code therefore has to be added there and in the switch of createValueFormat
// together.
const char kSapColumnFormatSource[] = "HalvornEngine/implementation/DatabaseIo/SAP/SapColumnFormat";

// A plain cast would turn an unset length of -1 into 4294967295; negative lengths become 0
// instead.
uint32_t unsignedOf(int32_t value) { return value < 0 ? 0u : static_cast<uint32_t>(value); }
}  // namespace

int32_t sap_value_type(int32_t code) {
  switch (code) {
    case sap::kChar: case sap::kNumericText: case sap::kString: return 1;
    case sap::kPacked:
    case sap::kFloat:
    case sap::kInteger4:
    case sap::kInteger2:
    case sap::kInteger1:
      return 2;
    case sap::kDate: case sap::kTime: return 3;
    case sap::kBytes: case sap::kByteString: return 5;
    default: return 0;
  }
}

// An unset code arrives as -1 and matches no case. Floats and integers have no length because
// createValueFormat gives them fixed widths.
bool SapDataType::hasLength() const {
  switch (codeOrNone()) {
    case sap::kChar:
    case sap::kDate:
    case sap::kPacked:
    case sap::kTime:
    case sap::kBytes:
    case sap::kNumericText:
    case sap::kString: case sap::kByteString:
      return true;
    default: return false;
  }
}

bool SapDataType::hasScale() const { return codeOrNone() == sap::kPacked; }

bool SapDataType::hasPrecision() const {
  const int32_t code = codeOrNone();
  return code == sap::kPacked || code == sap::kFloat;
}

SapColumnFormat::SapColumnFormat(SapDataType* dataType, int32_t sapTextLength, int32_t length,
                                 int32_t precision, int32_t scale, int32_t sapTextEncoding)
    : ColumnFormat(dataType, length, precision, scale, 1, -1, false, -1),
      sapTextEncoding_(sapTextEncoding), sapTextLength_(sapTextLength) {}

SapColumnFormat::SapColumnFormat(SapDataType* dataType)
    : ColumnFormat(dataType, -1, -1, -1, 1, -1, false, -1), sapTextEncoding_(0),
      sapTextLength_(0) {
  reportInternalError(kSapColumnFormatSource, 64);
}

int32_t SapColumnFormat::getTypeCode() const {
  // Stricter than getValueType and getDateTimeParts, which answer 0 for an unset code.
  if (!getDataType()->hasTypeCode()) reportInternalError(kSapColumnFormatSource, 71);
  return getDataType()->getTypeCode();
}

int32_t SapColumnFormat::getValueType() const {
  return getDataType()->hasTypeCode() ? sap_value_type(getDataType()->getTypeCode()) : 0;
}

int32_t SapColumnFormat::getDateTimeParts() const {
  if (!getDataType()->hasTypeCode()) return 0;
  const int32_t code = getDataType()->getTypeCode();
  if (code == sap::kDate) return 0x0F;
  if (code == sap::kTime) return 0xF0;
  return 0;
}

bool SapColumnFormat::hasDeclaredPrecision() const {
  // Called only for its check of the type code; the answer is false even for packed numbers.
  getTypeCode();
  return false;
}

ValueFormat* SapColumnFormat::createValueFormat() {
  const int32_t valueType = getValueType();
  // Tables and unset codes leave here with null, so getTypeCode below is not reached without a
  // code.
  if (valueType == 0) return nullptr;
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  const int32_t code = getTypeCode();
  const uint32_t length = unsignedOf(getLength());
  const auto encoding = static_cast<EncodingEnum>(sapTextEncoding_);
  switch (code) {
    case sap::kChar: creator->designateFixedChar(length, encoding); break;
    case sap::kNumericText: creator->designateNumericString(length, encoding); break;
    case sap::kString: creator->designateVariableChar(length, encoding); break;
    case sap::kPacked: creator->designatePackedDecimal(length, hasScale() ? getScale() : 0); break;
    case sap::kFloat: creator->designateBinaryFloat(8); break;
    case sap::kInteger4: creator->designateBinaryInteger(4, true, 0, 0); break;
    case sap::kInteger2: creator->designateBinaryInteger(2, true, 0, 0); break;
    // The one-byte integer is unsigned, 0 to 255, unlike the two wider ones.
    case sap::kInteger1: creator->designateBinaryInteger(1, false, 0, 0); break;
    case sap::kBytes: creator->designateFixedRaw(length); break;
    case sap::kByteString: creator->designateVariableRaw(length); break;
    case sap::kDate:
    // Dates and times are character data: year, month, day or hour, minute, second, in the order
    // added here.
    case sap::kTime: {
      std::unique_ptr<DatePattern> pattern(newDatePattern());
      if (code == sap::kDate) {
        pattern->addYear(false);
        pattern->addMonth(false, false);
        pattern->addDay(false, false);
      } else {
        pattern->addHour(false, false);
        pattern->addMinute(false);
        pattern->addSecond(false, 0);
      }
      creator->designateCharDate(*pattern, length, nullptr, nullptr, encoding);
      break;
    }
    // Reached only when sap_value_type knows a code that has no case here.
    default: reportInternalError(kSapColumnFormatSource, 120);
  }
  return creator->getValueFormat();
}
