// What the standard designator builds for each data type.
#include "common/ValueHandling/ValueFormatCreatorImp.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ProcessLocale.h"
#include "common/ValueHandling/BinaryFloatArchitecture.h"
#include "common/ValueHandling/BitValueArchitecture.h"
#include "common/ValueHandling/ByteSimulatedBitValueArchitecture.h"
#include "common/ValueHandling/CharValueArchitecture.h"
#include "common/ValueHandling/DecimalScientificNotationArchitecture.h"
#include "common/ValueHandling/DisplayableBase64BinaryRawValueArchitecture.h"
#include "common/ValueHandling/DisplayableBitValueArchitecture.h"
#include "common/ValueHandling/DisplayableHexBinaryRawValueArchitecture.h"
#include "common/ValueHandling/EditedNumericArchitecture.h"
#include "common/ValueHandling/IntArchitecture.h"
#include "common/ValueHandling/LobValueArchitecture.h"
#include "common/ValueHandling/NumericStringArchitecture.h"
#include "common/ValueHandling/OdbcCharDateValueArchitecture.h"
#include "common/ValueHandling/OracleDateValueArchitecture.h"
#include "common/ValueHandling/TeradataDateValueArchitecture.h"
#include "common/ValueHandling/VarnholtCharDateValueArchitecture.h"
#include "common/ValueHandling/OracleNumberArchitecture.h"
#include "common/ValueHandling/PackedDecimalArchitecture.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeLP.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeLS.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeLZ.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeTP.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeTS.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeZD.h"
#include "common/ValueHandling/PlainDecimalArchitectureUnsigned.h"
#include "common/ValueHandling/RawValueArchitecture.h"
#include "common/ValueHandling/SybaseMoneyArchitecture.h"
#include "common/ValueHandling/SybaseNumericArchitecture.h"
#include "common/ValueHandling/UIntArchitecture.h"
#include "common/ValueHandling/ValueFormatImp.h"
#include "common/ValueHandling/VarnholtInternalENArchitecture.h"

namespace {

// Turns each designate call into one format held by the creator. A call makes the architecture for
// its data type, completes its settings and passes it to build together with a maximum and a
// minimum length; build wraps it in a format that replaces the one held before. getValueFormat
// gives out clones, so later designations do not change formats already fetched. The small helper
// here sets an encoding and returns the same pointer, which lets an architecture be made and
// encoded within the call to build.
template <class A>
A* encoded(A* architecture, EncodingEnum encoding) {
  architecture->setEncoding(encoding);
  return architecture;
}

}  // namespace

ValueFormatCreator* newValueFormatCreator() { return new ValueFormatCreatorImp(); }

ValueFormatCreatorImp::~ValueFormatCreatorImp() { delete format_; }

// The minimum is not stored; it only decides the kind of length. A maximum of 10 with a minimum of
// 10 gives a fixed length of 10, and with a minimum of 0 a variable length of up to 10. Equal
// zeros count as equal too, so a variable text designated with maximum 0 becomes a fixed length of
// 0.
void ValueFormatCreatorImp::build(ValueArchitecture* architecture, std::uint32_t maximum,
                                  std::uint32_t minimum) {
  auto* format = new ValueFormatImp();
  format->setArchitecture(architecture);
  if (maximum == minimum) {
    format->setFixedLength(maximum, 0);
  } else {
    format->setVariableLength(maximum);
  }
  // The held format is given up only when its successor is complete, so format_ does not point to
  // a half-built one.
  delete format_;
  format_ = format;
}

ValueFormat* ValueFormatCreatorImp::getValueFormat() const {
  return format_ ? static_cast<ValueFormat*>(format_->clone()) : nullptr;
}

void ValueFormatCreatorImp::designateFixedChar(std::uint32_t length, EncodingEnum encoding) {
  build(encoded(new CharValueArchitecture(), encoding), length, length);
}

void ValueFormatCreatorImp::designateVariableChar(std::uint32_t maxLength, EncodingEnum encoding) {
  build(encoded(new CharValueArchitecture(), encoding), maxLength, 0);
}

