// Bind formats and converters of Sybase columns and of fields bound by SQL text.
#include "common/DatabaseIo/Sybase/SybaseBindFieldInformation.h"

#include <algorithm>
#include <memory>
#include <string>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/Sybase/SybaseColumnFormat.h"
#include "common/DatabaseIo/Sybase/SybaseConverters.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseConnection.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/DateTimePattern.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/RefusingValueFormatDesignator.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverterCreatorAllConversions.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {
// Decides in which form a value crosses between a record field and the Sybase client, and which
// converter bridges the two. A described column goes through mapColumnFormat, which switches on
// the server's type code; a field without a description goes through mapFieldFormat, where the
// field format calls back into a SybaseBindFormatDesignator that keeps the choice. createConverter
// then works from the column's type code and the direction: numerics and money are written in
// native form but read as text, while dates are text both ways. The number texts share
// clientNumberOptions, so their point and grouping agree.
const char kSource[] = "HalvornEngine/implementation/DatabaseIo/Sybase/SybaseBindFieldInformation";
const auto kDefaultEncoding = static_cast<EncodingEnum>(9);

// Numbers travel to and from the client as plain texts with a "." and no grouping.
std::unique_ptr<EditedNumericFormattingOptions> clientNumberOptions() {
  std::unique_ptr<EditedNumericFormattingOptions> options(newEditedNumericFormattingOptions());
  options->setDecimalPoint(".");
  options->setThousandsSeparator("");
  return options;
}

// The decimal point and encoding of an edited-numeric format (empty for other formats).
class EditedNumericQuestion : public RefusingValueFormatDesignator {
 public:
  void designateFixedEditedNumeric(const EditedNumericFormattingOptions& options, std::uint32_t,
                                   std::int32_t, EncodingEnum encoding) override {
    answer(options, encoding);
  }
  void designateVariableEditedNumeric(const EditedNumericFormattingOptions& options,
                                      std::uint32_t, EncodingEnum encoding) override {
    answer(options, encoding);
  }
  void refuse() override { decimalPoint.clear(); }
  std::string decimalPoint;
  EncodingEnum encoding = kDefaultEncoding;

 private:
  void answer(const EditedNumericFormattingOptions& options, EncodingEnum e) {
    decimalPoint = options.getDecimalPoint();
    encoding = e;
  }
};

// Whether a field format is an edited numeric with "." as decimal point in the encoding of the
// client's number texts.
bool hasPointAsDecimal(const ValueFormat& format) {
  // The field format answers by calling one of the designate methods above. A decimal comma ends
  // the test at once. Otherwise the client's text format is built and asked the same question, so
  // both encodings are compared as the formats themselves report them. The length 40 has no
  // influence, because the question ignores lengths.
  EditedNumericQuestion field;
  format.designateInto(field);
  if (field.decimalPoint != ".") return false;
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateVariableEditedNumeric(*clientNumberOptions(), 40, kDefaultEncoding);
  std::unique_ptr<ValueFormat> text(creator->getValueFormat());
  if (text == nullptr) return false;
  EditedNumericQuestion client;
  text->designateInto(client);
  return client.decimalPoint == "." && client.encoding == field.encoding;
}

// Null counts as length 0, so callers can store the length without first checking whether a format
// was made.
int32_t byteLength(const ValueFormat* format) {
  return format != nullptr ? static_cast<int32_t>(format->getByteLength()) : 0;
}
}  // namespace

// The lengths follow from the parts. Month name, day and year with two blanks take 3+1+2+1+4 = 11
// characters. The time takes 14: two each for hour, minute and second, three for the fraction, two
// for AM or PM and three separators. Both with a blank between them make 11+1+14 = 26. A change to
// the pattern must change these numbers too.
void designateSybaseCharDate(ValueFormatCreator& creator, int32_t kind) {
  std::unique_ptr<DatePattern> pattern(newDatePattern());
  uint32_t length = 26;
  if (kind != sybase::kTime) {
    pattern->addMonthName(true);
    pattern->addLiteral(" ");
    pattern->addDay(false, false);
    pattern->addLiteral(" ");
    pattern->addYear(false);
    length = 11;
  }
  if (kind != sybase::kDate) {
    // The blank separates the time from a date before it; a time alone starts with the hour.
    if (kind != sybase::kTime) pattern->addLiteral(" ");
    pattern->addHour(true, false);
    pattern->addLiteral(":");
    pattern->addMinute(false);
    pattern->addLiteral(":");
    pattern->addSecond(false, 3);
    pattern->addAmPm(true);
    length = kind == sybase::kTime ? 14 : 26;
  }
  creator.designateCharDate(*pattern, length, nullptr, nullptr, static_cast<EncodingEnum>(7));
}

