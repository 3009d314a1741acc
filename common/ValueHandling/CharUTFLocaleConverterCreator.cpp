// Choice of the intermediate encoding between two character encodings.
#include "common/ValueHandling/CharUTFLocaleConverterCreator.h"

#include <algorithm>
#include <memory>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/CharBasedValueArchitecture.h"
#include "common/ValueHandling/ValueFormatCreatorImp.h"
#include "common/ValueHandling/ValueFormatImp.h"

namespace {


// The architecture must be character-based, or the reference cast throws std::bad_cast, and its
// encoding must already be set, as the info pointer is used unchecked.
EncodingEnum encodingOf(const ValueArchitecture* architecture) {
  return dynamic_cast<const CharBasedValueArchitecture&>(*architecture)
      .getEncodingInfo()
      ->getEncoding();
}

}  // namespace

// The order of the tests decides the result: the locale comes first, so locale to ASCII goes
// through UTF-8, not UTF-16. A pair whose intermediate would equal one of its own ends is an
// internal error.
EncodingEnum CharUTFLocaleConverterCreator::chooseIntermediateEncoding(EncodingEnum s,
                                                                       EncodingEnum t) {
  const char* source = "CharUTFLocaleConverterCreator";
  if (s == t) reportInternalError(source, 71);
  if (s == kEncodingLocal) {
    if (t == kEncodingUtf8) reportInternalError(source, 76);
    return kEncodingUtf8;
  }
  if (t == kEncodingLocal) {
    if (s == kEncodingUtf8) reportInternalError(source, 82);
    return kEncodingUtf8;
  }
  if (s == kEncodingAscii) {
    if (t == kEncodingUtf16 || isEbcdicCodePage(t)) reportInternalError(source, 89);
    return kEncodingUtf16;
  }
  if (t == kEncodingAscii) {
    if (s == kEncodingUtf16 || isEbcdicCodePage(s)) reportInternalError(source, 96);
    return kEncodingUtf16;
  }
  // Neither side is the locale or ASCII here, so ASCII is a true third encoding, also between two
  // different EBCDIC code pages.
  if (isEbcdicCodePage(s) || isEbcdicCodePage(t)) return kEncodingAscii;
  // Pairs such as UTF-8 with UTF-16 end here.
  reportInternalError(source, 114);
}

ValueFormat* CharUTFLocaleConverterCreator::getIntermediateFormat(std::int32_t& bufferSize) {
  EncodingEnum s = encodingOf(sourceArchitecture_);
  EncodingEnum intermediate = chooseIntermediateEncoding(s, encodingOf(targetArchitecture_));
  // Multiplied in 64 bits and then capped: a factor of 3 on 2000000000 gives 6000000000, which
  // would wrap in 32 bits but becomes 4294967295.
  std::uint64_t length =
      static_cast<std::uint64_t>(CharacterEncodingHelper::getMaximumExpansionFactor(s, intermediate)) *
      sourceLength_;
  std::uint32_t l = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, 0xFFFFFFFFu));
  ValueFormatCreatorImp creator;
  creator.designateVariableChar(l, intermediate);
  ValueFormat* format = creator.getValueFormat();
  if (!dynamic_cast<ValueFormatImp*>(format)) reportInternalError("CharUTFLocaleConverterCreator", 147);
  // Only the working buffer is limited: a length of 300 stays 300 and 2000 becomes 512, while the
  // format keeps the full length.
  bufferSize = static_cast<std::int32_t>(std::min<std::uint32_t>(l, 512));
  return format;
}