void ValueFormatCreatorImp::designateNumericString(std::uint32_t length, EncodingEnum encoding) {
  build(encoded(new NumericStringArchitecture(), encoding), length, length);
}

void ValueFormatCreatorImp::designateBinaryFloat(std::uint32_t length) {
  build(new BinaryFloatArchitecture(), length, length);
}

void ValueFormatCreatorImp::designateBinaryInteger(std::uint32_t length, bool isSigned,
                                                   std::int32_t scale, std::int32_t precision) {
  // A scale is accepted for signed integers only; an unsigned one with a scale other than 0 stops
  // before anything is built, and the format held before stays.
  if (!isSigned && scale != 0) reportInternalError("ValueFormatCreatorImp", 281);
  BinaryIntegerArchitecture* architecture;
  if (isSigned) {
    architecture = new IntArchitecture();
  } else {
    architecture = new UIntArchitecture();
  }
  architecture->setScale(scale);
  architecture->setPrecision(precision);
  build(architecture, length, length);
}

// Builds the ordinary integer format first and then exchanges its architecture, so length and
// signedness are settled in one place. Scale and precision are 0, which also satisfies the rule
// for unsigned integers.
void ValueFormatCreatorImp::designateBigEndianBinaryInteger(std::uint32_t length, bool isSigned) {
  designateBinaryInteger(length, isSigned, 0, 0);
  auto* held = format_ ? dynamic_cast<BitBaseNumberArchitecture*>(format_->getArchitecture())
                       : nullptr;
  if (!held) reportInternalError("ValueFormatCreatorImp", 178);
  // The byte order is set on a clone, which then takes the place of the held architecture; the
  // length set by build is not touched.
  auto* copy = dynamic_cast<BitBaseNumberArchitecture*>(held->clone());
  copy->setByteOrder(1);
  format_->setArchitecture(copy);
}

void ValueFormatCreatorImp::designatePlainDecimalUnsigned(std::uint32_t length,
                                                          EncodingEnum encoding) {
  build(encoded(new PlainDecimalArchitectureUnsigned(), encoding), length, length);
}

void ValueFormatCreatorImp::designatePlainDecimalSeparateSign(std::uint32_t length, bool trailing,
                                                              EncodingEnum encoding) {
  if (trailing) {
    build(encoded(new PlainDecimalArchitectureSignedTypeTS(), encoding), length, length);
  } else {
    build(encoded(new PlainDecimalArchitectureSignedTypeLS(), encoding), length, length);
  }
}

// signForm picks the pair of architectures and trailing the member of the pair. Only 0 and 1 are
// known; any other value stops, so architecture is set whenever build is reached.
void ValueFormatCreatorImp::designatePlainDecimalOverpunchedSign(std::uint32_t length,
                                                                 std::int32_t signForm,
                                                                 bool trailing,
                                                                 EncodingEnum encoding) {
  ValueArchitecture* architecture;
  if (signForm == 0) {
    // The two branches yield pointers to different classes, which a conditional expression cannot
    // join; casting one to the common base gives both the same type.
    architecture = trailing ? static_cast<ValueArchitecture*>(
                                  encoded(new PlainDecimalArchitectureSignedTypeZD(), encoding))
                            : encoded(new PlainDecimalArchitectureSignedTypeLZ(), encoding);
  } else if (signForm == 1) {
    architecture = trailing ? static_cast<ValueArchitecture*>(
                                  encoded(new PlainDecimalArchitectureSignedTypeTP(), encoding))
                            : encoded(new PlainDecimalArchitectureSignedTypeLP(), encoding);
  } else {
    reportInternalError("ValueFormatCreatorImp", 408);
  }
  build(architecture, length, length);
}

