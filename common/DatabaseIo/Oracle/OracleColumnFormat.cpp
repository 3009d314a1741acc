// Oracle data types, column formats and the date designator.
#include "common/DatabaseIo/Oracle/OracleColumnFormat.h"

#include <memory>

#include "common/DatabaseIo/Oracle/OracleLOBObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DateTimePattern.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {
// Answers questions about an Oracle column from its numeric type code: its name, which attributes
// apply, its value type and the formats its values are exchanged in. Most answers are switches on
// getTypeCode(), so a new code has to be added to each switch that should know it.
// createValueFormat() builds the column's own format, and createVariableBindValueFormat() builds
// the fallback for character, NUMBER and RAW columns; both return null for codes they do not
// cover. The designator works the other way, from a date pattern to a DATE or TIMESTAMP column.
const char kOracleColumnFormatSource[] =
    "HalvornEngine/implementation/DatabaseIo/Oracle/OracleColumnFormat";
}

std::string OracleDataType::typeName(int32_t code, int32_t form, int32_t scale,
                                     int32_t precision) {
  switch (code) {
    case 1:
      return form == 1 ? "VARCHAR2" : form == 2 ? "NVARCHAR2" : "UNKNOWN";
    case 2:
      // The cast reads the scale as a signed byte, so 129 and -127 both match. Scale 129 with
      // precision 126 is a FLOAT; the same scale with precision 0 is a NUMBER.
      return static_cast<int8_t>(scale) == -127 && precision != 0 ? "FLOAT" : "NUMBER";
    case 8:
      return "LONG";
    case 11:
    case 104:
      return "ROWID";
    case 12:
      return "DATE";
    case 23:
      return "RAW";
    case 24:
      return "LONG RAW";
    case 96:
      return form == 1 ? "CHAR" : form == 2 ? "NCHAR" : "UNKNOWN";
    case 100:
      return "BINARY_FLOAT";
    case 101:
      return "BINARY_DOUBLE";
    case 112:
      return "CLOB";
    case 113:
      return "BLOB";
    case 114:
      return "BFILE";
    case 187:
      return "TIMESTAMP";
    case 188:
      return "TIMESTAMP () WITH TIME ZONE";
    case 189:
      return "INTERVAL YEAR () TO MONTH";
    case 190:
      return "INTERVAL DAY () TO SECOND";
    case 232:
      return "TIMESTAMP () WITH LOCAL TIME ZONE";
    default:
      return "UNKNOWN";
  }
}

// typeName is static, so it can be called before the base class is built. Scale -1 is not -127, so
// code 2 is named NUMBER here, never FLOAT.
OracleDataType::OracleDataType(int32_t code)
    : DatabaseDataType(code, typeName(code, 1, -1, -1)) {}

OracleDataType::OracleDataType(int32_t code, int32_t form, int32_t scale, int32_t precision)
    : DatabaseDataType(code, typeName(code, form, scale, precision)) {}

bool OracleDataType::hasLength() const {
  if (!hasTypeCode()) return false;
  const int32_t code = getTypeCode();
  return code == 1 || code == 23 || code == 96;
}

bool OracleDataType::hasScale() const { return hasTypeCode() && getTypeCode() == 2; }

bool OracleDataType::hasPrecision() const {
  if (!hasTypeCode()) return false;
  const int32_t code = getTypeCode();
  return code == 2 || code == 187 || code == 188 || code == 189 || code == 190 || code == 232;
}

// The form stays at -1, so a column of code 1 or 96 made this way has value type 0 and
// createValueFormat() returns null for it; the constructor taking just a length passes form 1
// instead.
OracleColumnFormat::OracleColumnFormat(OracleDataType* dataType)
    : ColumnFormat(dataType, -1, -1, -1, -1, -1, false, -1) {}

OracleColumnFormat::OracleColumnFormat(OracleDataType* dataType, int32_t length)
    : ColumnFormat(dataType, length, -1, -1, 1, -1, false, -1) {
  setLength(length);
}

