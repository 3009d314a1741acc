// Teradata bind formats.
#include "common/DatabaseIo/Teradata/TeradataBindFieldInformation.h"

#include <algorithm>
#include <memory>

#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/Teradata/TeradataColumnFormat.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {
// Chooses how a described column travels: it copies the column's value format, changes the copy
// according to the column's type code and the client encoding, and returns it with the type code
// and byte length to bind with. mapColumnFormat leads here, while the two other mapping schemes
// stop with an internal error. The client encoding therefore has to be set before a column is
// mapped.
const char kTeradataBindFieldInformationSource[] =
    "HalvornEngine/implementation/DatabaseIo/Teradata/TeradataBindFieldInformation";
constexpr int32_t kLongestText = 64000;

int32_t byteLengthOf(const ValueFormat& format) {
  return static_cast<int32_t>(format.getByteLength());
}

// "YYYY-MM-DD" in the local encoding.
ValueFormat* newDateText() {
  std::unique_ptr<DatePattern> pattern(newDatePattern());
  pattern->addYear(false);
  pattern->addLiteral("-");
  pattern->addMonth(false, false);
  pattern->addLiteral("-");
  pattern->addDay(false, false);
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  // The length 10 is the four year digits, two each for month and day, and the two hyphens. The
  // caller owns the returned format.
  creator->designateCharDate(*pattern, 10, nullptr, nullptr, kEncodingLocal);
  return creator->getValueFormat();
}
}  // namespace

bool TeradataBindFieldInformation::findBindFormatBySpecificScheme(const ValueFormat&,
                                                                  ColumnFormat&, int32_t&,
                                                                  int32_t&) {
  reportInternalError(kTeradataBindFieldInformationSource, 61);
}

void TeradataBindFieldInformation::mapFieldFormat(const ValueFormat&, ValueFormat*&, int32_t&,
                                                  int32_t&) {
  reportInternalError(kTeradataBindFieldInformationSource, 66);
}

void TeradataBindFieldInformation::getBindFormatForColumn(ColumnFormat& columnFormat,
                                                          ValueFormat*& bindFormat,
                                                          int32_t& typeCode, int32_t& length) {
  // The value format is computed first because the test and the copy below both depend on it.
  columnFormat.computeValueFormat();
  if (!columnFormat.hasValueFormat()) reportInternalError(kTeradataBindFieldInformationSource, 75);
  // The cast is unchecked, so the column format passed in must be a TeradataColumnFormat.
  const int32_t columnCode = static_cast<TeradataColumnFormat&>(columnFormat).getTypeCode();
  // Working on a copy leaves the column's own format as described, and the smart pointer frees the
  // copy if a later step throws.
  std::unique_ptr<ValueFormat> format(
      static_cast<ValueFormat*>(columnFormat.getValueFormat()->clone()));
  typeCode = columnCode;

  // Dates and times are bound as fixed-length text.
  if (columnCode == teradata::kTime || columnCode == teradata::kTimestamp ||
      columnCode == teradata::kDate) {
    typeCode = teradata::kChar;
    // Only a date gets a new format; times and timestamps keep the copied one and change just
    // their type code.
    if (columnCode == teradata::kDate) format.reset(newDateText());
  }

  // A column of 20 characters gets 60 bytes, one of 30000 gets 64000 instead of 90000, and a
  // negative length counts as 0.
  const int32_t limit =
      std::min(std::max(columnFormat.getCharacterLength(), 0) * 3, kLongestText);
  // The test uses the column's own code, not typeCode, which is already kChar for dates and times;
  // otherwise those would be re-encoded here as text columns.
  if (columnCode == teradata::kChar) {
    if (clientEncoding_ == kEncodingDefaultAscii) {
      ValueFormat::setEncoding(*format, kEncodingLocal);
    } else {
      std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
      creator->designateVariableChar(static_cast<uint32_t>(limit),
                                     static_cast<EncodingEnum>(clientEncoding_));
      format.reset(creator->getValueFormat());
      // The type code must change along with the format, which is now of variable length.
      typeCode = teradata::kVarchar;
    }
  } else if (columnCode == teradata::kVarchar || columnCode == teradata::kLongVarchar) {
    if (clientEncoding_ == kEncodingDefaultAscii) {
      ValueFormat::setEncoding(*format, kEncodingLocal);
    } else {
      ValueFormat::setEncoding(*format, static_cast<EncodingEnum>(clientEncoding_));
      // adjustLength is given a difference, not a length: with a limit of 60 and a present length
      // of 20 it receives 40, and a negative value shrinks the format.
      format->adjustLength(limit - byteLengthOf(*format));
    }
  }
  // The length is read after every adjustment so that it matches the format handed over. Releasing
  // the pointer last makes the caller the owner and leaves bindFormat untouched if something above
  // throws.
  length = byteLengthOf(*format);
  bindFormat = format.release();
}
