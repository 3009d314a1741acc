// State of the ASCII/UTF-16 converter: the driver's converter for the pair.
#pragma once

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/ValueHandling/ValueFormatConverter.h"

class EncodingConverter;
class ValueFormatConversionEnvironment;

class AsciiUtf16EncodingConversionInfo : public ValueFormatConversionInfo {
 public:
  AsciiUtf16EncodingConversionInfo() = default;
  ~AsciiUtf16EncodingConversionInfo() override;
  AsciiUtf16EncodingConversionInfo(const AsciiUtf16EncodingConversionInfo&) = delete;
  AsciiUtf16EncodingConversionInfo& operator=(const AsciiUtf16EncodingConversionInfo&) = delete;

  // Has the environment's Unicode-services utility make the converter for the pair.
  void setUp(EncodingEnum source, EncodingEnum target, ValueFormatConversionEnvironment* environment);
  // Installs a converter (ownership), replacing the one held.
  void setConverter(EncodingConverter* converter);
  EncodingConverter* getConverter() const { return converter_; }
  // True when the set-up pair runs from ASCII to UTF-16.
  bool isToUtf16() const { return toUtf16_; }

 private:
  EncodingConverter* converter_ = nullptr;  // owned
  bool toUtf16_ = true;
};

AsciiUtf16EncodingConversionInfo* newAsciiUtf16EncodingConversionInfo();
