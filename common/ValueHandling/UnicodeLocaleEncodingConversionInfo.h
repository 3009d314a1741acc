// State of the locale/UTF-8 converter: an iconv conversion object for the pair.
#pragma once

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/ValueHandling/ValueFormatConverter.h"

class EncodingConvSystemObject;

class UnicodeLocaleEncodingConversionInfo : public ValueFormatConversionInfo {
 public:
  UnicodeLocaleEncodingConversionInfo() = default;
  ~UnicodeLocaleEncodingConversionInfo() override;
  UnicodeLocaleEncodingConversionInfo(const UnicodeLocaleEncodingConversionInfo&) = delete;
  UnicodeLocaleEncodingConversionInfo& operator=(const UnicodeLocaleEncodingConversionInfo&) =
      delete;

  // Makes and opens the conversion for locale (7) to UTF-8 (0) or back; answers the open status
  // (0 opened, 6 the locale is UTF-8 already, 1 no code set, 2 refused, 3 already open).
  int setUp(EncodingEnum source, EncodingEnum target);
  EncodingConvSystemObject* getConverter() const { return converter_; }

 private:
  EncodingConvSystemObject* converter_ = nullptr;  // owned
};

UnicodeLocaleEncodingConversionInfo* newUnicodeLocaleEncodingConversionInfo();
