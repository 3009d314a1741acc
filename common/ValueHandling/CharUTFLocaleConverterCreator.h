// Converts between two encodings that have no direct converter through a third one: the locale
// meets the others through UTF-8, ASCII meets UTF-8 and UTF-32 through UTF-16, EBCDIC meets the
// Unicode encodings through ASCII.
#pragma once

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/ValueHandling/ThruIntermediateFormatConverterCreator.h"

class CharUTFLocaleConverterCreator : public ThruIntermediateFormatConverterCreator {
 public:
  // A variable character format in the intermediate encoding, as long as the source may grow;
  // the working length is that length, at most 512.
  ValueFormat* createIntermediateFormat(std::uint32_t& workingLength) override;
  // The intermediate encoding for a pair (both architectures char-based).
  static EncodingEnum chooseIntermediateEncoding(EncodingEnum source, EncodingEnum target);
};
