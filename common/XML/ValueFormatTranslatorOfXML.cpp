// Value formats of XML fields.
#include "common/XML/ValueFormatTranslatorOfXML.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DateTimePattern.h"
#include "common/Generic/System/LOBObject.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/XML/XMLType.h"

namespace {
constexpr const char* kModule = "Corvanel/XML/implementation/ValueFormatTranslatorOfXML";
}  // namespace

// type_ points to an object from here on: takeType and set both put a new one in place, so getType
// has something to return before any designation.
ValueFormatTranslatorOfXML::ValueFormatTranslatorOfXML() : type_(new XMLType(0)) {}

ValueFormatTranslatorOfXML::~ValueFormatTranslatorOfXML() { delete type_; }

XMLType* ValueFormatTranslatorOfXML::takeType() {
  XMLType* type = type_;
  // Without the replacement the destructor would delete the object the caller now owns.
  type_ = new XMLType(0);
  return type;
}

// The last designation wins. The previous object is deleted, so a pointer obtained from getType
// does not outlive the next call that sets a type.
void ValueFormatTranslatorOfXML::set(int code) {
  delete type_;
  type_ = new XMLType(code);
}

// Does not return. Each caller passes its own number, which tells the refused formats apart in the
// report.
void ValueFormatTranslatorOfXML::refuse(int line) const { reportInternalError(kModule, line); }

void ValueFormatTranslatorOfXML::designateFixedChar(std::uint32_t, EncodingEnum) { set(1); }
void ValueFormatTranslatorOfXML::designateVariableChar(std::uint32_t, EncodingEnum) { set(1); }
void ValueFormatTranslatorOfXML::designateNumericString(std::uint32_t, EncodingEnum) {
  refuse(120);
}
// Only length 8 gives double; any other length gives float and is not refused.
void ValueFormatTranslatorOfXML::designateBinaryFloat(std::uint32_t length) {
  set(length == 8 ? kXmlTypeDouble : kXmlTypeFloat);
}

void ValueFormatTranslatorOfXML::designateBinaryInteger(std::uint32_t length, bool isSigned,
                                                        std::int32_t, std::int32_t) {
  // Odd sizes go to the next larger pair of codes: a signed length 3 gets 35 like length 4, an
  // unsigned length 6 gets 38 like length 8. Length 0 and lengths above 8 are refused. Scale and
  // precision play no part.
  if (length == 1) set(isSigned ? 41 : 42);
  else if (length == 2) set(isSigned ? 39 : 40);
  else if (length == 3 || length == 4) set(isSigned ? 35 : 36);
  else if (length >= 5 && length <= 8) set(isSigned ? 37 : 38);
  else refuse(160);
}

void ValueFormatTranslatorOfXML::designateBigEndianBinaryInteger(std::uint32_t length,
                                                                 bool isSigned) {
  // Byte order does not affect the type, and the zeros stand in for arguments that
  // designateBinaryInteger ignores.
  designateBinaryInteger(length, isSigned, 0, 0);
}
void ValueFormatTranslatorOfXML::designatePlainDecimalUnsigned(std::uint32_t, EncodingEnum) {
  set(kXmlTypeNonNegativeInteger);
}
void ValueFormatTranslatorOfXML::designatePlainDecimalSeparateSign(std::uint32_t, bool,
                                                                   EncodingEnum) {
  set(kXmlTypeInteger);
}
void ValueFormatTranslatorOfXML::designatePlainDecimalOverpunchedSign(std::uint32_t,
                                                                      std::int32_t, bool,
                                                                      EncodingEnum) {
  set(kXmlTypeInteger);
}
// Sets nothing, so a fresh translator stays at code 0 and translateToXMLType answers false.
void ValueFormatTranslatorOfXML::designateEditedNumericWithDigits(
    const EditedNumericFormattingOptions&, std::uint32_t, std::int32_t, std::int32_t,
    std::int32_t, EncodingEnum) {}
