// The value types and value formats of ODBC and DB2 columns.
#include "common/DatabaseIo/ODBC/OdbcColumnFormat.h"

#include <memory>

#include "common/DatabaseIo/ODBC/OdbcDataType.h"
#include "common/DatabaseIo/ODBC/OdbcLOBObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {
// Sorts ODBC and DB2 columns into the engine's value types and builds their value formats. The
// type code decides everything: getValueType groups the codes, and createValueFormat switches on
// that group and then on the code for width and signedness. The constructors differ in what they
// know, so display size and the timestamp flag may stay unset. Lengths that are not known are -1
// in the base.
const char kOdbcColumnFormatSource[] =
    "HalvornEngine/implementation/DatabaseIo/ODBC/OdbcColumnFormat";

// WCHAR, WVARCHAR, GRAPHIC and VARGRAPHIC. Their long forms, 36 and 40, are left out, as they
// count as large objects.
bool isNationalCode(int32_t code) { return code == 35 || code == 37 || code == 38 || code == 39; }
}  // namespace

// Nothing but the type is known here: the sizes are -1, and neither the display size nor the
// timestamp flag is set.
OdbcColumnFormat::OdbcColumnFormat(OdbcDataType* dataType, bool lobCapable)
    : ColumnFormat(dataType, -1, -1, -1, -1, -1, false, -1), lobCapable_(lobCapable) {}

OdbcColumnFormat::OdbcColumnFormat(OdbcDataType* dataType, int32_t columnSize,
                                   int32_t decimalDigits, int32_t displaySize, bool lobCapable)
    : ColumnFormat(dataType, columnSize, columnSize, decimalDigits, -1, -1, false, -1),
      lobCapable_(lobCapable) {
  displaySize_.set(displaySize);
  // A timestamp of 16 characters ends at the minutes, as in 2000-01-31 12:30. The flag is set for
  // every described column, to false for the other types, so hasTimestampWithoutSecondsFlag tells
  // a described column from the other kinds.
  timestampWithoutSeconds_.set(getTypeCode() == kOdbcTypeTimestamp && columnSize == 16);
}

OdbcColumnFormat::OdbcColumnFormat(OdbcDataType* dataType, int32_t columnSize,
                                   int32_t decimalDigits, bool lobCapable)
    : ColumnFormat(dataType, columnSize, columnSize, decimalDigits, -1, -1, false, -1),
      lobCapable_(lobCapable) {
  if (getTypeCode() == kOdbcTimestamp || getTypeCode() == kOdbcTypeTimestamp) {
    // The bind layer works out the fraction digits from this size (23 gives 3) and describes the
    // parameter with it.
    displaySize_.set(columnSize);
  }
}

// The 0 for a type without a code matches no known type, so such a column ends up with value type
// 0.
int32_t OdbcColumnFormat::getTypeCode() const {
  return getDataType()->hasTypeCode() ? getDataType()->getTypeCode() : 0;
}

int32_t OdbcColumnFormat::getValueType() const {
  const int32_t code = getTypeCode();
  switch (code) {
    case kOdbcChar: case kOdbcVarChar: case kOdbcWChar: case kOdbcWVarChar: case kOdbcGraphic:
    case kOdbcVarGraphic:
      return 1;
    case kOdbcBigInt: case kOdbcDecimal: case kOdbcDouble: case kOdbcFloat: case kOdbcInteger:
    case kOdbcNumeric: case kOdbcReal: case kOdbcSmallInt: case kOdbcTinyInt:
      return 2;
    case kOdbcTimestamp: case kOdbcTypeDate: case kOdbcTypeTime: case kOdbcTypeTimestamp:
      return 3;
    case kOdbcBit:
      return 4;
    case kOdbcBinary: case kOdbcVarBinary:
      return 5;
    default:
      // DATE, GUID and TIME end here as well and give 0, as do large objects when the DBMS does
      // not handle them.
      return OdbcDataType::isLargeObjectCode(code) && lobCapable_ ? 6 : 0;
  }
}

