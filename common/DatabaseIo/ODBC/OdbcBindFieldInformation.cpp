// The ODBC choice of bind formats and C types, and the description of written parameters.
#include "common/DatabaseIo/ODBC/OdbcBindFieldInformation.h"

#include <algorithm>
#include <memory>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/ODBC/ODBCBindFormatDesignator.h"
#include "common/DatabaseIo/ODBC/OdbcColumnFormat.h"
#include "common/DatabaseIo/ODBC/OdbcDataType.h"
#include "common/DatabaseIo/ODBC/OdbcDatabaseConnection.h"
#include "common/DatabaseIo/ODBC/OdbcLOBObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {
// Decides how each value travels between the engine and an ODBC or DB2 driver. mapColumnFormat
// chooses from the column's type code, mapFieldFormat from the field's format alone; both hand
// back a bind format, a C type and a length, and a null format means there is no way to bind. For
// writing, setUpForWrite runs the base's set-up and then has describeParameter derive the SQL
// type, size and digits from its results, so that order is fixed. The connection supplies the
// character set, Unicode translation, decimal separator and DBMS.
const char kOdbcBindFieldInformationSource[] =
    "HalvornEngine/implementation/DatabaseIo/ODBC/OdbcBindFieldInformation";
constexpr int kMsgLobBySqlText = 2754;  // large objects in targets defined via SQL statement

// A plain range test on the enum's number: 0 to 6 count as Unicode, while 7, 8 and 9, which this
// layer uses too, and negative numbers do not.
bool isUnicodeEncoding(EncodingEnum encoding) {
  const int id = static_cast<int>(encoding);
  return id >= 0 && id <= 6;
}
}  // namespace

OdbcBindFieldInformation::OdbcBindFieldInformation(ValueFormatConversionEnvironment* environment,
                                                   OdbcDatabaseConnection* connection,
                                                   CLIStatementWithExceptions* statement)
    : BindFieldInformation(environment), connection_(connection), statement_(statement) {
  if (connection_ == nullptr || statement_ == nullptr)
    reportInternalError(kOdbcBindFieldInformationSource, 71);
}

// A parameter counts as bound even when it is a large object; only when reading does the presence
// of one take the column out of the binding.
bool OdbcBindFieldInformation::isBoundDirectly() const {
  return isWriting() || getDatabaseLargeObject() == nullptr;
}

void OdbcBindFieldInformation::setUpForWrite(const FieldInformation& field,
                                             const ColumnInformation& column, bool force) {
  // Must come first: describeParameter reads the bind format, type code and data length that
  // belong to this set-up.
  BindFieldInformation::setUpForWrite(field, column, force);
  const auto* format = dynamic_cast<const OdbcColumnFormat*>(column.getColumnFormat());
  // The flag is copied only where the column carries one, so timestampWithoutSeconds_ otherwise
  // stays unset rather than false.
  if (format != nullptr && format->hasTimestampWithoutSecondsFlag()) {
    timestampWithoutSeconds_.set(format->isTimestampWithoutSeconds());
  }
  // Without a bind format there is nothing to describe, and describeParameter dereferences the
  // format at its end. A column that is not described, or has no format, is passed as null and
  // gets the description taken from the bind data.
  if (getBindFormat() != nullptr) {
    describeParameter(column.isDescribed() && column.getColumnFormat() != nullptr ? &column
                                                                                  : nullptr);
  }
}