void ValueFormatTranslatorOfXML::designateFixedEditedNumeric(
    const EditedNumericFormattingOptions&, std::uint32_t, std::int32_t, EncodingEnum) {
  set(kXmlTypeDecimal);
}
void ValueFormatTranslatorOfXML::designateVariableEditedNumeric(
    const EditedNumericFormattingOptions&, std::uint32_t, EncodingEnum) {
  set(kXmlTypeDecimal);
}
void ValueFormatTranslatorOfXML::designateVariableScientificNotation(std::uint32_t,
                                                                     EncodingEnum) {
  set(kXmlTypeDouble);
}
void ValueFormatTranslatorOfXML::designateFixedScientificNotation(std::uint32_t, EncodingEnum) {
  set(kXmlTypeDouble);
}
void ValueFormatTranslatorOfXML::designatePackedDecimal(std::uint32_t, std::int32_t) {
  set(kXmlTypeInteger);
}
void ValueFormatTranslatorOfXML::designateInternalEN(std::uint32_t) { refuse(240); }
void ValueFormatTranslatorOfXML::designateOracleNumber() { refuse(245); }
void ValueFormatTranslatorOfXML::designateSybaseNumeric() { refuse(250); }
void ValueFormatTranslatorOfXML::designateSybaseMoney(bool) { refuse(255); }

int xmltype_code_of_date_parts(int parts) {
  // A 24-hour hour tells the hour of the day by itself: it stands for both hour bits, so the
  // time patterns XML itself uses (hours, minutes, seconds) are "time" and "dateTime".
  if ((parts & 16) != 0) parts |= 32;
  // Only exact sums match. Hour, minute and second give 16 + 64 + 128 = 208, which the added 32
  // makes 240, a time; with a full date, 15 more, it is 255, a dateTime. Hour and minute alone
  // reach 112 and match nothing. Day, month and year without the full-date bit are 13, not 15, and
  // match nothing either.
  switch (parts) {
    case 1: return kXmlTypeGDay;
    case 4: return kXmlTypeGMonth;
    case 5: return kXmlTypeGMonthDay;
    case 8: return kXmlTypeGYear;
    case 12: return kXmlTypeGYearMonth;
    case 15: return kXmlTypeDate;
    case 240: return kXmlTypeTime;
    case 255: return kXmlTypeDateTime;
    default: return kXmlTypeNone;
  }
}

void ValueFormatTranslatorOfXML::designateCharDate(const DateTimePattern& pattern,
                                                   std::uint32_t, const LocaleConventions*,
                                                   const char*, EncodingEnum) {
  // A pattern without a match leaves the current type alone, which in a fresh translator is code
  // 0. Length, locale conventions, century window and encoding are not considered.
  const int code = xmltype_code_of_date_parts(pattern.getParts());
  if (code != kXmlTypeNone) set(code);
}

void ValueFormatTranslatorOfXML::designateODBCTimestamp(std::int32_t) { refuse(300); }
void ValueFormatTranslatorOfXML::designateODBCDate() { refuse(305); }
void ValueFormatTranslatorOfXML::designateODBCTime() { refuse(310); }
void ValueFormatTranslatorOfXML::designateOracleDate(std::int32_t) { refuse(315); }
void ValueFormatTranslatorOfXML::designateTeradataDate() { refuse(320); }
void ValueFormatTranslatorOfXML::designateBit(std::uint32_t) { set(kXmlTypeBoolean); }
void ValueFormatTranslatorOfXML::designateByteSimulatedBit() { refuse(330); }
void ValueFormatTranslatorOfXML::designateDisplayableBit() { refuse(335); }
void ValueFormatTranslatorOfXML::designateFixedRaw(std::uint32_t) { refuse(340); }
void ValueFormatTranslatorOfXML::designateVariableRaw(std::uint32_t) { refuse(345); }
void ValueFormatTranslatorOfXML::designateDisplayableHexRaw(std::uint32_t) { refuse(350); }
void ValueFormatTranslatorOfXML::designateDisplayableBase64Raw(std::uint32_t) { refuse(355); }
void ValueFormatTranslatorOfXML::designateLob(std::uint32_t, std::uint32_t,
                                              LOBObject* largeObject) {
  // The call takes ownership of the large object: only the type matters here, so it is deleted
  // unread, and the caller must not use it afterwards. Null is harmless to delete.
  delete largeObject;
  set(kXmlTypeString);
}

bool translateToXMLType(const ValueFormat& format, XMLType** type) {
  ValueFormatTranslatorOfXML translator;
  // The format calls back the designate operation that fits it. For a refused format control does
  // not come back here, so *type is left unassigned.
  format.designateInto(translator);
  *type = translator.takeType();
  // By now the translator holds a replacement object, so its destruction on return does not touch
  // *type.
  return (*type)->getType() != kXmlTypeNone;
}
