// The bind format of a value bound without a column description (a source or target given by
// SQL text): the engine's value format designates itself into this designator, which answers
// the format the client library exchanges, its C type code and its length. Made for one
// designation and discarded.
#pragma once

#include <cstdint>
#include <memory>

#include "common/ValueHandling/ValueFormatDesignator.h"

class OdbcDatabaseConnection;
class ValueFormat;
class ValueFormatCreator;

class ODBCBindFormatDesignator : public ValueFormatDesignator {
 public:
  explicit ODBCBindFormatDesignator(OdbcDatabaseConnection* connection);
  ~ODBCBindFormatDesignator() override;

  // The designated format (null when none), handed to the caller; the C type and the length.
  ValueFormat* takeBindFormat();
  int32_t getCType() const { return cType_; }
  int32_t getLength() const { return length_; }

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
  // Numeric text of n characters (at most 64), C type CHAR.
  void designateNumericText(std::uint32_t n);
  // Takes the creator's format with the C type; the length is the format's.
  void take(int32_t cType);

  OdbcDatabaseConnection* connection_;  // not owned
  std::unique_ptr<ValueFormatCreator> creator_;
  ValueFormat* bindFormat_ = nullptr;  // owned until taken
  int32_t cType_ = 0;
  int32_t length_ = 0;
};