SybaseBindFieldInformation::SybaseBindFieldInformation(
    ValueFormatConversionEnvironment* environment, SybaseDatabaseConnection* connection)
    : BindFieldInformation(environment), connection_(connection), environment_(environment) {
  // mapOldServerDateTypes uses the connection without a check, so a null one has to be stopped
  // here.
  if (connection_ == nullptr) {
    throwRuntimeExceptionWithStatus("dbConnectionPtr!=NULL", kSource,
                                    "SybaseBindFieldInformation::SybaseBindFieldInformation_1");
  }
}

int32_t SybaseBindFieldInformation::mapOldServerDateTypes(int32_t code) const {
  // The mapping changes the width of the text: a DATE read from such a server is bound with the 26
  // characters of a date-time instead of 11. When writing, the code stays as it is.
  if (!isWriting() && connection_->getServerKind() == SybaseDatabaseConnection::kIq &&
      connection_->getMajorVersion() <= 14 && (code == sybase::kDate || code == sybase::kTime)) {
    return sybase::kDateTime;
  }
  return code;
}

void SybaseBindFieldInformation::mapColumnFormat(const ValueFormat&, ColumnFormat& columnFormat,
                                                 ValueFormat*& bindFormat, int32_t& typeCode,
                                                 int32_t& length) {
  // The outputs are cleared first because the default branch returns without touching them, and a
  // null format is how the caller learns that the type has no bind form.
  bindFormat = nullptr;
  typeCode = 0;
  length = 0;
  auto* sybaseFormat = dynamic_cast<SybaseColumnFormat*>(&columnFormat);
  if (sybaseFormat == nullptr) reportInternalError(kSource, 86);
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  const int32_t code = mapOldServerDateTypes(sybaseFormat->getTypeCode());
  // A negative length becomes 0; cast directly, -1 would turn into 4294967295.
  const uint32_t l = columnFormat.getLength() < 0 ? 0 : static_cast<uint32_t>(columnFormat.getLength());
  const int32_t precision = columnFormat.hasPrecision() ? columnFormat.getPrecision() : 0;
  const int32_t scale = columnFormat.hasScale() ? columnFormat.getScale() : 0;
  switch (code) {
    case sybase::kChar:
      creator->designateFixedChar(l, kDefaultEncoding);
      typeCode = sybase::kChar;
      break;
    case sybase::kVarChar:
      // CHAR and VARCHAR share one client type code, as do BINARY and VARBINARY below; only the
      // bind format keeps the difference between fixed and variable length.
      creator->designateVariableChar(l, kDefaultEncoding);
      typeCode = sybase::kChar;
      break;
    case sybase::kBinary:
      creator->designateFixedRaw(l);
      typeCode = sybase::kBinary;
      break;
    case sybase::kVarBinary:
      creator->designateVariableRaw(l);
      typeCode = sybase::kBinary;
      break;
    case sybase::kTinyInt:
      // The one unsigned integer here: a TINYINT runs from 0 to 255, while the two wider types are
      // signed.
      creator->designateBinaryInteger(1, false, 0, 0);
      typeCode = code;
      break;
    case sybase::kSmallInt:
      creator->designateBinaryInteger(2, true, 0, 0);
      typeCode = code;
      break;
    case sybase::kInt:
      creator->designateBinaryInteger(4, true, 0, 0);
      typeCode = code;
      break;
    case sybase::kReal:
      creator->designateBinaryFloat(4);
      typeCode = code;
      break;
    case sybase::kFloat:
      creator->designateBinaryFloat(8);
      typeCode = code;
      break;
    case sybase::kBit:
      creator->designateByteSimulatedBit();
      typeCode = code;
      break;
    case sybase::kDateTime:
    case sybase::kSmallDateTime:
    case sybase::kDate:
    case sybase::kTime:
      // Dates are bound as client texts in both directions, hence the character type code in place
      // of the column's own. The mapped code is used, so an old server's DATE gets the date-time
      // pattern.
      designateSybaseCharDate(*creator, code);
      typeCode = sybase::kChar;
      break;
    case sybase::kMoney:
    case sybase::kSmallMoney:
    case sybase::kNumeric:
    case sybase::kDecimal:
      // Writing binds the server's own representation, which the converters from createConverter
      // fill in. Reading binds a text instead, so the type code becomes the character one.
      if (isWriting()) {
        if (code == sybase::kMoney || code == sybase::kSmallMoney) {
          creator->designateSybaseMoney(code == sybase::kSmallMoney);
        } else {
          creator->designateSybaseNumeric();
        }
        typeCode = code;
      } else {
        // Precision counts all digits, so the places before the point are the difference:
        // precision 10 and scale 2 give 8 before and 2 after.
        creator->designateEditedNumericWithDigits(*clientNumberOptions(),
                                                  static_cast<uint32_t>(sybaseFormat->getDisplayLength()),
                                                  precision - scale, scale, 2, kDefaultEncoding);
        typeCode = sybase::kChar;
      }
      break;
    default:
      // TEXT, IMAGE, UNICHAR and the codes without a row: no bind format (the base's 2107).
      return;
  }
  bindFormat = creator->getValueFormat();
  // The length is taken from the finished format, so it covers whatever that format adds to the
  // column's own length.
  length = byteLength(bindFormat);
}

