// Set-up of the ASCII/UTF-16 converter's state through the Unicode-services utility.
#include "common/ValueHandling/AsciiUtf16EncodingConversionInfo.h"

#include "common/Generic/Utilities/EncodingConverter.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ICUUtility.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"

// Keeps the driver converter and the direction that the ASCII/UTF-16 conversion works with. setUp
// must come before a conversion: it records the direction and passes the converter it obtains to
// setConverter, which owns it until it is replaced or this object is destroyed.
AsciiUtf16EncodingConversionInfo::~AsciiUtf16EncodingConversionInfo() { delete converter_; }

void AsciiUtf16EncodingConversionInfo::setUp(EncodingEnum source, EncodingEnum target,
                                             ValueFormatConversionEnvironment* environment) {
  if (!environment || !environment->getICUUtility()) {
    reportInternalError("AsciiUtf16EncodingConverter", 42);
  }
  toUtf16_ = source == kEncodingAscii;
  setConverter(environment->getICUUtility()->createEncodingConverter(source, target));
}

void AsciiUtf16EncodingConversionInfo::setConverter(EncodingConverter* converter) {
  // Installing the converter already held must do nothing; otherwise it would be deleted and then
  // kept.
  if (converter == converter_) return;
  delete converter_;
  converter_ = converter;
}

AsciiUtf16EncodingConversionInfo* newAsciiUtf16EncodingConversionInfo() {
  return new AsciiUtf16EncodingConversionInfo();
}
