// Set-up of the EBCDIC/ASCII converter's state.
#include "common/ValueHandling/EbcdicAsciiEncodingConversionInfo.h"

#include "common/Generic/Utilities/EbcdicAsciiConverter.h"

// Owns the translation converter for one encoding pair, which setUp can replace and the destructor
// frees.
EbcdicAsciiEncodingConversionInfo::~EbcdicAsciiEncodingConversionInfo() { delete converter_; }

void EbcdicAsciiEncodingConversionInfo::setUp(EncodingEnum source, EncodingEnum target) {
  EbcdicAsciiConverter* converter = newEbcdicAsciiConverter(source, target);
  // The comparison keeps the object alive if the factory hands back the one already held.
  if (converter != converter_) delete converter_;
  converter_ = converter;
}

EbcdicAsciiEncodingConversionInfo* newEbcdicAsciiEncodingConversionInfo() {
  return new EbcdicAsciiEncodingConversionInfo();
}
