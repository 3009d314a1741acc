// The Oracle choice of exchange formats.
#include "common/DatabaseIo/Oracle/OracleBindFieldInformation.h"

#include <algorithm>
#include <memory>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/Oracle/OracleCharColumnConverter.h"
#include "common/DatabaseIo/Oracle/OracleColumnFormat.h"
#include "common/DatabaseIo/Oracle/OracleLOBObject.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {
// Chooses the format, type code and slot length in which a column's values pass between the Oracle
// client and a bind buffer. mapColumnFormat starts from a described column; mapFieldFormat first
// makes up a column format from the field alone. Both end in mapOracleColumnFormat, which also
// sets the character set form, id and needsAttributes_ that the getters report. A null bindFormat
// on return means that no format was found. createConverter later applies the same blank-padding
// test as the mapping, so slot length and converter agree.
const char kOracleBindFieldInformationSource[] =
    "HalvornEngine/implementation/DatabaseIo/Oracle/OracleBindFieldInformation";
constexpr int kMsgWithoutTimeZone = 2354;   // DDTC
constexpr int kMsgTypeNotLoadable = 2725;   // LDTC
constexpr int kMsgLobBySqlText = 2754;      // LOFS
constexpr int32_t kUtf8CharacterSet = 873;
constexpr int32_t kUtf16CharacterSet = 2000;

// Encodings whose blank is the one byte 0x20: UTF-8, the locale's, ASCII.
bool blankIsOneByte(EncodingEnum encoding) {
  return encoding == kEncodingUtf8 ||
         (encoding >= kEncodingLocal && encoding <= kEncodingDefaultAscii);
}
}  // namespace

const char* const OracleBindFieldInformation::kTimestampFormat = "YYYYMMDDHH24MISS.FF";

OracleBindFieldInformation::OracleBindFieldInformation(
    ValueFormatConversionEnvironment* environment, DatabaseConnection* connection)
    : BindFieldInformation(environment),
      connection_(dynamic_cast<Oci8DatabaseConnection*>(connection)) {
  if (connection_ == nullptr) reportInternalError(kOracleBindFieldInformationSource, 36);
}

void OracleBindFieldInformation::mapColumnFormat(const ValueFormat& fieldFormat,
                                                 ColumnFormat& columnFormat,
                                                 ValueFormat*& bindFormat, int32_t& typeCode,
                                                 int32_t& length) {
  auto* oracle = dynamic_cast<OracleColumnFormat*>(&columnFormat);
  if (oracle == nullptr) reportInternalError(kOracleBindFieldInformationSource, 45);
  mapOracleColumnFormat(fieldFormat, *oracle, true, bindFormat, typeCode, length);
}

