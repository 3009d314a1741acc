// The value format in which a database column is extracted as text: the column's description
// designates its format into this creator, which takes a numeric-string designation only and
// answers with a variable character format in the extraction's encoding, long enough for the
// column's digits in that encoding's code units (half a byte a digit in UTF-8, LOCAL and ASCII,
// one in UTF-16, two in UTF-32). Any other designation, or another encoding, is refused: no
// format is made.
#pragma once

#include <cstdint>

#include "common/ValueHandling/ValueFormatDesignator.h"

class ValueFormat;

// What the database layer knows of a column: the description of its format for an encoding and
// a scale, which designates itself into a designator.
class ColumnDescription {
 public:
  virtual ~ColumnDescription() = default;
  // The column's format description; null when it has none.
  virtual const ValueFormat* formatDescription(EncodingEnum encoding, int32_t scale) const = 0;
};

class DefaultColumnExtractionFormatCreator : public ValueFormatDesignator {
 public:
  DefaultColumnExtractionFormatCreator() = default;
  ~DefaultColumnExtractionFormatCreator() override;
  DefaultColumnExtractionFormatCreator(const DefaultColumnExtractionFormatCreator&) = delete;
  DefaultColumnExtractionFormatCreator& operator=(const DefaultColumnExtractionFormatCreator&) =
      delete;

  void setEncoding(EncodingEnum encoding) { encoding_ = encoding; }
  // The format made (not a copy), or null.
  const ValueFormat* madeFormat() const { return format_; }
  // Whether a designation was refused.
  bool refused() const { return refused_; }

  void designateNumericString(std::uint32_t length, EncodingEnum encoding) override;
  // Every other designation is refused.
  void designateFixedChar(std::uint32_t, EncodingEnum) override { refuse(); }
  void designateVariableChar(std::uint32_t, EncodingEnum) override { refuse(); }
  void designateBinaryFloat(std::uint32_t) override { refuse(); }
  void designateBinaryInteger(std::uint32_t, bool, std::int32_t, std::int32_t) override {
    refuse();
  }
  void designateBigEndianBinaryInteger(std::uint32_t, bool) override { refuse(); }
  void designatePlainDecimalUnsigned(std::uint32_t, EncodingEnum) override { refuse(); }
  void designatePlainDecimalSeparateSign(std::uint32_t, bool, EncodingEnum) override {
    refuse();
  }
  void designatePlainDecimalOverpunchedSign(std::uint32_t, std::int32_t, bool,
                                            EncodingEnum) override {
    refuse();
  }
  void designateEditedNumericWithDigits(const EditedNumericFormattingOptions&, std::uint32_t,
                                        std::int32_t, std::int32_t, std::int32_t,
                                        EncodingEnum) override {
    refuse();
  }
  void designateFixedEditedNumeric(const EditedNumericFormattingOptions&, std::uint32_t,
                                   std::int32_t, EncodingEnum) override {
    refuse();
  }
  void designateVariableEditedNumeric(const EditedNumericFormattingOptions&, std::uint32_t,
                                      EncodingEnum) override {
    refuse();
  }
  void designateVariableScientificNotation(std::uint32_t, EncodingEnum) override { refuse(); }
  void designateFixedScientificNotation(std::uint32_t, EncodingEnum) override { refuse(); }
  void designatePackedDecimal(std::uint32_t, std::int32_t) override { refuse(); }
  void designateInternalEN(std::uint32_t) override { refuse(); }
  void designateOracleNumber() override { refuse(); }
  void designateSybaseNumeric() override { refuse(); }
  void designateSybaseMoney(bool) override { refuse(); }
  void designateCharDate(const DateTimePattern&, std::uint32_t, const LocaleConventions*,
                         const char*, EncodingEnum) override {
    refuse();
  }
  void designateODBCTimestamp(std::int32_t) override { refuse(); }
  void designateODBCDate() override { refuse(); }
  void designateODBCTime() override { refuse(); }
  void designateOracleDate(std::int32_t) override { refuse(); }
  void designateTeradataDate() override { refuse(); }
  void designateBit(std::uint32_t) override { refuse(); }
  void designateByteSimulatedBit() override { refuse(); }
  void designateDisplayableBit() override { refuse(); }
  void designateFixedRaw(std::uint32_t) override { refuse(); }
  void designateVariableRaw(std::uint32_t) override { refuse(); }
  void designateDisplayableHexRaw(std::uint32_t) override { refuse(); }
  void designateDisplayableBase64Raw(std::uint32_t) override { refuse(); }
  void designateLob(std::uint32_t, std::uint32_t, LOBObject*) override;

 private:
  void refuse() { refused_ = true; }

  EncodingEnum encoding_ = kEncodingDefaultAscii;  // the extraction encoding
  ValueFormat* format_ = nullptr;                  // owned
  bool refused_ = false;
};

// Stores the encoding and lets the column's format description for it designate itself into the
// creator; a column without a description is a broken invariant.
void vhcolumnformat_designate(DefaultColumnExtractionFormatCreator* creator,
                              const ColumnDescription* column, EncodingEnum encoding,
                              int32_t scale);
// A copy of the format made, owned by the caller; null when the designation was refused. None
// made otherwise is a broken invariant.
ValueFormat* vhcolumnformat_get(const DefaultColumnExtractionFormatCreator* creator);
