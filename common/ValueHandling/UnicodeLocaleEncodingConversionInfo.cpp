// Set-up of the locale/UTF-8 converter's state.
#include "common/ValueHandling/UnicodeLocaleEncodingConversionInfo.h"

#include "common/Generic/System/EncodingConvSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"

// Owns the conversion object of one encoding pair, from setUp until the next setUp or destruction.
UnicodeLocaleEncodingConversionInfo::~UnicodeLocaleEncodingConversionInfo() { delete converter_; }

int UnicodeLocaleEncodingConversionInfo::setUp(EncodingEnum source, EncodingEnum target) {
  EncodingConvSystemObject* converter = EncodingConvSystemObject::create(source, target);
  if (!converter) reportInternalError("UnicodeLocaleEncodingConversionInfo", 40);
  // The old object goes unless create handed back the same one. Storing comes before init, so the
  // destructor frees the object whatever status init answers.
  if (converter != converter_) delete converter_;
  converter_ = converter;
  return converter_->init();
}

UnicodeLocaleEncodingConversionInfo* newUnicodeLocaleEncodingConversionInfo() {
  return new UnicodeLocaleEncodingConversionInfo();
}