void OracleBindFieldInformation::mapOracleColumnFormat(const ValueFormat& fieldFormat,
                                                       OracleColumnFormat& columnFormat,
                                                       bool described, ValueFormat*& bindFormat,
                                                       int32_t& typeCode, int32_t& length) {
  bindFormat = nullptr;
  typeCode = 0;
  length = 0;
  characterSetForm_ = columnFormat.getCharacterSetForm();
  characterSetId_ = columnFormat.getCharacterSetId();
  // Starting values from the column; the encoding rules further down may replace the id and the
  // flag for character columns of form 1.
  needsAttributes_ = columnFormat.hasKnownCharacterSet();
  const int32_t code = columnFormat.getTypeCode();
  std::unique_ptr<ValueFormat> format;

  // Timestamps are settled here and return early, so the check for writable types and the
  // character set rules below do not apply to them.
  if (code == 187 || code == 188 || code == 232) {
    const int32_t precision = columnFormat.hasPrecision() ? columnFormat.getPrecision() : 0;
    DatePattern pattern;
    pattern.addYear(false);
    pattern.addMonth(false, false);
    pattern.addDay(false, false);
    pattern.addHour(false, false);
    pattern.addMinute(false);
    pattern.addSecond(false, precision > 0 ? precision : 0);
    // Fourteen digits for the date and time, then a point and the fraction: precision 6 gives 15 +
    // 6 = 21 bytes, precision 9 gives 24, the longest length named in the header. With precision 0
    // there is no point and the length is 14.
    const uint32_t textLength = precision > 0 ? static_cast<uint32_t>(15 + precision) : 14;
    std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
    creator->designateCharDate(pattern, textLength, nullptr, nullptr,
                               static_cast<EncodingEnum>(7));
    bindFormat = creator->getValueFormat();
    typeCode = 1;
    length = static_cast<int32_t>(textLength);
    if (code == 188) {
      // The text layout is a session setting, so it has to match the pattern built above. Code 188
      // sets the time zone variant, the other two the plain one; without a described column both
      // are set, since the real column may be of either kind.
      connection_->setNlsTimestampTzFormat(kTimestampFormat);
    } else {
      connection_->setNlsTimestampFormat(kTimestampFormat);
      if (!described) connection_->setNlsTimestampTzFormat(kTimestampFormat);
    }
    if (code == 188 && !isWriting()) {
      // The zone is not carried: the value arrives as the time in its own zone.
      auto* message = new StatusMessage(kMsgWithoutTimeZone, getColumnName(), 2);
      message->setSeverity(1);
      setMessage(message);
    }
    return;
  }

  if (isWriting() && !columnFormat.isWritable()) {
    // A message of severity 2 that is already there is kept. The return leaves bindFormat null.
    if (getMessage() == nullptr || getMessage()->getSeverity() != 2) {
      setMessage(new StatusMessage(kMsgTypeNotLoadable, columnFormat.getDataType()->getTypeName(),
                                   getColumnName(), getTableText(), 2));
    }
    return;
  }

  const bool padded = columnFormat.isPaddedToCharacterLength();
  // The column's own format is passed over for padded columns in two cases: when writing, and when
  // reading into a field without a fixed length. Those take the variable-length format instead,
  // with its own type code and alignment.
  const bool useOwn = columnFormat.usesOwnValueFormatForBinding() &&
                      !(isWriting() && padded) &&
                      !(!isWriting() && padded && !fieldFormat.isFixedLength());
  if (useOwn) {
    const ValueFormat* own = columnFormat.getValueFormat();
    if (own == nullptr) reportInternalError(kOracleBindFieldInformationSource, 112);
    format.reset(static_cast<ValueFormat*>(own->clone()));
    typeCode = code;
  } else {
    format.reset(columnFormat.createVariableBindValueFormat());
    if (format == nullptr) return;
    alignment_ = columnFormat.getVariableBindAlignment();
    typeCode = columnFormat.getVariableBindType();
  }

  const int valueType = getValueType(*format);
  // Decides for character data of form 1 who converts the text. Field encoding 7 drops the
  // character set id and the attributes; otherwise a column with a known character set keeps its
  // own. Of the rest, encoding 0 asks the client for id 873, encodings above 6 send no attributes,
  // 1 and 4 are internal errors, and the remaining ones up to 6 are exchanged with id 2000 in
  // encoding 2.
  if (valueType == 1 && columnFormat.getCharacterSetForm() == 1) {
    const int fieldEncoding = static_cast<int>(ValueFormat::getEncoding(fieldFormat));
    if (fieldEncoding == 7) {
      ValueFormat::setEncoding(*format, static_cast<EncodingEnum>(7));
      characterSetId_ = -1;
      needsAttributes_ = false;
    } else if (needsAttributes_) {
      // The column's own form and id go with the attributes.
    } else if (fieldEncoding > 6) {
      needsAttributes_ = false;
    } else if (fieldEncoding == 0) {
      characterSetId_ = kUtf8CharacterSet;
      needsAttributes_ = true;
      ValueFormat::setEncoding(*format, static_cast<EncodingEnum>(0));
    } else if (fieldEncoding == 1 || fieldEncoding == 4) {
      reportInternalError(kOracleBindFieldInformationSource, 138);
    } else {
      characterSetId_ = kUtf16CharacterSet;
      needsAttributes_ = true;
      ValueFormat::setEncoding(*format, static_cast<EncodingEnum>(2));
    }
  }
  // A CHAR read whole, blank padding and all: its converter tells a value cut from one whose
  // cut part is only blanks, which a shorter slot would hide.
  const bool wholeChar = !isWriting() && format->isFixedLength() &&
                         isBlankPaddedIntoShorterField(columnFormat, *format, fieldFormat);
  if ((valueType == 1 || valueType == 5) && !wholeChar &&
      ValueFormat::getEncoding(fieldFormat) == ValueFormat::getEncoding(*format) &&
      fieldFormat.isFixedLength() && fieldFormat.getByteLength() != 0 &&
      static_cast<int32_t>(fieldFormat.getByteLength()) < columnFormat.getLength()) {
    // The slot holds no more than the field takes; longer values are cut by the client. A
    // value read with its length (not blank-padded by the server) gets one byte more, so that
    // one the field cannot hold still arrives longer than it and its conversion reports it as
    // cut (a slot of the field's length would hide it).
    const int32_t spare = !isWriting() && !format->isFixedLength() ? 1 : 0;
    // adjustLength is given the difference to the column's length. For a column of 50 bytes and a
    // field of 10, a fixed-length value read gets 10 - 50 = -40 and one read with its length 10 +
    // 1 - 50 = -39, so the slot shrinks from 50 bytes to 10 or 11.
    format->adjustLength(static_cast<int32_t>(fieldFormat.getByteLength()) + spare -
                         columnFormat.getLength());
  }
  if (valueType == 6) {
    auto* object = dynamic_cast<OracleLOBObject*>(format->getLobInfo());
    if (object == nullptr) reportInternalError(kOracleBindFieldInformationSource, 157);
    if (object->getConnection() == nullptr) object->setConnection(connection_);
  }
  // Taken after the adjustment above, so that the slot length matches the format handed out. The
  // caller receives the format through a raw pointer; until the release an exception still frees
  // it.
  length = static_cast<int32_t>(format->getByteLength());
  bindFormat = format.release();
}

