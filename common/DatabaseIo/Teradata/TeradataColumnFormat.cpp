// Teradata data types and the value formats of Teradata columns.
#include "common/DatabaseIo/Teradata/TeradataColumnFormat.h"

#include <memory>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {
// Sorts Teradata type codes into kinds and turns a column's type, length, precision and scale into
// the ValueFormat that describes its bytes in a row. teradata_value_type gives the kind, and
// createValueFormat branches first on that kind and then on the code itself. The two must agree: a
// code added to the first needs a branch in the second, or it ends in an internal error. Columns
// that have no format here, such as large objects, yield null, which callers must expect.
const char kTeradataColumnFormatSource[] =
    "HalvornEngine/implementation/DatabaseIo/Teradata/TeradataColumnFormat";

// An unset length is -1; a plain cast would turn it into 4294967295, so negative values become 0.
uint32_t unsignedOf(int32_t value) { return value < 0 ? 0u : static_cast<uint32_t>(value); }

// Bytes of the binary integer of a DECIMAL(p); 0 beyond 18 digits, which have no format here.
uint32_t decimalBytes(int32_t precision) {
  // Each limit is the largest digit count that fits the signed integer: 99 in 1 byte, 9999 in 2,
  // nine nines in 4 and eighteen in 8. DECIMAL(9) thus takes 4 bytes and DECIMAL(10) takes 8.
  if (precision < 3) return 1;
  if (precision < 5) return 2;
  if (precision < 10) return 4;
  if (precision <= 18) return 8;
  return 0;
}
}  // namespace

int32_t teradata_value_type(int32_t code) {
  switch (code) {
    case teradata::kVarchar: case teradata::kChar: case teradata::kLongVarchar: return 1;
    case teradata::kInteger:
    case teradata::kSmallint:
    case teradata::kDecimal:
    case teradata::kFloat:
    case teradata::kByteint:
    case teradata::kBigint:
      return 2;
    case teradata::kTime: case teradata::kTimestamp: case teradata::kDate: return 3;
    case teradata::kVarbyte: case teradata::kByte: case teradata::kVariableBinary: return 5;
    // BLOB, CLOB and the -1 of a type known by name only end here, so createValueFormat answers
    // null for them.
    default: return 0;
  }
}

bool TeradataDataType::hasLength() const {
  switch (codeOrNone()) {
    case teradata::kVarchar:
    case teradata::kChar:
    case teradata::kLongVarchar:
    case teradata::kVarbyte:
    case teradata::kByte:
    case teradata::kVariableBinary:
      return true;
    default: return false;
  }
}

bool TeradataDataType::hasScale() const { return codeOrNone() == teradata::kDecimal; }

// FLOAT counts here but not in hasDeclaredPrecision, so the two lists are not interchangeable.
bool TeradataDataType::hasPrecision() const {
  const int32_t code = codeOrNone();
  return code == teradata::kDecimal || code == teradata::kFloat || code == teradata::kTime ||
         code == teradata::kTimestamp;
}

TeradataColumnFormat::TeradataColumnFormat(TeradataDataType* dataType)
    : ColumnFormat(dataType, -1, -1, -1, 1, -1, false, -1) {}

// The base class takes the character set before the character length, so the two change places in
// the call.
TeradataColumnFormat::TeradataColumnFormat(TeradataDataType* dataType, int32_t length,
                                           int32_t precision, int32_t scale,
                                           int32_t characterLength, int32_t characterSetId)
    : ColumnFormat(dataType, length, precision, scale, 1, characterSetId, false,
                   characterLength) {}

// The cast is unchecked; it relies on both constructors accepting nothing but a TeradataDataType.
int32_t TeradataColumnFormat::getTypeCode() const {
  return static_cast<const TeradataDataType*>(getDataType())->codeOrNone();
}

int32_t TeradataColumnFormat::getValueType() const { return teradata_value_type(getTypeCode()); }

int32_t TeradataColumnFormat::getDateTimeParts() const {
  const int32_t code = getTypeCode();
  if (code == teradata::kTime) return 0xF0;
  if (code == teradata::kDate) return 0x0F;
  // TIMESTAMP has both halves, 0xF0 | 0x0F; types without date or time get the same value.
  return 0xFF;
}

bool TeradataColumnFormat::hasDeclaredPrecision() const {
  const int32_t code = getTypeCode();
  return code == teradata::kDecimal || code == teradata::kTime || code == teradata::kTimestamp;
}

ValueFormat* TeradataColumnFormat::createValueFormat() {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  const int32_t code = getTypeCode();
  const uint32_t length = unsignedOf(getLength());
  const int32_t precision = hasPrecision() ? getPrecision() : 0;
  switch (getValueType()) {
    case 1:
      if (code == teradata::kChar) {
        creator->designateFixedChar(length, kEncodingDefaultAscii);
      } else if (code == teradata::kVarchar || code == teradata::kLongVarchar) {
        creator->designateVariableChar(length, kEncodingDefaultAscii);
      } else {
        reportInternalError(kTeradataColumnFormatSource, 211);
      }
      break;
    case 2:
      switch (code) {
        case teradata::kInteger: creator->designateBinaryInteger(4, true, 0, 0); break;
        case teradata::kSmallint: creator->designateBinaryInteger(2, true, 0, 0); break;
        case teradata::kByteint: creator->designateBinaryInteger(1, true, 0, 0); break;
        case teradata::kBigint: creator->designateBinaryInteger(8, true, 0, 0); break;
        case teradata::kDecimal: {
          const uint32_t bytes = decimalBytes(precision);
          // More than 18 digits have no binary form here: the column is not supported.
          if (bytes == 0) return nullptr;
          // The stored integer carries no decimal point: DECIMAL(10,2) gives 8 bytes with scale 2,
          // so 12345 stands for 123.45.
          creator->designateBinaryInteger(bytes, true, hasScale() ? getScale() : 0, precision);
          break;
        }
        case teradata::kFloat: creator->designateBinaryFloat(8); break;
        default: reportInternalError(kTeradataColumnFormatSource, 231);
      }
      break;
    case 3: {
      // DATE has its own designation and needs no pattern; TIME and TIMESTAMP go on below as text.
      if (code == teradata::kDate) {
        creator->designateTeradataDate();
        break;
      }
      if (code != teradata::kTime && code != teradata::kTimestamp)
        reportInternalError(kTeradataColumnFormatSource, 240);
      std::unique_ptr<DatePattern> pattern(newDatePattern());
      if (code == teradata::kTimestamp) {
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
      // 8 is the length of HH:MM:SS and 19 that of YYYY-MM-DD HH:MM:SS; a fraction adds its point
      // and its digits. TIMESTAMP(6) gives 19 + 1 + 6 = 26, while TIME(0) stays at 8. The pattern
      // above and these numbers must change together.
      const uint32_t base = code == teradata::kTime ? 8 : 19;
      const uint32_t textLength = precision > 0 ? base + 1 + static_cast<uint32_t>(precision) : base;
      creator->designateCharDate(*pattern, textLength, nullptr, nullptr, kEncodingLocal);
      break;
    }
    case 5:
      if (code == teradata::kByte) {
        creator->designateFixedRaw(length);
      } else if (code == teradata::kVarbyte || code == teradata::kVariableBinary) {
        creator->designateVariableRaw(length);
      } else {
        reportInternalError(kTeradataColumnFormatSource, 262);
      }
      break;
    default:
      return nullptr;
  }
  return creator->getValueFormat();
}