OracleColumnFormat::OracleColumnFormat(OracleDataType* dataType, int32_t length,
                                       int32_t precision, int32_t scale, int32_t form,
                                       int32_t characterSetId, bool characterLengthSemantics,
                                       int32_t characterLength)
    : ColumnFormat(dataType, length, precision, scale, form, characterSetId,
                   characterLengthSemantics, characterLength) {}

// A type known by name alone has no code and reads as 0, which none of the switches here list, so
// it takes their default branch.
int32_t OracleColumnFormat::getTypeCode() const {
  return getDataType()->hasTypeCode() ? getDataType()->getTypeCode() : 0;
}

int32_t OracleColumnFormat::getValueType() const {
  switch (getTypeCode()) {
    case 1:
    case 96:
      return getCharacterSetForm() == 1 || getCharacterSetForm() == 2 ? 1 : 0;
    case 2:
      return 2;
    case 12:
    case 187:
    case 188:
    case 232:
      return 3;
    case 23:
      return 5;
    case 112:
    case 113:
    case 114:
      return 6;
    default:
      return 0;
  }
}

// NUMBER(10,2) counts as declared, while FLOAT(126), described with scale -127, does not.
// createValueFormat() relies on this to single out FLOAT columns.
bool OracleColumnFormat::hasDeclaredPrecision() const {
  if (getTypeCode() != 2) return true;
  return !(getPrecision() == 0 || static_cast<int8_t>(getScale()) == -127);
}

bool OracleColumnFormat::isNationalCharacter() const {
  return getValueType() == 1 && getCharacterSetForm() == 2;
}

// These are the ids that getEncodingForCharacterSet() maps to a named encoding, so the two lists
// have to change together. The default id -1 has a case there but is not fixed.
bool OracleColumnFormat::isFixedCharacterSetId(int32_t id) {
  return id == 1 || id == 31 || id == 871 || id == 873 || id == 2000;
}

bool OracleColumnFormat::hasKnownCharacterSet() const {
  const int32_t type = getValueType();
  return (type == 1 || type == 6) && isFixedCharacterSetId(getCharacterSetId());
}

bool OracleColumnFormat::isWritable() const { return getTypeCode() != 114; }

int32_t OracleColumnFormat::getEncodingForCharacterSet(int32_t characterSetId) const {
  switch (characterSetId) {
    case 1:
    case 31:
      return 8;
    case 871:
    case 873:
      return 0;
    case 2000:
      return 2;
    case -1:
      return 9;
    default:
      return 7;
  }
}

// A CHAR(10 CHAR) column that takes up to 40 bytes has character length 10, below its length of
// 40, and answers true. With one byte per character the two are equal and the answer is false.
bool OracleColumnFormat::isPaddedToCharacterLength() const {
  return getTypeCode() == 96 && usesCharacterLengthSemantics() &&
         getCharacterLength() < getLength() && getCharacterSetId() != 2000;
}

bool OracleColumnFormat::usesOwnValueFormatForBinding() const {
  const int32_t code = getTypeCode();
  return code != 1 && code != 2 && code != 23;
}

int32_t OracleColumnFormat::getVariableBindType() const {
  switch (getTypeCode()) {
    case 2:
      return 6;
    case 23:
      return 15;
    case 1:
    case 96:
      return 9;
    default:
      reportInternalError(kOracleColumnFormatSource, 212);
  }
}

int32_t OracleColumnFormat::getVariableBindAlignment() const {
  switch (getTypeCode()) {
    case 2:
      return 1;
    case 1:
    case 23:
    case 96:
      return 2;
    default:
      return 0;
  }
}

