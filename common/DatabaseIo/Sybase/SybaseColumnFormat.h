// The Sybase column types: SybaseDataType (a Client-Library type code and its upper-case name)
// and SybaseColumnFormat (the type with its optional length, precision, scale and the display
// length of numbers), which answers the value type, the date and time parts and the engine's
// value format of the column. Dates, times and the types without a row have no value format:
// their values travel as text (SybaseBindFieldInformation).
#pragma once

#include <cstdint>
#include <string>

#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/DatabaseDataType.h"

// Client-Library data type codes.
namespace sybase {
constexpr int32_t kChar = 0;
constexpr int32_t kBinary = 1;
constexpr int32_t kText = 4;
constexpr int32_t kImage = 5;
constexpr int32_t kTinyInt = 6;
constexpr int32_t kSmallInt = 7;
constexpr int32_t kInt = 8;
constexpr int32_t kReal = 9;
constexpr int32_t kFloat = 10;
constexpr int32_t kBit = 11;
constexpr int32_t kDateTime = 12;
constexpr int32_t kSmallDateTime = 13;
constexpr int32_t kMoney = 14;
constexpr int32_t kSmallMoney = 15;
constexpr int32_t kNumeric = 16;
constexpr int32_t kDecimal = 17;
constexpr int32_t kVarChar = 18;
constexpr int32_t kVarBinary = 19;
constexpr int32_t kUniChar = 25;
constexpr int32_t kDate = 27;
constexpr int32_t kTime = 28;
}  // namespace sybase

class SybaseDataType : public DatabaseDataType {
 public:
  explicit SybaseDataType(const std::string& name) : DatabaseDataType(name) {}
  SybaseDataType(int32_t code, const std::string& name) : DatabaseDataType(code, name) {}
  // The name is the code's; the two numbers are not used.
  SybaseDataType(int32_t code, int32_t, int32_t)
      : DatabaseDataType(code, getTypeNameForCode(code)) {}
  Cloneable* clone() const override { return new SybaseDataType(*this); }

  bool hasLength() const override;
  bool hasScale() const override;
  bool hasPrecision() const override;
  bool isMoneyType() const override;
  bool isMoney() const { return isMoneyType(); }
  // The name of a type code, "UNKNOWN" for a code without a row.
  static std::string getTypeNameForCode(int32_t code);

 private:
  SybaseDataType(const SybaseDataType&) = default;
};

class SybaseColumnFormat : public ColumnFormat {
 public:
  // Takes the data type over; no display length.
  explicit SybaseColumnFormat(SybaseDataType* dataType);
  // The length serves as length and precision; no display length.
  SybaseColumnFormat(SybaseDataType* dataType, int32_t length, int32_t scale);
  // The display length is the length.
  SybaseColumnFormat(SybaseDataType* dataType, int32_t length, int32_t precision, int32_t scale);
  Cloneable* clone() const override { return new SybaseColumnFormat(*this); }

  // 1 character, 2 number, 3 date, 4 bit, 5 raw, 0 other.
  int32_t getValueType() const override;
  // 15 for DATE, 240 for TIME, 255 otherwise.
  int32_t getDateTimeParts() const override;
  // -1 when never set.
  int32_t getDisplayLength() const { return displayLength_; }
  bool hasDisplayLength() const { return displayLengthSet_; }
  int32_t getTypeCode() const { return getDataType()->getTypeCode(); }

 protected:
  SybaseColumnFormat(const SybaseColumnFormat&) = default;
  ValueFormat* createValueFormat() override;

 private:
  int32_t displayLength_ = -1;
  bool displayLengthSet_ = false;
};
