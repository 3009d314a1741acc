// Bind formats of values bound by SQL text.
#include "common/DatabaseIo/ODBC/ODBCBindFormatDesignator.h"

#include <algorithm>

#include "common/DatabaseIo/ODBC/OdbcBindFieldInformation.h"
#include "common/DatabaseIo/ODBC/OdbcDataType.h"
#include "common/DatabaseIo/ODBC/OdbcDatabaseConnection.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/DateTimePattern.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {
// Turns a value format's description of itself into the format in which the value is exchanged
// through ODBC. The value format calls one designate method; that method has creator_ build the
// bind format, and take then stores it with its C type and length for the caller to fetch. Numbers
// become 64-bit integers, doubles or text, and dates and times travel as text. Formats not
// expected here end in an internal error or an exception.
const char kODBCBindFormatDesignatorSource[] =
    "HalvornEngine/implementation/DatabaseIo/ODBC/ODBCBindFormatDesignator";
}

ODBCBindFormatDesignator::ODBCBindFormatDesignator(OdbcDatabaseConnection* connection)
    : connection_(connection), creator_(newValueFormatCreator()) {}

ODBCBindFormatDesignator::~ODBCBindFormatDesignator() { delete bindFormat_; }

// Ownership passes to the caller, so the destructor no longer deletes the format and a second call
// returns null. The C type and length stay readable afterwards.
ValueFormat* ODBCBindFormatDesignator::takeBindFormat() {
  ValueFormat* format = bindFormat_;
  bindFormat_ = nullptr;
  return format;
}

// Must follow a designation on creator_, whose format it fetches. A format from an earlier
// designation that was not taken is deleted first, and a null format gives length 0.
void ODBCBindFormatDesignator::take(int32_t cType) {
  delete bindFormat_;
  bindFormat_ = creator_->getValueFormat();
  cType_ = cType;
  length_ = bindFormat_ != nullptr ? static_cast<int32_t>(bindFormat_->getByteLength()) : 0;
}

void ODBCBindFormatDesignator::designateNumericText(std::uint32_t n) {
  std::unique_ptr<EditedNumericFormattingOptions> options(newEditedNumericFormattingOptions());
  const DbmsId id = connection_->getDbmsId();
  // Excel and Access keep the default options; the other systems get a point as decimal sign and
  // no thousands separator, whatever the defaults are.
  if (id != kDbmsExcel && id != kDbmsAccess) {
    options->setDecimalPoint(".");
    options->setThousandsSeparator("");
  }
  // Longer requests are cut to 64 characters: 20 stays 20, while 100 becomes 64.
  creator_->designateFixedEditedNumeric(*options, std::min<std::uint32_t>(n, 64), 2,
                                        static_cast<EncodingEnum>(9));
  take(kCChar);
}

void ODBCBindFormatDesignator::designateFixedChar(std::uint32_t length, EncodingEnum) {
  // The VARCHAR limit reported by the connection also bounds fixed text, and 0 means that no limit
  // is applied. With a limit of 8000, a length of 10000 becomes 8000; with 0 it stays 10000. The
  // requested encoding is ignored.
  const uint64_t most = static_cast<uint64_t>(connection_->getTypeInfoNumber(kOdbcVarChar));
  creator_->designateFixedChar(most != 0 && most < length ? static_cast<uint32_t>(most) : length,
                               static_cast<EncodingEnum>(9));
  take(kCChar);
}

void ODBCBindFormatDesignator::designateVariableChar(std::uint32_t maxLength, EncodingEnum) {
  const uint64_t most = static_cast<uint64_t>(connection_->getTypeInfoNumber(kOdbcVarChar));
  creator_->designateVariableChar(
      most != 0 && most < maxLength ? static_cast<uint32_t>(most) : maxLength,
      static_cast<EncodingEnum>(9));
  take(kCChar);
}

