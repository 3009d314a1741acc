// Converters between value formats: the interface every converter has, the base that owns a
// converter's conversion parameters, and the option bases that formats fill in.
#pragma once

#include <cstdint>

#include "common/ValueHandling/ConversionStatus.h"

// Base of the decoding options a source format puts into a converter.
class ValueDecodingOptions {
 public:
  virtual ~ValueDecodingOptions() = default;
};

// Base of the encoding options a target format puts into a converter.
class ValueEncodingOptions {
 public:
  virtual ~ValueEncodingOptions() = default;
};

// Encoding options of a variable-length target: whether the target is of fixed length after
// all, and its length.
class VariableLengthValueEncodingOptions : public ValueEncodingOptions {
 public:
  bool fixedLength = false;
  uint32_t length = 0;
};

// The parameters of one converter.
class ValueFormatConversionInfo {
 public:
  virtual ~ValueFormatConversionInfo() = default;
  // The options a target format fills, or null.
  virtual ValueEncodingOptions* getEncodingOptions() { return nullptr; }
  // The options a source format fills, or null.
  virtual ValueDecodingOptions* getDecodingOptions() { return nullptr; }
};

// Converts one value at a time from a source format into a target format.
class ValueFormatConverter {
 public:
  virtual ~ValueFormatConverter() = default;
  // True with outputLength set to the most bytes convert can write for inputLength source
  // bytes; false when the converter cannot tell.
  virtual bool getOutputLength(uint32_t inputLength, uint32_t& outputLength) = 0;
  // Converts sourceLength bytes into at most targetLength bytes; targetLength receives the bytes
  // written (a converter filling a fixed target may leave it).
  virtual ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                   uint32_t& targetLength) = 0;
};

// The base of every converter: owns its conversion info.
class ValueFormatConverterImp : public ValueFormatConverter {
 public:
  ~ValueFormatConverterImp() override { delete info_; }
  ValueFormatConversionInfo* getConversionInfo() const { return info_; }
  // Installs info, destroying the one held before (unless it is the same).
  void setConversionInfo(ValueFormatConversionInfo* info) {
    if (info != info_) delete info_;
    info_ = info;
  }
  ValueEncodingOptions* getEncodingOptions() const {
    return info_ != nullptr ? info_->getEncodingOptions() : nullptr;
  }
  ValueDecodingOptions* getDecodingOptions() const {
    return info_ != nullptr ? info_->getDecodingOptions() : nullptr;
  }

 private:
  ValueFormatConversionInfo* info_ = nullptr;
};