ValueFormatConverter* OracleBindFieldInformation::createConverter(
    const ValueFormat& fieldFormat, const ValueFormat& bindFormat,
    const ColumnInformation& column) {
  ValueFormatConverter* converter =
      BindFieldInformation::createConverter(fieldFormat, bindFormat, column);
  auto* oracle = dynamic_cast<const OracleColumnFormat*>(column.getColumnFormat());
  // A missing converter is passed on as null. When writing, or for a column without an Oracle
  // format, the base class's converter is used unchanged; otherwise the new converter is built
  // around it.
  if (converter == nullptr || isWriting() || oracle == nullptr ||
      !isBlankPaddedIntoShorterField(*oracle, bindFormat, fieldFormat)) {
    return converter;
  }
  return new OracleCharColumnConverter(converter, fieldFormat.getByteLength());
}

bool OracleBindFieldInformation::isBlankPaddedIntoShorterField(const OracleColumnFormat& column,
                                                               const ValueFormat& value,
                                                               const ValueFormat& fieldFormat) {
  // Type code 96 is the blank-padded type that mapFieldFormat also uses for fixed-length fields. A
  // value of 20 bytes read into a fixed field of 10 qualifies; a field of 20 does not, because
  // nothing would be cut, and neither does a field of length 0.
  return column.getTypeCode() == 96 && column.getCharacterSetForm() == 1 &&
         getValueType(value) == 1 && getValueType(fieldFormat) == 1 &&
         blankIsOneByte(ValueFormat::getEncoding(fieldFormat)) &&
         blankIsOneByte(ValueFormat::getEncoding(value)) &&
         fieldFormat.isFixedLength() && fieldFormat.getByteLength() != 0 &&
         fieldFormat.getByteLength() < value.getByteLength();
}

void OracleBindFieldInformation::mapFieldFormat(const ValueFormat& fieldFormat,
                                                ValueFormat*& bindFormat, int32_t& typeCode,
                                                int32_t& length) {
  bindFormat = nullptr;
  typeCode = 0;
  length = 0;
  std::unique_ptr<OracleColumnFormat> columnFormat;
  switch (getValueType(fieldFormat)) {
    case 1: {
      // Longer fields are described as 4000 bytes, so a field of 10000 is bound as a column of
      // 4000.
      const int32_t bytes = std::min<int32_t>(static_cast<int32_t>(fieldFormat.getByteLength()),
                                              4000);
      const int encoding = static_cast<int>(ValueFormat::getEncoding(fieldFormat));
      // Encodings 0 to 6 are described with character set 873; the others get -1 as id.
      const bool unicode = encoding >= 0 && encoding <= 6;
      columnFormat.reset(new OracleColumnFormat(
          new OracleDataType(fieldFormat.isFixedLength() ? 96 : 1), bytes, -1, -1, 1,
          unicode ? kUtf8CharacterSet : -1, false, -1));
      break;
    }
    case 2:
      columnFormat.reset(new OracleColumnFormat(new OracleDataType(2), -1, 0, 0, 1, -1, false, -1));
      break;
    case 3: {
      OracleColumnFormatDesignator designator;
      fieldFormat.designateInto(designator);
      if (!designator.hasColumnFormat())
        reportInternalError(kOracleBindFieldInformationSource, 195);
      // Cloned because the designator is local to this case and its format must outlive it.
      columnFormat.reset(static_cast<OracleColumnFormat*>(designator.getColumnFormat()->clone()));
      break;
    }
    case 6:
      // The message does not end the mapping: a column format of type 113 is still built, with the
      // 8-byte length that a locator slot has.
      setMessage(new StatusMessage(kMsgLobBySqlText, 2));
      columnFormat.reset(new OracleColumnFormat(new OracleDataType(113), 8));
      break;
    default:
      return;
  }
  // Passing false for described makes a timestamp column set both session formats.
  mapOracleColumnFormat(fieldFormat, *columnFormat, false, bindFormat, typeCode, length);
}