// The low four bits stand for date parts and the high four for time parts. Types that are neither
// date nor time also get 0xFF, so the value type has to be checked first.
int32_t OdbcColumnFormat::getDateTimeParts() const {
  if (getTypeCode() == kOdbcTypeDate) return 0x0F;
  if (getTypeCode() == kOdbcTypeTime) return 0xF0;
  return 0xFF;
}

bool OdbcColumnFormat::isNationalCharacter() const { return isNationalCode(getTypeCode()); }

int32_t OdbcColumnFormat::getCharacterEncoding() const {
  const int32_t code = getTypeCode();
  if (code == kOdbcWChar || code == kOdbcWVarChar) return 3;
  if (code == kOdbcGraphic || code == kOdbcVarGraphic) return 2;
  return 9;
}

// Has meaning only after hasTimestampWithoutSecondsFlag has returned true.
bool OdbcColumnFormat::isTimestampWithoutSeconds() const {
  return timestampWithoutSeconds_.get();
}

int32_t OdbcColumnFormat::getEncodingForCharacterSet(int32_t codePage) const {
  return getEncodingForCodePage(codePage);
}

// Static so that the connection can use it without a column. The -1 it passes when no code page
// was found takes the default, 7.
int32_t OdbcColumnFormat::getEncodingForCodePage(int32_t codePage) {
  switch (codePage) {
    case 1200:
      return 2;
    case 1208:
      return 0;
    case 1252:
    case 819:
      return 8;
    default:
      return 7;
  }
}

int32_t OdbcColumnFormat::getDisplaySize() const { return displaySize_.get(); }

// Hands the caller a new format, or null for value types 0 and 3.
ValueFormat* OdbcColumnFormat::createValueFormat() {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  const int32_t code = getTypeCode();
  const uint32_t length = getLength() < 0 ? 0 : static_cast<uint32_t>(getLength());
  switch (getValueType()) {
    case 1:
      if (code == kOdbcVarChar) {
        creator->designateVariableChar(length, static_cast<EncodingEnum>(9));
      } else if (isNationalCode(code)) {
        // National columns are variable even when the SQL type is fixed, with two bytes per
        // character: WCHAR(10) gives 20.
        creator->designateVariableChar(2 * length, static_cast<EncodingEnum>(1));
      } else {
        creator->designateFixedChar(length, static_cast<EncodingEnum>(9));
      }
      break;
    case 2:
      switch (code) {
        case kOdbcBigInt:
          creator->designateBinaryInteger(8, true, 0, 0);
          break;
        case kOdbcDecimal:
        case kOdbcNumeric: {
          std::unique_ptr<EditedNumericFormattingOptions> options(
              newEditedNumericFormattingOptions());
          // Decimals are held as text, so the width is the display size; the precision counts
          // digits only and leaves out sign and point.
          creator->designateFixedEditedNumeric(*options, static_cast<uint32_t>(getDisplaySize()),
                                               2, static_cast<EncodingEnum>(9));
          break;
        }
        case kOdbcDouble:
        case kOdbcFloat:
          creator->designateBinaryFloat(8);
          break;
        case kOdbcInteger:
          creator->designateBinaryInteger(4, true, 0, 0);
          break;
        case kOdbcReal:
          creator->designateBinaryFloat(4);
          break;
        case kOdbcSmallInt:
          creator->designateBinaryInteger(2, true, 0, 0);
          break;
        case kOdbcTinyInt:
          creator->designateBinaryInteger(1, getDataType()->getTypeFlag(), 0, 0);
          break;
        default:
          // The cases above match the number codes in getValueType; a code added there needs a
          // case here, or it ends in this error.
          reportInternalError(kOdbcColumnFormatSource, 402);
      }
      break;
    case 4:
      if (code != kOdbcBit) reportInternalError(kOdbcColumnFormatSource, 407);
      creator->designateBit(1);
      break;
    case 5:
      if (code == kOdbcVarBinary) {
        creator->designateVariableRaw(length);
      } else {
        creator->designateFixedRaw(length);
      }
      break;
    case 6:
      // The new object has no statement yet; the bind layer clones it and sets the statement on
      // the clone.
      creator->designateLob(8, 8, new OdbcLOBObject());
      break;
    default:
      return nullptr;
  }
  return creator->getValueFormat();
}
