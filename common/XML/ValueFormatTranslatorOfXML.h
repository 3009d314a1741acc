// Turns a value format into the XML Schema built-in type that describes it: the format
// designates itself into the translator, and each designate operation sets the current type.
// Formats without an XML counterpart leave the type at code 0 (no type); the formats the XML
// layouts never carry (database types, numeric strings, raw and simulated bits) are internal
// errors.
#pragma once

#include "common/ValueHandling/ValueFormatDesignator.h"

class ValueFormat;
class XMLType;

class ValueFormatTranslatorOfXML : public virtual ValueFormatDesignator {
 public:
  ValueFormatTranslatorOfXML();
  ~ValueFormatTranslatorOfXML() override;
  ValueFormatTranslatorOfXML(const ValueFormatTranslatorOfXML&) = delete;
  ValueFormatTranslatorOfXML& operator=(const ValueFormatTranslatorOfXML&) = delete;

  // The current type; the translator keeps it.
  const XMLType* getType() const { return type_; }
  // Hands the current type to the caller and starts a new one of code 0.
  XMLType* takeType();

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
  void designateInternalEN(std::uint32_t maxLength) override;
  void designateOracleNumber() override;
  void designateSybaseNumeric() override;
  void designateSybaseMoney(bool small) override;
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
  void designateLob(std::uint32_t maxLength, std::uint32_t minLength,
                    LOBObject* largeObject) override;

 private:
  void set(int code);
  [[noreturn]] void refuse(int line) const;

  XMLType* type_;  // owned
};

// The XML type of the format, handed to the caller in *type (also when it has code 0); true
// when the code is not 0.
bool translateToXMLType(const ValueFormat& format, XMLType** type);

// The XML type code of a date/time pattern's parts (1 day, 4 month, 8 year, 16 hour, 32 AM/PM,
// 64 minute, 128 second; 2 for a full date); 0 when no XML Schema type matches.
int xmltype_code_of_date_parts(int parts);