void SybaseBindFieldInformation::mapFieldFormat(const ValueFormat& fieldFormat,
                                                ValueFormat*& bindFormat, int32_t& typeCode,
                                                int32_t& length) {
  SybaseBindFormatDesignator designator;
  fieldFormat.designateInto(designator);
  // Taking the format moves ownership out of the local designator, whose destructor would
  // otherwise delete it. The type code and length are separate members and stay readable
  // afterwards. When nothing was chosen, the outputs keep the values the caller gave them.
  ValueFormat* chosen = designator.takeBindFormat();
  if (chosen == nullptr) return;
  bindFormat = chosen;
  typeCode = designator.getTypeCode();
  length = designator.getLength();
}

ValueFormatConverter* SybaseBindFieldInformation::createNumericTextConverter(
    const ValueFormat& fieldFormat, uint32_t n) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  // The options object lives only until the end of this statement, long enough for the call that
  // reads it.
  creator->designateVariableEditedNumeric(*clientNumberOptions(), n, kDefaultEncoding);
  std::unique_ptr<ValueFormat> text(creator->getValueFormat());
  if (text == nullptr) reportInternalError(kSource, 193);
  if (text->equals(fieldFormat)) return nullptr;
  ValueFormatConverter* converter = createValueFormatConverter(environment_, fieldFormat, *text);
  // A field that cannot become a numeric text has no converter: the column is refused.
  return converter;
}

ValueFormatConverter* SybaseBindFieldInformation::createConverter(
    const ValueFormat& fieldFormat, const ValueFormat& bindFormat,
    const ColumnInformation& column) {
  ColumnFormat* columnFormat = column.getColumnFormat();
  // The cast also yields null for a missing column format, so a field without a column description
  // takes the base class's converter just like a foreign format does.
  auto* sybaseFormat = dynamic_cast<SybaseColumnFormat*>(columnFormat);
  if (sybaseFormat == nullptr) {
    return BindFieldInformation::createConverter(fieldFormat, bindFormat, column);
  }
  // This is the raw code, not the one mapped for old servers. The choice is the same either way,
  // because the four date codes are treated alike below.
  const int32_t code = sybaseFormat->getTypeCode();
  if (!isWriting() && (code == sybase::kDateTime || code == sybase::kSmallDateTime ||
                       code == sybase::kDate || code == sybase::kTime)) {
    ValueFormatConverter* inner =
        BindFieldInformation::createConverter(fieldFormat, bindFormat, column);
    // A missing inner converter must stay null; wrapping it would make an impossible conversion
    // look like a usable one.
    return inner != nullptr ? new SybaseCharDateToVarnholtDateConverter(inner) : nullptr;
  }
  if (isWriting() && (code == sybase::kNumeric || code == sybase::kDecimal)) {
    // Precision and scale are kept as a side effect for getNumericPrecision and getNumericScale,
    // so those getters are meaningful only after this method has run for the column.
    numericPrecision_ = columnFormat->hasPrecision() ? columnFormat->getPrecision() : 0;
    numericScale_ = columnFormat->hasScale() ? columnFormat->getScale() : 0;
    // The value goes through a text on its way to the native form. Its 40 characters hold 38
    // digits, a sign and a decimal point.
    auto* converter = new EditedNumericToSybaseNumericConverter(
        createNumericTextConverter(fieldFormat, 40), numericPrecision_, numericScale_,
        connection_);
    if (hasPointAsDecimal(fieldFormat)) converter->passPlainTexts();
    return converter;
  }
  if (isWriting() && (code == sybase::kMoney || code == sybase::kSmallMoney)) {
    const bool small = code == sybase::kSmallMoney;
    // The text lengths fit the extreme values: -214748.3648 has 12 characters for SMALLMONEY and
    // -922337203685477.5808 has 21 for MONEY.
    auto* converter = new EditedNumericToSybaseMoneyConverter(
        small, createNumericTextConverter(fieldFormat, small ? 12 : 21), connection_);
    if (hasPointAsDecimal(fieldFormat)) converter->passPlainTexts();
    return converter;
  }
  // Numbers and money being read end here as well, since their bind format is an ordinary text,
  // and so do dates being written.
  return BindFieldInformation::createConverter(fieldFormat, bindFormat, column);
}