void ODBCBindFormatDesignator::designateBinaryFloat(std::uint32_t length) {
  // Shorter floats are widened to 8 bytes, because the C type is a double; a longer one has no
  // counterpart here.
  if (length > 8) reportInternalError(kODBCBindFormatDesignatorSource, 212);
  creator_->designateBinaryFloat(8);
  take(kCDouble);
}

void ODBCBindFormatDesignator::designateBinaryInteger(std::uint32_t length, bool isSigned,
                                                      std::int32_t scale, std::int32_t) {
  if (scale != 0) reportInternalError(kODBCBindFormatDesignatorSource, 220);
  // The bind type is a signed 64-bit integer, so unsigned values fit for certain only up to 7
  // bytes (at most 72057594037927935). An unsigned 8-byte value can exceed the signed range and
  // therefore goes as text.
  if (length > (isSigned ? 8u : 7u)) {
    designateNumericText(isSigned ? 20 : 19);
    return;
  }
  creator_->designateBinaryInteger(8, true, 0, 0);
  take(kCSBigInt);
}

void ODBCBindFormatDesignator::designateBigEndianBinaryInteger(std::uint32_t length,
                                                               bool isSigned) {
  designateBinaryInteger(length, isSigned, 0, 0);
}

void ODBCBindFormatDesignator::designatePlainDecimalUnsigned(std::uint32_t length, EncodingEnum) {
  designateNumericText(length);
}

void ODBCBindFormatDesignator::designatePlainDecimalSeparateSign(std::uint32_t length, bool,
                                                                 EncodingEnum) {
  designateNumericText(length);
}

void ODBCBindFormatDesignator::designatePlainDecimalOverpunchedSign(std::uint32_t length,
                                                                    std::int32_t, bool,
                                                                    EncodingEnum) {
  // An overpunched sign shares a position with a digit, but in text it needs its own: 5 positions
  // such as 1234N become the 6 characters of -12345.
  designateNumericText(length + 1);
}

void ODBCBindFormatDesignator::designateEditedNumericWithDigits(
    const EditedNumericFormattingOptions&, std::uint32_t length, std::int32_t, std::int32_t,
    std::int32_t, EncodingEnum) {
  designateNumericText(length);
}

void ODBCBindFormatDesignator::designateFixedEditedNumeric(const EditedNumericFormattingOptions&,
                                                           std::uint32_t length, std::int32_t,
                                                           EncodingEnum) {
  designateNumericText(length);
}

void ODBCBindFormatDesignator::designateVariableEditedNumeric(
    const EditedNumericFormattingOptions&, std::uint32_t maxLength, EncodingEnum) {
  designateNumericText(maxLength);
}

void ODBCBindFormatDesignator::designatePackedDecimal(std::uint32_t length, std::int32_t) {
  // Each byte holds two half-bytes, the last of them the sign: 5 bytes carry 9 digits and a sign,
  // giving 10 characters. The cap of 64 takes effect above 32 bytes.
  designateNumericText(2 * length);
}

void ODBCBindFormatDesignator::designateCharDate(const DateTimePattern& pattern, std::uint32_t,
                                                 const LocaleConventions*, const char*,
                                                 EncodingEnum) {
  // Clearing the bit of value 2 makes patterns with and without it equal: 255 and 253 both select
  // the timestamp, 15 and 13 the date. The timestamp value 253 is the sum of the date's 13 and the
  // time's 240.
  const int32_t parts = pattern.getParts() & ~2;
  if (parts == 253) {
    // Takes the smaller number of fraction digits, so a pattern with 9 on a connection with 6 is
    // bound with 6.
    creator_->designateODBCTimestamp(
        std::min(pattern.getFractionDigits(), connection_->getTimestampFractionDigits()));
  } else if (parts == 13) {
    creator_->designateODBCDate();
  } else if (parts == 240) {
    creator_->designateODBCTime();
  } else {
    // Any other combination of parts designates nothing. On a fresh designator the format stays
    // null and the C type and length stay 0, so the caller must check for null.
    return;
  }
  take(kCChar);
}

