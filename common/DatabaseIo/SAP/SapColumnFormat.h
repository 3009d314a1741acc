// The SAP types of function-module parameters and fields (SapDataType: the SAP type code and
// type name) and their column formats (SapColumnFormat: length, scale, the length in the SAP
// text representation and the SAP text encoding), which make the columns' value formats.
#pragma once

#include <cstdint>
#include <string>

#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/DatabaseDataType.h"

namespace sap {
constexpr int32_t kChar = 1;
constexpr int32_t kDate = 2;
constexpr int32_t kPacked = 3;
constexpr int32_t kTime = 4;
constexpr int32_t kBytes = 5;
constexpr int32_t kTable = 6;
constexpr int32_t kNumericText = 7;
constexpr int32_t kFloat = 8;
constexpr int32_t kInteger4 = 9;
constexpr int32_t kInteger2 = 10;
constexpr int32_t kInteger1 = 11;
constexpr int32_t kString = 17;
constexpr int32_t kByteString = 18;
}  // namespace sap

// The value type of an SAP type code: 1 character, 2 number, 3 date and time, 5 raw, 0 none.
int32_t sap_value_type(int32_t code);

class SapDataType : public DatabaseDataType {
 public:
  explicit SapDataType(const std::string& name) : DatabaseDataType(name) {}
  SapDataType(int32_t code, const std::string& name) : DatabaseDataType(code, name) {}
  Cloneable* clone() const override { return new SapDataType(*this); }

  bool hasLength() const override;
  bool hasScale() const override;
  bool hasPrecision() const override;

 private:
  SapDataType(const SapDataType&) = default;
  int32_t codeOrNone() const { return hasTypeCode() ? getTypeCode() : -1; }
};

class SapColumnFormat : public ColumnFormat {
 public:
  // Takes the data type; keeps length, precision and scale where the type has them.
  SapColumnFormat(SapDataType* dataType, int32_t sapTextLength, int32_t length,
                  int32_t precision, int32_t scale, int32_t sapTextEncoding);
  // An SAP column always knows its lengths: an internal error.
  explicit SapColumnFormat(SapDataType* dataType);
  Cloneable* clone() const override { return new SapColumnFormat(*this); }

  int32_t getValueType() const override;
  // 0x0F for dates, 0xF0 for times, 0 for everything else.
  int32_t getDateTimeParts() const override;
  bool hasDeclaredPrecision() const override;
  bool usesLocaleEncoding() const override { return true; }
  // The SAP type code (an unset one is an internal error).
  int32_t getTypeCode() const;
  int32_t getSapTextEncoding() const { return sapTextEncoding_; }
  int32_t getSapTextLength() const { return sapTextLength_; }

 protected:
  ValueFormat* createValueFormat() override;

 private:
  SapColumnFormat(const SapColumnFormat& other) = default;

  int32_t sapTextEncoding_;
  int32_t sapTextLength_;
};