SybaseBindFormatDesignator::SybaseBindFormatDesignator() : creator_(newValueFormatCreator()) {}

SybaseBindFormatDesignator::~SybaseBindFormatDesignator() { delete bindFormat_; }

ValueFormat* SybaseBindFormatDesignator::takeBindFormat() {
  ValueFormat* format = bindFormat_;
  // Clearing the member hands over ownership, so the destructor has nothing left to delete and a
  // second call returns null.
  bindFormat_ = nullptr;
  return format;
}

// Must directly follow a designate call on creator_, whose result it fetches. An earlier choice is
// deleted first, so a designator that is called twice keeps the last format and does not leak the
// first.
void SybaseBindFormatDesignator::take(int32_t typeCode) {
  delete bindFormat_;
  bindFormat_ = creator_->getValueFormat();
  typeCode_ = typeCode;
  length_ = byteLength(bindFormat_);
}

void SybaseBindFormatDesignator::designateNumericAsText(std::uint32_t n) {
  // The width is capped, so a field of 50 characters is bound with 38 and one of 20 keeps its 20.
  creator_->designateFixedEditedNumeric(*clientNumberOptions(), std::min<std::uint32_t>(n, 38), 2,
                                        kDefaultEncoding);
  take(sybase::kChar);
  if (bindFormat_ != nullptr) {
    ValueFormat::addNullTerminator(*bindFormat_);
    // take measured the format before the terminator was added, so the length has to be read
    // again.
    length_ = byteLength(bindFormat_);
  }
}

// The field's own encoding is ignored: character data is bound in the one encoding of this layer,
// and the difference is left to the converter.
void SybaseBindFormatDesignator::designateFixedChar(std::uint32_t length, EncodingEnum) {
  creator_->designateFixedChar(length, kDefaultEncoding);
  take(sybase::kChar);
}

void SybaseBindFormatDesignator::designateVariableChar(std::uint32_t maxLength, EncodingEnum) {
  creator_->designateVariableChar(maxLength, kDefaultEncoding);
  take(sybase::kChar);
}

void SybaseBindFormatDesignator::designateBinaryFloat(std::uint32_t length) {
  if (length > 8) {
    throwRuntimeExceptionWithStatus("length <= doubleSize", kSource,
                                    "SybaseBindFormatDesignator::designateBinaryFloat_1");
  }
  // Shorter floats are widened to 8 bytes, which represents every 4-byte value exactly; a longer
  // one was refused above because it could lose digits.
  creator_->designateBinaryFloat(8);
  take(sybase::kFloat);
}

void SybaseBindFormatDesignator::designateBinaryInteger(std::uint32_t length, bool isSigned,
                                                        std::int32_t scale, std::int32_t) {
  // A scaled integer gets no format at all, so mapFieldFormat leaves its outputs unchanged.
  if (scale != 0) return;
  // The target is a signed 4-byte integer. Three unsigned bytes reach 16777215 and fit, but four
  // reach 4294967295, beyond 2147483647, so an unsigned 4-byte field already goes as text.
  if (length <= (isSigned ? 4u : 3u)) {
    creator_->designateBinaryInteger(4, true, 0, 0);
    take(sybase::kInt);
    return;
  }
  // Up to 19 digits and a sign (signed), 19 digits unsigned... of 8 bytes: 20 and 19 places.
  designateNumericAsText(isSigned ? 20 : 19);
}