void ODBCBindFormatDesignator::designateODBCTime() {
  // A value format that is already an ODBC time ends here with an exception; time patterns get
  // theirs from creator_ in designateCharDate instead.
  throwRuntimeExceptionWithStatus("false", kODBCBindFormatDesignatorSource,
                                  "ODBCBindFormatDesignator::designateODBCTime_1");
}

void ODBCBindFormatDesignator::designateBit(std::uint32_t) {
  creator_->designateBit(1);
  take(kCBit);
  // Has to come after take, which sets the length from the format.
  length_ = 1;
}

void ODBCBindFormatDesignator::designateLob(std::uint32_t maxLength, std::uint32_t minLength,
                                            LOBObject* largeObject) {
  // The size limits and the large object are passed on unchanged, without the VARCHAR limit used
  // for text.
  creator_->designateLob(maxLength, minLength, largeObject);
  take(kCLargeObject);
}

// Formats that a value bound by SQL text never has.
void ODBCBindFormatDesignator::designateNumericString(std::uint32_t, EncodingEnum) {
  // The number passed differs from method to method, so a report shows which format was refused.
  reportInternalError(kODBCBindFormatDesignatorSource, 301);
}
void ODBCBindFormatDesignator::designateVariableScientificNotation(std::uint32_t, EncodingEnum) {
  reportInternalError(kODBCBindFormatDesignatorSource, 304);
}
void ODBCBindFormatDesignator::designateFixedScientificNotation(std::uint32_t, EncodingEnum) {
  reportInternalError(kODBCBindFormatDesignatorSource, 307);
}
void ODBCBindFormatDesignator::designateInternalEN(std::uint32_t) {
  reportInternalError(kODBCBindFormatDesignatorSource, 310);
}
void ODBCBindFormatDesignator::designateOracleNumber() {
  reportInternalError(kODBCBindFormatDesignatorSource, 313);
}
void ODBCBindFormatDesignator::designateSybaseNumeric() {
  reportInternalError(kODBCBindFormatDesignatorSource, 316);
}
void ODBCBindFormatDesignator::designateSybaseMoney(bool) {
  reportInternalError(kODBCBindFormatDesignatorSource, 319);
}
void ODBCBindFormatDesignator::designateODBCTimestamp(std::int32_t) {
  // Timestamps and dates are refused only as source formats; designateCharDate still creates them
  // as bind formats through creator_.
  reportInternalError(kODBCBindFormatDesignatorSource, 322);
}
void ODBCBindFormatDesignator::designateODBCDate() {
  reportInternalError(kODBCBindFormatDesignatorSource, 325);
}
void ODBCBindFormatDesignator::designateOracleDate(std::int32_t) {
  reportInternalError(kODBCBindFormatDesignatorSource, 328);
}
void ODBCBindFormatDesignator::designateTeradataDate() {
  reportInternalError(kODBCBindFormatDesignatorSource, 331);
}
void ODBCBindFormatDesignator::designateByteSimulatedBit() {
  reportInternalError(kODBCBindFormatDesignatorSource, 334);
}
void ODBCBindFormatDesignator::designateDisplayableBit() {
  reportInternalError(kODBCBindFormatDesignatorSource, 337);
}
void ODBCBindFormatDesignator::designateFixedRaw(std::uint32_t) {
  reportInternalError(kODBCBindFormatDesignatorSource, 340);
}
void ODBCBindFormatDesignator::designateVariableRaw(std::uint32_t) {
  reportInternalError(kODBCBindFormatDesignatorSource, 343);
}
void ODBCBindFormatDesignator::designateDisplayableHexRaw(std::uint32_t) {
  reportInternalError(kODBCBindFormatDesignatorSource, 346);
}
void ODBCBindFormatDesignator::designateDisplayableBase64Raw(std::uint32_t) {
  reportInternalError(kODBCBindFormatDesignatorSource, 349);
}
