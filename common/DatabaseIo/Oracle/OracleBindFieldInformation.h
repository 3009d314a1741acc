// The exchange format of one Oracle column: the ValueFormat in which the Oracle client writes a
// fetched value into a bind buffer slot or reads a bound one, its external type code, its slot
// length, and whether the client must be told the character set. Timestamps travel as text in
// the session format "YYYYMMDDHH24MISS.FF", without their time zone.
#pragma once

#include <cstdint>

#include "common/DatabaseIo/BindFieldInformation.h"

class Oci8DatabaseConnection;
class DatabaseConnection;
class OracleColumnFormat;

class OracleBindFieldInformation : public BindFieldInformation {
 public:
  // The timestamp exchange text and its longest length.
  static const char* const kTimestampFormat;
  static constexpr int32_t kTimestampFormatLength = 24;

  // A connection that is not Oracle's is an internal error.
  OracleBindFieldInformation(ValueFormatConversionEnvironment* environment,
                             DatabaseConnection* connection);
  ~OracleBindFieldInformation() override = default;

  int32_t getAlignment() const override { return alignment_; }
  int32_t getCharacterSetForm() const { return characterSetForm_; }
  int32_t getCharacterSetId() const { return characterSetId_; }
  bool needsCharacterSetAttributes() const { return needsAttributes_; }
  // True for a CHAR column (blank-padded) whose values, in the text format value, are read into
  // a shorter fixed character field, both in encodings whose blank is one byte: cutting only
  // its trailing blanks is no cut.
  static bool isBlankPaddedIntoShorterField(const OracleColumnFormat& column,
                                            const ValueFormat& value,
                                            const ValueFormat& fieldFormat);

 protected:
  // The encoding chosen by the Oracle rule stays.
  void adjustBindFormatEncoding(ValueFormat&, const ValueFormat&) override {}
  bool findBindFormatBySpecificScheme(const ValueFormat&, ColumnFormat&, int32_t&,
                                      int32_t&) override {
    return false;
  }
  void mapColumnFormat(const ValueFormat& fieldFormat, ColumnFormat& columnFormat,
                       ValueFormat*& bindFormat, int32_t& typeCode, int32_t& length) override;
  void mapFieldFormat(const ValueFormat& fieldFormat, ValueFormat*& bindFormat,
                      int32_t& typeCode, int32_t& length) override;
  // A CHAR read into a shorter field gets a converter that cuts its trailing blanks silently.
  ValueFormatConverter* createConverter(const ValueFormat& fieldFormat,
                                        const ValueFormat& bindFormat,
                                        const ColumnInformation& column) override;

 private:
  void mapOracleColumnFormat(const ValueFormat& fieldFormat, OracleColumnFormat& columnFormat,
                             bool described, ValueFormat*& bindFormat, int32_t& typeCode,
                             int32_t& length);

  Oci8DatabaseConnection* connection_;  // not owned
  int32_t characterSetForm_ = -1;
  int32_t characterSetId_ = -1;
  bool needsAttributes_ = false;
  int32_t alignment_ = 0;
};