ValueFormat* OracleColumnFormat::createVariableBindValueFormat() const {
  const int32_t code = getTypeCode();
  // Has to list the same codes as getVariableBindType(), which reports an internal error for any
  // other.
  if (code != 1 && code != 2 && code != 23 && code != 96) return nullptr;
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  // An unset length of -1 becomes 0 here; the bare cast would turn it into 4294967295.
  const uint32_t length = getLength() < 0 ? 0 : static_cast<uint32_t>(getLength());
  switch (getVariableBindType()) {
    case 6:
      creator->designateOracleNumber();
      // NUMBER returns before the length descriptor and the adjustment by 2 below, which apply to
      // the character and raw formats.
      return creator->getValueFormat();
    case 9:
      creator->designateVariableChar(
          length, static_cast<EncodingEnum>(getEncodingForCharacterSet(getCharacterSetId())));
      break;
    default:
      creator->designateVariableRaw(length);
      break;
  }
  ValueFormat* format = creator->getValueFormat();
  if (format == nullptr) reportInternalError(kOracleColumnFormatSource, 251);
  format->setLengthDescriptor(true);
  format->adjustLength(2);
  return format;
}

OracleLOBObject* OracleColumnFormat::createLobObject() const {
  switch (getTypeCode()) {
    case 112:
    case 113: {
      auto* object = new OracleInternalLOBObject();
      object->setCharacterSetForm(static_cast<uint8_t>(getCharacterSetForm()));
      return object;
    }
    case 114: {
      auto* object = new OracleExternalLOBObject();
      object->setCharacterSetForm(static_cast<uint8_t>(getCharacterSetForm()));
      return object;
    }
    default:
      return nullptr;
  }
}

// Codes without a case return null even when getValueType() knows them: 188 and 232 have value
// type 3 but no format of their own.
ValueFormat* OracleColumnFormat::createValueFormat() {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  const int32_t code = getTypeCode();
  const auto encoding =
      static_cast<EncodingEnum>(getEncodingForCharacterSet(getCharacterSetId()));
  switch (code) {
    case 1:
    case 96:
      if (getValueType() != 1) return nullptr;
      if (code == 1) {
        creator->designateVariableChar(static_cast<uint32_t>(getLength()), encoding);
      } else {
        creator->designateFixedChar(static_cast<uint32_t>(getLength()), encoding);
      }
      break;
    case 2:
      if (!hasPrecision()) reportInternalError(kOracleColumnFormatSource, 292);
      // Only a FLOAT of precision 1 to 52 goes on to the 8-byte binary float: FLOAT(24) passes,
      // while FLOAT(126), NUMBER(10,2) and a plain NUMBER return null.
      if (hasDeclaredPrecision() || getPrecision() < 1 || getPrecision() > 52) return nullptr;
      creator->designateBinaryFloat(8);
      break;
    case 12:
      creator->designateOracleDate(0);
      break;
    case 187:
      if (!hasPrecision()) reportInternalError(kOracleColumnFormatSource, 300);
      creator->designateOracleDate(getPrecision());
      break;
    case 23:
      if (!hasLength()) reportInternalError(kOracleColumnFormatSource, 304);
      creator->designateVariableRaw(static_cast<uint32_t>(getLength()));
      break;
    case 112:
    case 113:
    case 114:
      creator->designateLob(8, 8, createLobObject());
      break;
    default:
      return nullptr;
  }
  return creator->getValueFormat();
}

OracleColumnFormatDesignator::~OracleColumnFormatDesignator() { delete format_; }

// The designator keeps ownership: the pointer ends with it or at the next designateCharDate(), so
// a caller that needs the format longer must clone it.
OracleColumnFormat* OracleColumnFormatDesignator::getColumnFormat() const {
  if (format_ == nullptr) reportInternalError(kOracleColumnFormatSource, 321);
  return format_;
}

void OracleColumnFormatDesignator::designateCharDate(const DateTimePattern& pattern,
                                                     std::uint32_t, const LocaleConventions*,
                                                     const char*, EncodingEnum) {
  delete format_;
  const int32_t digits = pattern.getFractionDigits();
  // An Oracle DATE holds whole seconds, so it serves patterns without fraction digits; three
  // digits give a TIMESTAMP of precision 3.
  if (digits < 1) {
    format_ = new OracleColumnFormat(new OracleDataType(12));
  } else {
    format_ = new OracleColumnFormat(new OracleDataType(187), -1, digits, -1, -1, -1, false, -1);
  }
}

void OracleColumnFormatDesignator::refuse() { reportInternalError(kOracleColumnFormatSource, 340); }