void OdbcBindFieldInformation::mapColumnFormat(const ValueFormat& fieldFormat,
                                               ColumnFormat& columnFormat,
                                               ValueFormat*& bindFormat, int32_t& typeCode,
                                               int32_t& length) {
  // The outputs get their defaults first: the raw types then only designate a format and keep
  // BINARY, and an unmapped type returns with a null format and length 0.
  bindFormat = nullptr;
  typeCode = kCBinary;
  length = 0;
  auto* odbcFormat = dynamic_cast<OdbcColumnFormat*>(&columnFormat);
  if (odbcFormat == nullptr) reportInternalError(kOdbcBindFieldInformationSource, 140);
  int32_t code = odbcFormat->getTypeCode();
  // A length that is not known is negative (the column formats start at -1); it counts as 0 so
  // that the unsigned value does not become huge.
  const uint32_t columnLength = columnFormat.getLength() < 0 ? 0 : columnFormat.getLength();
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  int32_t characterLength = static_cast<int32_t>(columnLength);
  // Stays -1 for ordinary types. The large-object cases set 0, 1 or 2, which selects the block
  // after the switch and is also the terminator width handed to the large object.
  int32_t lobKind = -1;
  switch (code) {
    case kOdbcBigInt:
      creator->designateBinaryInteger(8, true, 0, 0);
      typeCode = kCSBigInt;
      break;
    case kOdbcBinary:
      creator->designateFixedRaw(columnLength);
      break;
    case kOdbcBit:
      creator->designateByteSimulatedBit();
      typeCode = kCBit;
      break;
    case kOdbcChar:
    case kOdbcVarChar: {
      const int32_t encoding = columnFormat.getEncodingForCharacterSet(
          connection_->getCharacterSetId());
      if (code == kOdbcChar) {
        creator->designateFixedChar(columnLength, static_cast<EncodingEnum>(encoding));
      } else {
        creator->designateVariableChar(columnLength, static_cast<EncodingEnum>(encoding));
      }
      // Only encoding 7, the locale's, is bound as CHAR. Code page 1208, for example, gives
      // encoding 0 and so BINARY, which ODBC transfers without character conversion; it also gets
      // no room for a terminator below.
      typeCode = encoding == 7 ? kCChar : kCBinary;
      break;
    }
    case kOdbcDecimal:
    case kOdbcNumeric: {
      std::unique_ptr<EditedNumericFormattingOptions> options(
          newEditedNumericFormattingOptions());
      options->setDecimalPoint(".");
      options->setThousandsSeparator("");
      const int32_t p = columnFormat.getPrecision();
      const int32_t s = columnFormat.hasScale() ? columnFormat.getScale() : 0;
      // Room for the digits, a sign and, with a scale, the decimal point. DECIMAL(10,2) gives 12,
      // just enough for -12345678.90; DECIMAL(5,0) gives 6.
      const uint32_t n = static_cast<uint32_t>(p + (s > 0 ? 2 : 1));
      // Numbers are written with a point whatever the server's separator is, with p - s digits
      // before it and s after it: 8 and 2 for DECIMAL(10,2).
      if (isWriting()) {
        creator->designateEditedNumericWithDigits(*options, n, p - s, s, 2,
                                                  static_cast<EncodingEnum>(9));
      } else {
        // Text that is read carries the server's own separator, so the point set above is
        // replaced. The width is the larger of the computed one and the reported display size,
        // with a negative display size counted as 0.
        options->setDecimalPoint(connection_->getDecimalSeparator());
        const uint32_t display =
            static_cast<uint32_t>(std::max<int32_t>(odbcFormat->getDisplaySize(), 0));
        creator->designateVariableEditedNumeric(*options, std::max(n, display),
                                                static_cast<EncodingEnum>(9));
      }
      typeCode = kCChar;
      break;
    }
    case kOdbcDouble:
    case kOdbcFloat:
      creator->designateBinaryFloat(8);
      typeCode = kCDouble;
      break;
    case kOdbcInteger:
      creator->designateBinaryInteger(4, true, 0, 0);
      typeCode = kCLong;
      break;
    case kOdbcLongVarBinary:
    case kOdbcBlob:
      lobKind = 0;
      break;
    case kOdbcLongVarChar:
    case kOdbcClob:
      lobKind = 1;
      typeCode = kCChar;
      break;
    case kOdbcReal:
      creator->designateBinaryFloat(4);
      typeCode = kCFloat;
      break;
    case kOdbcSmallInt:
      creator->designateBinaryInteger(2, true, 0, 0);
      typeCode = kCShort;
      break;
    case kOdbcTimestamp:
    case kOdbcTypeTimestamp: {
      const int32_t display = odbcFormat->getDisplaySize();
      // The text up to the seconds takes 19 characters and the point one more; the rest are
      // fraction digits. A display size of 23 gives 3 digits, 19 or 20 gives none.
      creator->designateODBCTimestamp(display >= 21 ? display - 20 : 0);
      typeCode = kCChar;
      break;
    }
    case kOdbcTinyInt: {
      const bool isSigned = columnFormat.getDataType()->getTypeFlag();
      creator->designateBinaryInteger(1, isSigned, 0, 0);
      typeCode = isSigned ? kCSTinyInt : kCUTinyInt;
      break;
    }
    case kOdbcTypeDate:
      creator->designateODBCDate();
      typeCode = kCChar;
      break;
    case kOdbcTypeTime:
      creator->designateODBCTime();
      typeCode = kCChar;
      break;
    case kOdbcVarBinary:
      creator->designateVariableRaw(columnLength);
      break;
    case kOdbcWChar:
    case kOdbcWVarChar: {
      int32_t bytesPerCharacter = 0;
      int32_t encoding = 0;
      bool variable = code == kOdbcWVarChar;
      // The translation code fixes the bytes per character and the encoding. WCHAR(10) becomes 40
      // bytes under code 0 and 20 under code 1. Code 0 is UTF-8, where characters differ in width,
      // so even a fixed column is designated as variable there. Another code ends in an internal
      // error.
      switch (connection_->getUnicodeTranslationCode()) {
        case 0:
          bytesPerCharacter = 4;
          encoding = 0;
          variable = true;
          break;
        case 1:
          bytesPerCharacter = 2;
          encoding = 1;
          break;
        case 4:
          bytesPerCharacter = 4;
          encoding = 4;
          break;
        default:
          reportInternalError(kOdbcBindFieldInformationSource, 236);
      }
      const uint32_t bytes = static_cast<uint32_t>(bytesPerCharacter) * columnLength;
      if (variable) {
        creator->designateVariableChar(bytes, static_cast<EncodingEnum>(encoding));
      } else {
        creator->designateFixedChar(bytes, static_cast<EncodingEnum>(encoding));
      }
      typeCode = kCWChar;
      break;
    }
    case kOdbcWLongVarChar:
    case kOdbcLongVarGraphic:
    case kOdbcDbClob:
      lobKind = 2;
      typeCode = kCChar;
      break;
    case kOdbcGraphic:
      // The length counts double-byte characters, so GRAPHIC(10) takes 20 bytes.
      creator->designateFixedChar(2 * columnLength, static_cast<EncodingEnum>(1));
      typeCode = kCWChar;
      break;
    case kOdbcVarGraphic:
      creator->designateVariableChar(2 * columnLength, static_cast<EncodingEnum>(1));
      typeCode = kCWChar;
      break;
    default:
      // DATE, GUID, TIME and codes the wrapper does not map have no bind format: the base
      // reports the column as not supported (2107) instead of stopping the run.
      return;
  }
  if (lobKind >= 0) {
    const ValueFormat* columnValue = columnFormat.getValueFormat();
    auto* handle = dynamic_cast<OdbcLOBObject*>(columnValue->getLobInfo());
    if (handle == nullptr) reportInternalError(kOdbcBindFieldInformationSource, 262);
    // The column's own large object stays as it is: the statement and terminator width belong to
    // this binding only, so they are set on a clone that goes into the bind format.
    auto* own = static_cast<OdbcLOBObject*>(handle->clone());
    own->setStatement(statement_);
    own->setTerminatorWidth(lobKind);
    const uint32_t m = isWriting() ? 8 : 0;
    creator->designateLob(m, m, own);
  }
  bindFormat = creator->getValueFormat();
  if (bindFormat == nullptr) return;
  // A character column read into a Unicode field travels as UTF-16.
  if (getValueType(*bindFormat) == 1 && isUnicodeEncoding(ValueFormat::getEncoding(fieldFormat)) &&
      !isUnicodeEncoding(ValueFormat::getEncoding(*bindFormat))) {
    // The first format belongs to this method until it returns and has to be deleted before it is
    // replaced. The test above looks only at the two formats, not at the direction.
    delete bindFormat;
    // Two bytes are allowed per unit of column length, so a column of length 30 gets 60 bytes.
    // Fixed columns become variable here too.
    creator->designateVariableChar(2 * static_cast<uint32_t>(characterLength),
                                   static_cast<EncodingEnum>(1));
    bindFormat = creator->getValueFormat();
    typeCode = kCWChar;
  }
  // Comes before the length is taken, so that the length is that of the terminated format.
  if (connection_->getDbmsId() == kDbmsInformix && isWriting() && code == kOdbcTypeDate) {
    ValueFormat::addNullTerminator(*bindFormat);
  }
  length = static_cast<int32_t>(bindFormat->getByteLength());
  // Has to follow the switch to UTF-16, which turns CHAR into WCHAR and with it the extra room
  // from one byte into two.
  if (!isWriting() && typeCode == kCChar) length += 1;
  if (!isWriting() && typeCode == kCWChar) length += 2;
}