void ValueFormatCreatorImp::designateEditedNumericWithDigits(
    const EditedNumericFormattingOptions& options, std::uint32_t length,
    std::int32_t integerDigits, std::int32_t fractionDigits, std::int32_t form,
    EncodingEnum encoding) {
  // 2 is the only form accepted here and in designateFixedEditedNumeric; the variable-length
  // designation takes no form at all.
  if (form != 2) reportInternalError("ValueFormatCreatorImp", 436);
  auto* architecture = encoded(new EditedNumericArchitecture(options), encoding);
  // The digit counts fix the layout within the field and do not enter the length: the caller's
  // length is used as given and is not compared with them.
  architecture->setFixedLayout(integerDigits, fractionDigits);
  build(architecture, length, length);
}

// As designateEditedNumericWithDigits but without digit counts: the field length is fixed, while
// the architecture keeps the layout that its options give it.
void ValueFormatCreatorImp::designateFixedEditedNumeric(
    const EditedNumericFormattingOptions& options, std::uint32_t length, std::int32_t form,
    EncodingEnum encoding) {
  if (form != 2) reportInternalError("ValueFormatCreatorImp", 471);
  build(encoded(new EditedNumericArchitecture(options), encoding), length, length);
}

void ValueFormatCreatorImp::designateVariableEditedNumeric(
    const EditedNumericFormattingOptions& options, std::uint32_t maxLength,
    EncodingEnum encoding) {
  build(encoded(new EditedNumericArchitecture(options), encoding), maxLength, 0);
}

void ValueFormatCreatorImp::designateVariableScientificNotation(std::uint32_t maxLength,
                                                                EncodingEnum encoding) {
  build(encoded(new DecimalScientificNotationArchitecture(), encoding), maxLength, 0);
}

void ValueFormatCreatorImp::designateFixedScientificNotation(std::uint32_t length,
                                                             EncodingEnum encoding) {
  build(encoded(new DecimalScientificNotationArchitecture(), encoding), length, length);
}

void ValueFormatCreatorImp::designatePackedDecimal(std::uint32_t length, std::int32_t scale) {
  build(new PackedDecimalArchitecture(scale), length, length);
}

void ValueFormatCreatorImp::designateInternalEN(std::uint32_t maxLength) {
  build(new VarnholtInternalENArchitecture(), maxLength, 0);
}

void ValueFormatCreatorImp::designateOracleNumber() {
  build(new OracleNumberArchitecture(), 22, 22);
}

void ValueFormatCreatorImp::designateSybaseNumeric() {
  build(new SybaseNumericArchitecture(), 35, 35);
}

void ValueFormatCreatorImp::designateSybaseMoney(bool small) {
  auto* architecture = new SybaseMoneyArchitecture(small);
  // The length depends on the size chosen by small, so it is asked of the architecture instead of
  // being repeated here. Passing it as both maximum and minimum makes the format fixed.
  build(architecture, architecture->getLength(), architecture->getLength());
}

void ValueFormatCreatorImp::designateBit(std::uint32_t lengthInBits) {
  // build takes byte lengths only, so the format is first made with length 0 and the real length
  // is set afterwards.
  build(new BitValueArchitecture(), 0, 0);
  // The second argument tells the unit: build passes 0 with byte lengths, and the 1 here goes with
  // a count of bits, so 12 stands for 12 bits and not 12 bytes.
  format_->setFixedLength(lengthInBits, 1);
}

void ValueFormatCreatorImp::designateByteSimulatedBit() {
  build(new ByteSimulatedBitValueArchitecture(), 1, 1);
}

void ValueFormatCreatorImp::designateDisplayableBit() {
  build(new DisplayableBitValueArchitecture(), 0, 5);
}

void ValueFormatCreatorImp::designateFixedRaw(std::uint32_t length) {
  build(new RawValueArchitecture(), length, length);
}

void ValueFormatCreatorImp::designateVariableRaw(std::uint32_t maxLength) {
  build(new RawValueArchitecture(), maxLength, 0);
}

void ValueFormatCreatorImp::designateDisplayableHexRaw(std::uint32_t maxLength) {
  build(new DisplayableHexBinaryRawValueArchitecture(), maxLength, 0);
}

void ValueFormatCreatorImp::designateDisplayableBase64Raw(std::uint32_t maxLength) {
  build(new DisplayableBase64BinaryRawValueArchitecture(), maxLength, 0);
}

