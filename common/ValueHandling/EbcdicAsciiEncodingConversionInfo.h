// State of the EBCDIC/ASCII converter: the translation table's converter for the pair.
#pragma once

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/ValueHandling/ValueFormatConverter.h"

class EbcdicAsciiConverter;

class EbcdicAsciiEncodingConversionInfo : public ValueFormatConversionInfo {
 public:
  EbcdicAsciiEncodingConversionInfo() = default;
  ~EbcdicAsciiEncodingConversionInfo() override;
  EbcdicAsciiEncodingConversionInfo(const EbcdicAsciiEncodingConversionInfo&) = delete;
  EbcdicAsciiEncodingConversionInfo& operator=(const EbcdicAsciiEncodingConversionInfo&) = delete;

  // One side must be ASCII (8), the other an EBCDIC id 10-20.
  void setUp(EncodingEnum source, EncodingEnum target);
  EbcdicAsciiConverter* getConverter() const { return converter_; }

 private:
  EbcdicAsciiConverter* converter_ = nullptr;  // owned
};

EbcdicAsciiEncodingConversionInfo* newEbcdicAsciiEncodingConversionInfo();