void OdbcBindFieldInformation::mapFieldFormat(const ValueFormat& fieldFormat,
                                              ValueFormat*& bindFormat, int32_t& typeCode,
                                              int32_t& length) {
  // The message is only recorded; the designation below still runs.
  if (fieldFormat.getLobInfo() != nullptr) {
    setMessage(new StatusMessage(kMsgLobBySqlText, 2));
  }
  ODBCBindFormatDesignator designator(connection_);
  // The field format calls back the designator method for its kind, and the designator keeps the
  // resulting format, C type and length for the calls below.
  fieldFormat.designateInto(designator);
  bindFormat = designator.takeBindFormat();
  // Type code and length keep the caller's values here, unlike in mapColumnFormat, which presets
  // them.
  if (bindFormat == nullptr) return;
  typeCode = designator.getCType();
  length = designator.getLength();
}

void OdbcBindFieldInformation::describeParameter(const ColumnInformation* column) {
  // With no column to go by, the bound data describes itself: its C type code stands in for the
  // SQL type code, and its length is the size.
  if (column == nullptr) {
    sqlType_.set(getBindTypeCode());
    columnSize_.set(getBindDataLength());
    decimalDigits_.set(0);
    return;
  }
  ColumnFormat* format = column->getColumnFormat();
  const DatabaseDataType* type = format->getDataType();
  // A type without a code becomes 0, which matches none of the type codes tested below.
  int32_t code = type->hasTypeCode() ? type->getTypeCode() : 0;
  const DbmsId id = connection_->getDbmsId();
  if (getBindTypeCode() == kCChar) {
    // SQL Server decimals bound as text are described as CHAR, so they take the bound length and 0
    // digits below instead of precision and scale. Money types keep their own code.
    if (id == kDbmsSqlServer && (code == kOdbcDecimal || code == kOdbcNumeric) &&
        !type->isMoneyType()) {
      code = kOdbcChar;
    }
    if (id == kDbmsVertica && (code == kOdbcTimestamp || code == kOdbcTypeTimestamp)) {
      code = kOdbcChar;
    }
  } else if (getBindTypeCode() == kCBinary && id == kDbmsDb2 &&
             (code == kOdbcChar || code == kOdbcVarChar)) {
    // Applies to character columns that mapColumnFormat bound as BINARY because of their encoding.
    // The size is still the column's length, since hasLength asks the column's type and not the
    // changed code.
    code = kOdbcBinary;
  }
  sqlType_.set(code);
  if (code == kOdbcChar) {
    columnSize_.set(getBindDataLength());
    decimalDigits_.set(0);
  } else {
    int32_t size = 0;
    const auto* odbcFormat = dynamic_cast<const OdbcColumnFormat*>(format);
    if (code == kOdbcGuid) {
      // The text form of a GUID: 32 hexadecimal digits and 4 hyphens.
      size = 36;
    } else if (type->hasLength()) {
      size = format->getLength();
    } else if (type->hasPrecision()) {
      size = format->getPrecision();
    } else if ((code == kOdbcTimestamp || code == kOdbcTypeTimestamp) && odbcFormat != nullptr) {
      size = odbcFormat->getDisplaySize();
    }
    // DECIMAL(10,2) arrives here with its precision, 10, and gets 2 digits below; INTEGER takes
    // neither length nor precision and is described with 0 and 0.
    columnSize_.set(size);
    int32_t digits = 0;
    if (type->hasScale()) {
      digits = format->getScale();
    } else if (code == kOdbcTimestamp || code == kOdbcTypeTimestamp) {
      // hasScale is false for timestamps, so their fraction digits come from the connection, which
      // may have to ask the server for them the first time.
      digits = connection_->getTimestampFractionDigits();
    }
    decimalDigits_.set(digits);
  }
  // Comes last because it replaces whatever size was set above.
  if (getBindFormat()->getLobInfo() != nullptr && id == kDbmsSqlServer) {
    columnSize_.set(0x3FFFFFFF);
  }
}
