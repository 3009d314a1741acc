// The Sybase bind layer: the bind format, Client-Library type code and bind length of a column
// (mapColumnFormat) or of a field whose column is not described (SybaseBindFormatDesignator),
// the converters between field and bind format (numbers and money through the client's
// cs_convert, client date texts into the engine's date forms), and the column-wise bind buffer.
// TEXT, IMAGE, UNICHAR and the forms without a row get no bind format: the column is refused
// with 2107.
#pragma once

#include <cstdint>
#include <memory>

#include "common/DatabaseIo/BindBuffer.h"
#include "common/DatabaseIo/BindFieldInformation.h"
#include "common/Generic/Utilities/OptionallyInitializedMember.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

class SybaseDatabaseConnection;
class ValueFormatCreator;

class SybaseBindFieldInformation : public BindFieldInformation {
 public:
  // A null connection throws "dbConnectionPtr!=NULL".
  SybaseBindFieldInformation(ValueFormatConversionEnvironment* environment,
                             SybaseDatabaseConnection* connection);

  // The bulk-copy writer's mark: 1 a record field feeds the column, 0 none does.
  void setFeedMark(int32_t mark) { feedMark_.set(mark); }
  int32_t getFeedMark() const { return feedMark_.get(); }
  bool hasFeedMark() const { return feedMark_.isSet(); }

  // Precision and scale of the NUMERIC or DECIMAL value written (0 for other fields); the
  // parameter's description gives them to the server with the value.
  int32_t getNumericPrecision() const { return numericPrecision_; }
  int32_t getNumericScale() const { return numericScale_; }

  // Reading from an IQ server of major version 14 or lower: DATE and TIME are DATETIME.
  int32_t mapOldServerDateTypes(int32_t code) const;
  // The variable edited numeric text of n characters for the field, or null when the field is
  // that text already.
  ValueFormatConverter* createNumericTextConverter(const ValueFormat& fieldFormat, uint32_t n);

 protected:
  bool findBindFormatBySpecificScheme(const ValueFormat&, ColumnFormat&, int32_t&,
                                      int32_t&) override {
    return false;
  }
  void mapColumnFormat(const ValueFormat& fieldFormat, ColumnFormat& columnFormat,
                       ValueFormat*& bindFormat, int32_t& typeCode, int32_t& length) override;
  void mapFieldFormat(const ValueFormat& fieldFormat, ValueFormat*& bindFormat,
                      int32_t& typeCode, int32_t& length) override;
  ValueFormatConverter* createConverter(const ValueFormat& fieldFormat,
                                        const ValueFormat& bindFormat,
                                        const ColumnInformation& column) override;

 private:
  SybaseDatabaseConnection* connection_;  // not owned
  OptionallyInitializedMember<int32_t> feedMark_;
  ValueFormatConversionEnvironment* environment_;
  int32_t numericPrecision_ = 0;
  int32_t numericScale_ = 0;
};

// The bind format of a field bound without a column description.
class SybaseBindFormatDesignator : public ValueFormatDesignator {
 public:
  SybaseBindFormatDesignator();
  ~SybaseBindFormatDesignator() override;
  // The chosen format (null when none), handed to the caller.
  ValueFormat* takeBindFormat();
  int32_t getTypeCode() const { return typeCode_; }
  int32_t getLength() const { return length_; }

  void designateFixedChar(std::uint32_t length, EncodingEnum encoding) override;
  void designateVariableChar(std::uint32_t maxLength, EncodingEnum encoding) override;
  void designateNumericString(std::uint32_t, EncodingEnum) override {}
  void designateBinaryFloat(std::uint32_t length) override;
  void designateBinaryInteger(std::uint32_t length, bool isSigned, std::int32_t scale,
                              std::int32_t precision) override;
  void designateBigEndianBinaryInteger(std::uint32_t length, bool isSigned) override;
  void designatePlainDecimalUnsigned(std::uint32_t length, EncodingEnum) override;
  void designatePlainDecimalSeparateSign(std::uint32_t length, bool, EncodingEnum) override;
  void designatePlainDecimalOverpunchedSign(std::uint32_t length, std::int32_t, bool,
                                            EncodingEnum) override;
  void designateEditedNumericWithDigits(const EditedNumericFormattingOptions&,
                                        std::uint32_t length, std::int32_t, std::int32_t,
                                        std::int32_t, EncodingEnum) override;
  void designateFixedEditedNumeric(const EditedNumericFormattingOptions&, std::uint32_t length,
                                   std::int32_t, EncodingEnum) override;
  void designateVariableEditedNumeric(const EditedNumericFormattingOptions&,
                                      std::uint32_t maxLength, EncodingEnum) override;
  void designateVariableScientificNotation(std::uint32_t, EncodingEnum) override {}
  void designateFixedScientificNotation(std::uint32_t, EncodingEnum) override {}
  void designatePackedDecimal(std::uint32_t length, std::int32_t) override;
  void designateInternalEN(std::uint32_t) override {}
  void designateOracleNumber() override {}
  void designateSybaseNumeric() override {}
  void designateSybaseMoney(bool) override {}
  void designateCharDate(const DateTimePattern& pattern, std::uint32_t,
                         const LocaleConventions*, const char*, EncodingEnum) override;
  void designateODBCTimestamp(std::int32_t) override {}
  void designateODBCDate() override {}
  void designateODBCTime() override {}
  void designateOracleDate(std::int32_t) override {}
  void designateTeradataDate() override {}
  void designateBit(std::uint32_t lengthInBits) override;
  void designateByteSimulatedBit() override;
  void designateDisplayableBit() override {}
  void designateFixedRaw(std::uint32_t) override {}
  void designateVariableRaw(std::uint32_t) override {}
  void designateDisplayableHexRaw(std::uint32_t) override {}
  void designateDisplayableBase64Raw(std::uint32_t) override {}
  void designateLob(std::uint32_t, std::uint32_t, LOBObject* largeObject) override;

  // The fixed edited numeric text of min(n, 38) characters, null-terminated; type code 0.
  void designateNumericAsText(std::uint32_t n);

 private:
  void take(int32_t typeCode);

  ValueFormat* bindFormat_ = nullptr;  // owned until taken
  std::unique_ptr<ValueFormatCreator> creator_;
  int32_t typeCode_ = 0;
  int32_t length_ = 0;
};

// The client date texts of the three date bind formats: 26 (date and time), 11 (date) and 14
// (time) characters. kind 12/13 date-time, 27 date, 28 time.
void designateSybaseCharDate(ValueFormatCreator& creator, int32_t kind);

// One data, length and indicator array per column, laid out by the core.
class SybaseBindBuffer : public ColumnWiseBindBuffer {
 public:
  bool sharesLengthsWithIndicators() const override { return false; }
  // Large objects never lie in a Sybase bind buffer.
  bool getLargeObjectLocation(int32_t, int32_t, void*&, int32_t&) override { return false; }
};
