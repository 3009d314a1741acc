// Pattern elements.
#include "common/ValueHandling/DatePatternElement.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DateMaskTokens.h"

namespace {

// Fixes a token element's part bit when it is constructed, so getPart needs no lookup; tokens 4
// and 25, and tokens without a table entry, get part 0.
std::int32_t partOf(std::int32_t token) {
  if (token == 4 || token == 25) return 0;
  const DateMaskTokenInfo* info = dateMaskTokenInfo(token);
  return info ? info->part : 0;
}

}  // namespace

DatePatternElementMask::DatePatternElementMask(std::int32_t token)
    : token_(token), part_(partOf(token)) {}

// Passes the part straight to the protected base constructor, bypassing partOf, which is why it is
// checked here.
DatePatternElementFractionalNumberMask::DatePatternElementFractionalNumberMask(
    std::int32_t part, std::int32_t fractionDigits, bool noLeadingZero)
    : DatePatternElementMask(noLeadingZero ? 22 : 21, part),
      fractionDigits_(fractionDigits),
      noLeadingZero_(noLeadingZero) {
  if (part != 128) reportInternalError("DatePatternElementFractionalNumberMask", 47);
}
