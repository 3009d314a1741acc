// The bracket that brings a source into a canonical encoding before a core conversion and the
// result out of it afterwards, and the choice of an encoding converter for two character
// formats (with the byte-order and fixed-length wrapping steps).
#pragma once

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/ValueHandling/ValueFormatConverterCreator.h"

class ValueFormat;
class ValueFormatImp;
class ValueFormatConversionEnvironment;
class CharBasedEncodingInfo;

class ValueFormatConverter;

// Whether converter is the copy of UTF-8 text into a UTF-8 local encoding: a text that is not
// well-formed UTF-8 is refused, any other copied as it is (a place too short cuts it). Readers
// that copy such texts themselves ask it once per field.
bool isCheckedUtf8Copier(const ValueFormatConverter& converter);

class ValueFormatConverterCreatorEncodingAwareConversions : public ValueFormatConverterCreator {
 public:
  explicit ValueFormatConverterCreatorEncodingAwareConversions(
      ValueFormatConversionEnvironment* environment)
      : environment_(environment) {}
  ~ValueFormatConverterCreatorEncodingAwareConversions() override;
  ValueFormatConverterCreatorEncodingAwareConversions(
      const ValueFormatConverterCreatorEncodingAwareConversions&) = delete;
  ValueFormatConverterCreatorEncodingAwareConversions& operator=(
      const ValueFormatConverterCreatorEncodingAwareConversions&) = delete;

  // The bracket around the core converter.
  ValueFormatConverter* createConverter() override;
  // Keeps clones of both formats (once); a numeric string on either side pads with "0".
  virtual void setFormats(const ValueFormat& source, const ValueFormat& target);
  virtual EncodingEnum getCanonicalEncoding() = 0;
  virtual ValueFormatConverter* createCoreConverter(const ValueFormat& source,
                                                    const ValueFormat& target) = 0;

  // The converter between two character-based formats of different encodings, or null.
  ValueFormatConverter* createEncodingConverter(const ValueFormat& source,
                                                const ValueFormat& target);

 protected:
  // Wraps a converter for the byte order of UTF-16 and UTF-32 sides.
  static ValueFormatConverter* wrapByteOrder(ValueFormatConverter* converter,
                                             const CharBasedEncodingInfo& source,
                                             const CharBasedEncodingInfo& target);
  // Wraps a converter for a fixed-length target.
  ValueFormatConverter* wrapFixedLength(ValueFormatConverter* converter,
                                        const CharBasedEncodingInfo& source,
                                        const CharBasedEncodingInfo& target, bool targetFixed);

  ValueFormatConversionEnvironment* environment_;  // not owned, may be null
  ValueFormatImp* source_ = nullptr;               // owned
  ValueFormatImp* target_ = nullptr;               // owned
  unsigned char padCharacter_ = 0x20;
  bool padCharacterSet_ = false;
};
