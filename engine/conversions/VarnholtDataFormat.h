// The format of a field the engine lays out at run time: a data type code (15 character date,
// 16 edited numeric) with its details, length and parameters, which the record layouts fill and
// copy into their field descriptions.
#pragma once

#include <cstdint>

class VarnholtDataFormat {
 public:
  VarnholtDataFormat() = default;
  VarnholtDataFormat(const VarnholtDataFormat&) = default;  // the details are shared
  VarnholtDataFormat& operator=(const VarnholtDataFormat&) = default;
  virtual ~VarnholtDataFormat() {}

  // A character date: 15, the cell holding the field's mask, its longest text and 0.
  void setUp(int32_t dataType, void* details, int32_t length, int32_t secondValue) {
    dataType_ = dataType;
    details_ = details;
    length_ = length;
    secondValue_ = secondValue;
  }
  // An edited numeric: 16 and the three values.
  void setUpEditedNumeric(int32_t first, int32_t second, int32_t third) {
    dataType_ = 16;
    length_ = first;
    parameter1_ = second;
    parameter2_ = third;
  }

  int32_t getDataType() const { return dataType_; }
  void* getDetails() const { return details_; }
  int32_t getLength() const { return length_; }
  int32_t getSecondValue() const { return secondValue_; }
  int32_t getFirstParameter() const { return parameter1_; }
  int32_t getSecondParameter() const { return parameter2_; }
  int32_t getLastValue() const { return lastValue_; }

 private:
  int32_t dataType_ = 0;
  void* details_ = nullptr;  // not owned
  int32_t length_ = 0;
  int32_t secondValue_ = 0;
  int32_t parameter1_ = -1;
  int32_t parameter2_ = -1;
  int32_t lastValue_ = 0;
};
