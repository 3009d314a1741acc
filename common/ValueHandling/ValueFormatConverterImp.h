// The implementation base of converters: a converter with its conversion info.
//
// ValueFormatConverterWithImp<C> is the converter of a conversion class C, which supplies three
// static parts (see ValueConversionImp): its info factory, getOutputLength and convert.
#pragma once

#include <cstdint>

#include "common/ValueHandling/ValueFormatConversionInfo.h"
#include "common/ValueHandling/ValueFormatConverter.h"

class ValueFormatConverterImp : public ValueFormatConverter {
 public:
  ~ValueFormatConverterImp() override { delete info_; }
  ValueFormatConverterImp(const ValueFormatConverterImp&) = delete;
  ValueFormatConverterImp& operator=(const ValueFormatConverterImp&) = delete;

  // The info's encoding options, or null without an info.
  ValueEncodingOptions* getEncodingOptions() const {
    return info_ ? info_->getEncodingOptions() : nullptr;
  }
  // The info's decoding options, or null without an info.
  ValueDecodingOptions* getDecodingOptions() const {
    return info_ ? info_->getDecodingOptions() : nullptr;
  }
  ValueFormatConversionInfo* getConversionInfo() const { return info_; }

 protected:
  ValueFormatConverterImp() = default;
  // Installs the info (ownership); a previous one is deleted.
  void setConversionInfo(ValueFormatConversionInfo* info) {
    if (info != info_) delete info_;
    info_ = info;
  }

 private:
  ValueFormatConversionInfo* info_ = nullptr;  // owned, may be null
};

// Default static parts of a conversion class: no info, output length unknown, and a convert that
// stops (such a class is used only through a named subclass with its own convert).
struct ValueConversionImp {
  static ValueFormatConversionInfo* createConversionInfo() { return nullptr; }
  static bool getOutputLength(std::uint32_t inputLength, std::uint32_t& outputLength,
                              ValueFormatConversionInfo* info) {
    return false;
  }
  static unsigned convert(const unsigned char* source, std::uint32_t& sourceLength,
                          unsigned char* target, std::uint32_t& targetLength,
                          ValueFormatConversionInfo* info);
};

template <class C>
class ValueFormatConverterWithImp : public ValueFormatConverterImp {
 public:
  ValueFormatConverterWithImp() { setConversionInfo(C::createConversionInfo()); }
  bool getOutputLength(std::uint32_t inputLength, std::uint32_t& outputLength) override {
    return C::getOutputLength(inputLength, outputLength, getConversionInfo());
  }
  unsigned convert(const unsigned char* source, std::uint32_t& sourceLength,
                   unsigned char* target, std::uint32_t& targetLength) override {
    return C::convert(source, sourceLength, target, targetLength, getConversionInfo());
  }
};
