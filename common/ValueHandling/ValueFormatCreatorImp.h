// The standard designator: each designate call builds a new format (architecture, maximum and
// minimum length: fixed when they are equal) and replaces the one held.
#pragma once

#include "common/ValueHandling/ValueFormatCreator.h"

// Turns the description of a data type into a format object that callers can hold and query. A
// designate call chooses the kind of data, its ValueArchitecture and the lengths go to build, and
// the result is reached through getValueFormat. Because ValueFormatImp::designateInto replays a
// format as a designate call, handing it a creator produces a fresh format from that description.
// The held format is the only state, so the latest designation decides what is returned.
class ValueArchitecture;
class ValueFormatImp;

class ValueFormatCreatorImp : public ValueFormatCreator {
 public:
  ValueFormatCreatorImp() = default;
  // Defined out of line because ValueFormatImp is only forward-declared here, and deleting the
  // held format needs the complete type.
  ~ValueFormatCreatorImp() override;
  // Copying is deleted because format_ is an owning raw pointer: a memberwise copy would leave two
  // creators responsible for one format.
  ValueFormatCreatorImp(const ValueFormatCreatorImp&) = delete;
  ValueFormatCreatorImp& operator=(const ValueFormatCreatorImp&) = delete;

  void designateFixedChar(std::uint32_t length, EncodingEnum encoding) override;
  void designateVariableChar(std::uint32_t maxLength, EncodingEnum encoding) override;
  void designateNumericString(std::uint32_t length, EncodingEnum encoding) override;
  void designateBinaryFloat(std::uint32_t length) override;
  void designateBinaryInteger(std::uint32_t length, bool isSigned, std::int32_t scale,
                              std::int32_t precision) override;
  void designateBigEndianBinaryInteger(std::uint32_t length, bool isSigned) override;
  void designatePlainDecimalUnsigned(std::uint32_t length, EncodingEnum encoding) override;
  void designatePlainDecimalSeparateSign(std::uint32_t length, bool trailing,
                                         EncodingEnum encoding) override;
  void designatePlainDecimalOverpunchedSign(std::uint32_t length, std::int32_t signForm,
                                            bool trailing, EncodingEnum encoding) override;
  void designateEditedNumericWithDigits(const EditedNumericFormattingOptions& options,
                                        std::uint32_t length, std::int32_t integerDigits,
                                        std::int32_t fractionDigits, std::int32_t form,
                                        EncodingEnum encoding) override;
  void designateFixedEditedNumeric(const EditedNumericFormattingOptions& options,
                                   std::uint32_t length, std::int32_t form,
                                   EncodingEnum encoding) override;
  void designateVariableEditedNumeric(const EditedNumericFormattingOptions& options,
                                      std::uint32_t maxLength, EncodingEnum encoding) override;
  void designateVariableScientificNotation(std::uint32_t maxLength,
                                           EncodingEnum encoding) override;
  void designateFixedScientificNotation(std::uint32_t length, EncodingEnum encoding) override;
  void designatePackedDecimal(std::uint32_t length, std::int32_t scale) override;
  // The maximum covers the three header bytes as well as the digits, so 20 leaves room for 17
  // digits.
  void designateInternalEN(std::uint32_t maxLength) override;
  // No length is passed, so the implementation has to supply it.
  void designateOracleNumber() override;
  void designateSybaseNumeric() override;
  void designateSybaseMoney(bool small) override;
  // The pattern is cloned by VarnholtCharDateValueArchitecture::setPattern, but the century window
  // pointer is stored as given, so its text must outlive the format.
  void designateCharDate(const DateTimePattern& pattern, std::uint32_t length,
                         const LocaleConventions* conventions, const char* centuryWindow,
                         EncodingEnum encoding) override;
  void designateODBCTimestamp(std::int32_t fractionDigits) override;
  void designateODBCDate() override;
  void designateODBCTime() override;
  void designateOracleDate(std::int32_t fractionDigits) override;
  void designateTeradataDate() override;
  void designateBit(std::uint32_t lengthInBits) override;
  void designateByteSimulatedBit() override;
  void designateDisplayableBit() override;
  void designateFixedRaw(std::uint32_t length) override;
  void designateVariableRaw(std::uint32_t maxLength) override;
  void designateDisplayableHexRaw(std::uint32_t maxLength) override;
  void designateDisplayableBase64Raw(std::uint32_t maxLength) override;
  // Equal lengths describe a fixed format, different ones a variable format. ValueFormatImp stores
  // a single length, so a variable format keeps the maximum and not the minimum.
  void designateLob(std::uint32_t maxLength, std::uint32_t minLength,
                    LOBObject* largeObject) override;

  ValueFormat* getValueFormat() const override;

 // Builds the held format: fixed when the two lengths are equal, else variable.
  void build(ValueArchitecture* architecture, std::uint32_t maximum, std::uint32_t minimum);

 private:
  // Null before the first designation. Since a later one replaces the object, a raw pointer to it
  // must not be kept across designate calls.
  ValueFormatImp* format_ = nullptr;  // owned; the last designated format
};
