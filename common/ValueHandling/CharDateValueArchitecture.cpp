// Character dates: designation, descriptions, lengths and decoding set-up.
#include "common/ValueHandling/CharDateValueArchitecture.h"

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/CharDateDecoderProducingNumericStrings.h"
#include "common/ValueHandling/DateMaskTokens.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"
#include "common/ValueHandling/vhckdtre.h"

namespace {
const char kSource[] = "CharDateValueArchitecture";
}

// Gives the copy its own pattern, while the conventions and the century window remain shared and
// must outlive both objects. ValueArchitecture is listed because a virtual base is built by the
// most derived class and would otherwise be default-constructed.
CharDateValueArchitecture::CharDateValueArchitecture(const CharDateValueArchitecture& other)
    : ValueArchitecture(other),
      DateValueArchitecture(other),
      CharBasedValueArchitecture(other),
      pattern_(other.pattern_ ? new DatePattern(*other.pattern_) : nullptr),
      conventions_(other.conventions_),
      centuryWindow_(other.centuryWindow_) {}

const DatePattern& CharDateValueArchitecture::getPattern() const {
  if (!pattern_) reportInternalError(kSource, 190);
  return *pattern_;
}

// Needs both the pattern and the conventions to be set; a missing century window is passed on as
// null.
void CharDateValueArchitecture::designateInto(ValueFormatDesignator& designator,
                                              const ValueFormat& format) const {
  if (!pattern_) reportInternalError(kSource, 142);
  if (!conventions_) reportInternalError(kSource, 143);
  // Stays 0 for a format that is not of fixed length.
  std::uint32_t length = 0;
  if (format.isFixedLength()) {
    // Unit 1 is divided by eight, so a length of 80 becomes 10; for other units the length is
    // passed unchanged.
    length = format.getLengthUnit() == 1 ? format.getLength() / 8 : format.getLength();
  }
  // Without an info this falls back to kEncodingLocal, whereas encodingWithByteOrder would answer
  // kEncodingDefaultAscii.
  EncodingEnum encoding =
      getEncodingInfo() ? getEncodingInfo()->getEncodingWithByteOrder() : kEncodingLocal;
  designator.designateCharDate(*pattern_, length, conventions_, centuryWindow_, encoding);
}

std::string CharDateValueArchitecture::getElementKeyword(const DatePatternElement& element) const {
  // Fractions are handled first because their keyword is built from the digit count: six digits
  // without a leading zero give SF[6].
  if (const auto* fraction = dynamic_cast<const DatePatternElementFractionalNumberMask*>(&element)) {
    return std::string(fraction->hasNoLeadingZero() ? "SF" : "SF0") + "[" +
           std::to_string(fraction->getFractionDigits()) + "]";
  }
  const auto* mask = dynamic_cast<const DatePatternElementMask*>(&element);
  const DateMaskTokenInfo* info = mask ? dateMaskTokenInfo(mask->getToken()) : nullptr;
  // An element that is no mask, or a token without a keyword, yields an empty string rather than
  // an error.
  return info && info->keyword ? info->keyword : "";
}

std::string CharDateValueArchitecture::getLiteralText(
    const DatePatternElementTextLiteral& literal) const {
  return "\"" + literal.getText() + "\"";
}

// Joins the texts of the elements in pattern order, with no separator added. The keyword and
// literal helpers are virtual, so a derived class can change the wording without repeating this
// loop.
std::string CharDateValueArchitecture::describePattern() const {
  if (!pattern_) reportInternalError(kSource, 208);
  std::string text;
  for (const DatePatternElement* e : pattern_->getElements()) {
    if (const auto* literal = dynamic_cast<const DatePatternElementTextLiteral*>(e)) {
      text += getLiteralText(*literal);
    } else if (dynamic_cast<const DatePatternElementMask*>(e)) {
      text += getElementKeyword(*e);
    } else {
      reportInternalError(kSource, 232);
    }
  }
  return text;
}

void CharDateValueArchitecture::getTextLengths(std::int32_t& maximum,
                                               std::int32_t& minimum) const {
  if (!conventions_) reportInternalError(kSource, 346);
  if (!pattern_) reportInternalError(kSource, 352);
  // A local allocator is enough, since only the two computed lengths outlive the call.
  DefaultGarbageCollectedMemoryAllocator allocator;
  DateMaskElement* list = pattern_->makeDateMaskElements(&allocator);
  // A pattern without elements has no text, so both lengths are zero.
  if (!list) {
    maximum = minimum = 0;
    return;
  }
  computeDateMaskLengths(list, conventions_, &maximum, &minimum);
}

int CharDateValueArchitecture::prepareDateDecoding(
    CharDateDecoderProducingNumericStrings& decoder) const {
  const DatePattern& pattern = getPattern();
  // The list must come from the decoder's allocator, not a local one, because the decoder's edit
  // is built from it and used after this method returns.
  DateMaskElement* list = pattern.makeDateMaskElements(decoder.getAllocator());
  // Checked before the edit is set up, so a refused pattern leaves the decoder's edit and its
  // prepared flag as they were.
  if (!list || !vhckdtre(list, conventions_)) return 0;
  // Only the source side is used: the target is the source itself.
  setUpDateTimeEdit(decoder.getAllocator(), &decoder.getEdit(), list, list, false, false, 0,
                    conventions_, centuryWindow_, nullptr, true);
  decoder.setPrepared();
  return 1;
}
