// State of the byte-order adapter of multibyte conversions: both sides' code units and byte
// orders, and the converter working on native-order units (null: a pure byte-order change).
#pragma once

#include <cstdint>

#include "common/ValueHandling/ValueFormatConverter.h"

class CharBasedEncodingInfo;
class ValueFormatConverter;

class MultibyteUnicodeConversionInfo : public ValueFormatConversionInfo {
 public:
  MultibyteUnicodeConversionInfo() = default;
  ~MultibyteUnicodeConversionInfo() override;
  MultibyteUnicodeConversionInfo(const MultibyteUnicodeConversionInfo&) = delete;
  MultibyteUnicodeConversionInfo& operator=(const MultibyteUnicodeConversionInfo&) = delete;

  // Takes both sides' byte orders and unit sizes and the inner converter (ownership).
  void setUp(const CharBasedEncodingInfo& source, const CharBasedEncodingInfo& target,
             ValueFormatConverter* inner);
  // The unit flags are derived only by setUp: calling these is a broken invariant.
  void setSourceUnitIsByte(bool);
  void setTargetUnitIsByte(bool);

  bool isSourceLittleEndian() const { return sourceLittleEndian_; }
  bool isTargetLittleEndian() const { return targetLittleEndian_; }
  bool isSourceUnitByte() const { return sourceUnitIsByte_; }
  bool isTargetUnitByte() const { return targetUnitIsByte_; }
  std::int32_t getSourceUnitSize() const { return sourceUnitSize_; }
  std::int32_t getTargetUnitSize() const { return targetUnitSize_; }
  ValueFormatConverter* getInnerConverter() const { return inner_; }

 private:
  bool sourceLittleEndian_ = true;
  bool targetLittleEndian_ = true;
  bool sourceUnitIsByte_ = false;
  bool targetUnitIsByte_ = false;
  std::int32_t sourceUnitSize_ = 1;
  std::int32_t targetUnitSize_ = 1;
  ValueFormatConverter* inner_ = nullptr;  // owned
};

MultibyteUnicodeConversionInfo* newMultibyteUnicodeConversionInfo();