void SybaseBindFormatDesignator::designateBigEndianBinaryInteger(std::uint32_t length,
                                                                 bool isSigned) {
  // Byte order does not affect the choice of bind format. With scale 0 passed on, the early return
  // for scaled integers is not taken.
  designateBinaryInteger(length, isSigned, 0, 0);
}

void SybaseBindFormatDesignator::designatePlainDecimalUnsigned(std::uint32_t length,
                                                               EncodingEnum) {
  designateNumericAsText(length);
}

void SybaseBindFormatDesignator::designatePlainDecimalSeparateSign(std::uint32_t length, bool,
                                                                   EncodingEnum) {
  designateNumericAsText(length);
}

void SybaseBindFormatDesignator::designatePlainDecimalOverpunchedSign(std::uint32_t length,
                                                                      std::int32_t, bool,
                                                                      EncodingEnum) {
  // An overpunched sign shares a byte with a digit, but in the text it needs a place of its own: 5
  // bytes with 5 digits become 6 characters.
  designateNumericAsText(length + 1);
}

void SybaseBindFormatDesignator::designateEditedNumericWithDigits(
    const EditedNumericFormattingOptions&, std::uint32_t length, std::int32_t, std::int32_t,
    std::int32_t, EncodingEnum) {
  // Only the field's length counts here and in the two methods below; its decimal point, grouping
  // and encoding give way to the client's number options.
  designateNumericAsText(length);
}

void SybaseBindFormatDesignator::designateFixedEditedNumeric(const EditedNumericFormattingOptions&,
                                                             std::uint32_t length, std::int32_t,
                                                             EncodingEnum) {
  designateNumericAsText(length);
}

void SybaseBindFormatDesignator::designateVariableEditedNumeric(
    const EditedNumericFormattingOptions&, std::uint32_t maxLength, EncodingEnum) {
  designateNumericAsText(maxLength);
}

void SybaseBindFormatDesignator::designatePackedDecimal(std::uint32_t length, std::int32_t) {
  // A packed byte holds two half-bytes, one of which in the whole field is the sign: 5 bytes carry
  // 9 digits and a sign, which gives 10 characters.
  designateNumericAsText(2 * length);
}

void SybaseBindFormatDesignator::designateCharDate(const DateTimePattern& pattern, std::uint32_t,
                                                   const LocaleConventions*, const char*,
                                                   EncodingEnum) {
  const int32_t parts = pattern.getParts();
  int32_t kind = 0;
  // The combined mask is tested first because a full date-time also passes both tests below; 0xFD
  // is 0x0D and 0xF0 together. Bit 0x02 is left out of the masks, so 0x0D and 0x0F both count as a
  // date. A complete date with an incomplete time, such as 0x3D, is bound as a date alone, and
  // parts that complete neither, such as 0x70, get no format.
  if ((parts & 0xFD) == 0xFD) {
    kind = sybase::kDateTime;
  } else if ((parts & 0x0D) == 0x0D) {
    kind = sybase::kDate;
  } else if ((parts & 0xF0) == 0xF0) {
    kind = sybase::kTime;
  } else {
    return;
  }
  // The field's pattern decides only the kind; the bound text has the fixed client layout, not the
  // field's own.
  designateSybaseCharDate(*creator_, kind);
  take(sybase::kChar);
}

void SybaseBindFormatDesignator::designateBit(std::uint32_t) {
  creator_->designateByteSimulatedBit();
  take(sybase::kBit);
  // Replaces the length set by take: a bit is bound as one byte, however many bits the field has.
  length_ = 1;
}

// The 8 has no effect, since designateBit ignores its argument.
void SybaseBindFormatDesignator::designateByteSimulatedBit() { designateBit(8); }

void SybaseBindFormatDesignator::designateLob(std::uint32_t maxLength, std::uint32_t minLength,
                                              LOBObject* largeObject) {
  // Large objects are not bound by SQL text: the object handed over goes with a discarded format.
  creator_->designateLob(maxLength, minLength, largeObject);
  // Fetching the format takes it out of the creator so that it can be deleted. bindFormat_ is not
  // touched, so on a fresh designator takeBindFormat still returns null.
  delete creator_->getValueFormat();
}
