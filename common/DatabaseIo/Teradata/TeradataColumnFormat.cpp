// Teradata data types and the value formats of Teradata columns.
#include "common/DatabaseIo/Teradata/TeradataColumnFormat.h"

#include <memory>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

using namespace teradata;

namespace {
const char kSource[] = "HalvornEngine/implementation/DatabaseIo/Teradata/TeradataColumnFormat";

uint32_t unsignedOf(int32_t value) { return value < 0 ? 0u : static_cast<uint32_t>(value); }

// Bytes of the binary integer of a DECIMAL(p); 0 beyond 18 digits, which have no format here.
uint32_t decimalBytes(int32_t precision) {
  if (precision < 3) return 1;
  if (precision < 5) return 2;
  if (precision < 10) return 4;
  if (precision <= 18) return 8;
  return 0;
}
}  // namespace

int32_t teradata_value_type(int32_t code) {
  switch (code) {
    case kVarchar: case kChar: case kLongVarchar: return 1;
    case kInteger: case kSmallint: case kDecimal: case kFloat: case kByteint: case kBigint:
      return 2;
    case kTime: case kTimestamp: case kDate: return 3;
    case kVarbyte: case kByte: case kVariableBinary: return 5;
    default: return 0;
  }
}

bool TeradataDataType::hasLength() const {
  switch (codeOrNone()) {
    case kVarchar: case kChar: case kLongVarchar: case kVarbyte: case kByte: case kVariableBinary:
      return true;
    default: return false;
  }
}

bool TeradataDataType::hasScale() const { return codeOrNone() == kDecimal; }

bool TeradataDataType::hasPrecision() const {
  const int32_t code = codeOrNone();
  return code == kDecimal || code == kFloat || code == kTime || code == kTimestamp;
}

TeradataColumnFormat::TeradataColumnFormat(TeradataDataType* dataType)
    : ColumnFormat(dataType, -1, -1, -1, 1, -1, false, -1) {}

TeradataColumnFormat::TeradataColumnFormat(TeradataDataType* dataType, int32_t length,
                                           int32_t precision, int32_t scale,
                                           int32_t characterLength, int32_t characterSetId)
    : ColumnFormat(dataType, length, precision, scale, 1, characterSetId, false,
                   characterLength) {}

int32_t TeradataColumnFormat::getTypeCode() const {
  return static_cast<const TeradataDataType*>(getDataType())->codeOrNone();
}

int32_t TeradataColumnFormat::getValueType() const { return teradata_value_type(getTypeCode()); }

int32_t TeradataColumnFormat::getDateTimeParts() const {
  const int32_t code = getTypeCode();
  if (code == kTime) return 0xF0;
  if (code == kDate) return 0x0F;
  return 0xFF;
}

bool TeradataColumnFormat::hasDeclaredPrecision() const {
  const int32_t code = getTypeCode();
  return code == kDecimal || code == kTime || code == kTimestamp;
}

ValueFormat* TeradataColumnFormat::createValueFormat() {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  const int32_t code = getTypeCode();
  const uint32_t length = unsignedOf(getLength());
  const int32_t precision = hasPrecision() ? getPrecision() : 0;
  switch (getValueType()) {
    case 1:
      if (code == kChar) {
        creator->designateFixedChar(length, kEncodingDefaultAscii);
      } else if (code == kVarchar || code == kLongVarchar) {
        creator->designateVariableChar(length, kEncodingDefaultAscii);
      } else {
        reportInternalError(kSource, 211);
      }
      break;
    case 2:
      switch (code) {
        case kInteger: creator->designateBinaryInteger(4, true, 0, 0); break;
        case kSmallint: creator->designateBinaryInteger(2, true, 0, 0); break;
        case kByteint: creator->designateBinaryInteger(1, true, 0, 0); break;
        case kBigint: creator->designateBinaryInteger(8, true, 0, 0); break;
        case kDecimal: {
          const uint32_t bytes = decimalBytes(precision);
          // More than 18 digits have no binary form here: the column is not supported.
          if (bytes == 0) return nullptr;
          creator->designateBinaryInteger(bytes, true, hasScale() ? getScale() : 0, precision);
          break;
        }
        case kFloat: creator->designateBinaryFloat(8); break;
        default: reportInternalError(kSource, 231);
      }
      break;
    case 3: {
      if (code == kDate) {
        creator->designateTeradataDate();
        break;
      }
      if (code != kTime && code != kTimestamp) reportInternalError(kSource, 240);
      std::unique_ptr<DatePattern> pattern(newDatePattern());
      if (code == kTimestamp) {
        pattern->addYear(false);
        pattern->addLiteral("-");
        pattern->addMonth(false, false);
        pattern->addLiteral("-");
        pattern->addDay(false, false);
        pattern->addLiteral(" ");
      }
      pattern->addHour(false, false);
      pattern->addLiteral(":");
      pattern->addMinute(false);
      pattern->addLiteral(":");
      pattern->addSecond(false, precision > 0 ? precision : 0);
      const uint32_t base = code == kTime ? 8 : 19;
      const uint32_t textLength = precision > 0 ? base + 1 + static_cast<uint32_t>(precision) : base;
      creator->designateCharDate(*pattern, textLength, nullptr, nullptr, kEncodingLocal);
      break;
    }
    case 5:
      if (code == kByte) {
        creator->designateFixedRaw(length);
      } else if (code == kVarbyte || code == kVariableBinary) {
        creator->designateVariableRaw(length);
      } else {
        reportInternalError(kSource, 262);
      }
      break;
    default:
      return nullptr;
  }
  return creator->getValueFormat();
}