// Equal lengths give a fixed format, as elsewhere. A null largeObject is not refused here, but the
// large-object converter creator answers null for a format without an object.
void ValueFormatCreatorImp::designateLob(std::uint32_t maxLength, std::uint32_t minLength,
                                         LOBObject* largeObject) {
  auto* architecture = new LobValueArchitecture();
  architecture->setLobObject(largeObject);
  build(architecture, maxLength, minLength);
}

// Character dates, ODBC, Oracle and Teradata dates.
void ValueFormatCreatorImp::designateCharDate(const DateTimePattern& pattern, std::uint32_t length,
                                              const LocaleConventions* conventions,
                                              const char* centuryWindow, EncodingEnum encoding) {
  DatePattern copy;
  pattern.copyTo(copy);
  auto* architecture = new VarnholtCharDateValueArchitecture();
  architecture->setPattern(copy);
  // Without conventions from the caller, those of the process apply.
  architecture->setConventions(conventions ? conventions : getProcessNumericConventions());
  architecture->setCenturyWindow(centuryWindow);
  architecture->setEncoding(encoding);
  std::int32_t maximum = 0, minimum = 0;
  // Asked only after pattern, conventions and encoding are in place, since the architecture works
  // out the text lengths from its settings.
  architecture->getTextLengths(maximum, minimum);
  std::uint32_t most = static_cast<std::uint32_t>(maximum);
  if (most < length) most = length;
  // A length that holds the longest possible text makes a fixed field, otherwise the field is
  // variable up to that longest text. With a longest text of 10, a length of 12 gives a fixed 12
  // and a length of 8 a variable length of up to 10.
  if (length >= static_cast<std::uint32_t>(maximum)) {
    build(architecture, length, length);
  } else {
    build(architecture, most, length);
  }
}

namespace {

// Shared last step of the ODBC designations. The form must be set on the architecture beforehand,
// because both lengths are read from it; if they are equal, the format becomes fixed. The calling
// member supplies the pointer to build, so this free function does not have to name that member
// itself.
void buildOdbc(ValueFormatCreatorImp& creator, OdbcCharDateValueArchitecture* architecture,
               void (ValueFormatCreatorImp::*build)(ValueArchitecture*, std::uint32_t,
                                                    std::uint32_t)) {
  std::int32_t maximum = 0, minimum = 0;
  architecture->getTextLengths(maximum, minimum);
  (creator.*build)(architecture, maximum, minimum);
}

}  // namespace

void ValueFormatCreatorImp::designateODBCTimestamp(std::int32_t fractionDigits) {
  auto* architecture = new OdbcCharDateValueArchitecture();
  // The form has to be chosen before buildOdbc is called, which takes the text lengths from the
  // architecture.
  architecture->setTimestampForm(fractionDigits);
  buildOdbc(*this, architecture, &ValueFormatCreatorImp::build);
}

void ValueFormatCreatorImp::designateODBCDate() {
  auto* architecture = new OdbcCharDateValueArchitecture();
  architecture->setDateForm();
  buildOdbc(*this, architecture, &ValueFormatCreatorImp::build);
}

void ValueFormatCreatorImp::designateODBCTime() {
  auto* architecture = new OdbcCharDateValueArchitecture();
  architecture->setTimeForm(0);
  buildOdbc(*this, architecture, &ValueFormatCreatorImp::build);
}

void ValueFormatCreatorImp::designateOracleDate(std::int32_t fractionDigits) {
  auto* architecture = new OracleDateValueArchitecture();
  architecture->setFractionDigits(fractionDigits);
  // With fraction digits the value is variable, up to 11 bytes; the 7 serves only as a differing
  // minimum. With 0 or fewer digits both lengths are 7 and the format is fixed.
  if (fractionDigits > 0) {
    build(architecture, 11, 7);
  } else {
    build(architecture, 7, 7);
  }
}

void ValueFormatCreatorImp::designateTeradataDate() {
  build(new TeradataDateValueArchitecture(), 4, 4);
}
