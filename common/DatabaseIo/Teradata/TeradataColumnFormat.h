// Teradata columns for the database layer: TeradataDataType (a Teradata type code and name, and
// which of length, precision and scale the type takes) and TeradataColumnFormat (the ValueFormat
// in which the column's values appear in a Teradata row).
//
// Type codes: 1 BLOB, 4 CLOB, 10 INTEGER, 11 SMALLINT, 12 DECIMAL, 13 FLOAT, 14 VARCHAR, 15 CHAR,
// 16 TIME, 18 TIMESTAMP, 21 LONG VARCHAR, 22 DATE, 23 BYTEINT, 24 8-byte integer, 25 VARBYTE,
// 26 BYTE, 27 variable binary. Any other code has no value type.
#pragma once

#include <cstdint>
#include <string>

#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/DatabaseDataType.h"

namespace teradata {
constexpr int32_t kBlob = 1;
constexpr int32_t kClob = 4;
constexpr int32_t kInteger = 10;
constexpr int32_t kSmallint = 11;
constexpr int32_t kDecimal = 12;
constexpr int32_t kFloat = 13;
constexpr int32_t kVarchar = 14;
constexpr int32_t kChar = 15;
constexpr int32_t kTime = 16;
constexpr int32_t kTimestamp = 18;
constexpr int32_t kLongVarchar = 21;
constexpr int32_t kDate = 22;
constexpr int32_t kByteint = 23;
constexpr int32_t kBigint = 24;
constexpr int32_t kVarbyte = 25;
constexpr int32_t kByte = 26;
constexpr int32_t kVariableBinary = 27;
}  // namespace teradata

class TeradataDataType : public DatabaseDataType {
 public:
  // Known by name only (the connection's column formats of a type text).
  explicit TeradataDataType(const std::string& name) : DatabaseDataType(name) {}
  TeradataDataType(int32_t code, const std::string& name) : DatabaseDataType(code, name) {}
  Cloneable* clone() const override { return new TeradataDataType(*this); }

  bool hasLength() const override;
  bool hasScale() const override;
  bool hasPrecision() const override;
  // The code, or -1 for a type known by name only.
  int32_t codeOrNone() const { return hasTypeCode() ? getTypeCode() : -1; }

 private:
  TeradataDataType(const TeradataDataType&) = default;
};

class TeradataColumnFormat : public ColumnFormat {
 public:
  // Takes the data type over; no length, precision or scale.
  explicit TeradataColumnFormat(TeradataDataType* dataType);
  // Keeps length, precision and scale where the type takes them.
  TeradataColumnFormat(TeradataDataType* dataType, int32_t length, int32_t precision,
                       int32_t scale, int32_t characterLength, int32_t characterSetId);
  Cloneable* clone() const override { return new TeradataColumnFormat(*this); }

  // 1 character, 2 numeric, 3 date and time, 5 binary, 0 for the rest (large objects too).
  int32_t getValueType() const override;
  // 0xF0 for TIME, 0x0F for DATE, 0xFF otherwise.
  int32_t getDateTimeParts() const override;
  // DECIMAL, TIME and TIMESTAMP.
  bool hasDeclaredPrecision() const override;
  // Text is exchanged in the client's locale encoding (the sessions run in "Default ASCII").
  bool usesLocaleEncoding() const override { return true; }
  int32_t getTypeCode() const;

 protected:
  ValueFormat* createValueFormat() override;

 private:
  TeradataColumnFormat(const TeradataColumnFormat& other) = default;
};

// The value type of a Teradata type code.
int32_t teradata_value_type(int32_t code);
