// Text lengths of date/time values; see vhdtlnc.h.
//
// Each element contributes its shortest text: a literal its length, a padded number its digits,
// an unpadded number one digit, a name its shortest English spelling, a fraction its digit count.
// A mask is exact when its longest text is as long: a name of the day or of the month is not.
#include "engine/conversions/vhdtlnc.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DateMaskElement.h"
#include "common/ValueHandling/VHDateMaskElement.h"
#include "engine/api/vhlocale.h"

namespace {

struct KeywordLength {
  std::int32_t shortest;
  std::int32_t longest;
};

// By keyword code 0-24: DD DD0 DAY DY - DDTH MM MM0 MON MN MMTH YY YEAR HH HH0 HR HR0 MI MI0 SE SE0
// SF SF0 AM A.M.
constexpr KeywordLength kLengths[] = {
    {1, 2}, {2, 2}, {6, 9}, {3, 3}, {0, 0}, {3, 4}, {1, 2}, {2, 2}, {3, 9}, {3, 3}, {3, 4},
    {2, 2}, {4, 4}, {1, 2}, {2, 2}, {1, 2}, {2, 2}, {1, 2}, {2, 2}, {1, 2}, {2, 2}, {0, 0},
    {0, 0}, {2, 2}, {4, 4},
};

}  // namespace

std::int32_t vhdtlnc(const DateMaskElement* elements, std::int32_t* exact) {
  if (elements == nullptr || exact == nullptr) reportInternalError("vhdtlnc", __LINE__);
  std::int32_t shortest = 0;
  std::int32_t longest = 0;
  for (const DateMaskElement* e = elements; e != nullptr; e = e->next) {
    if (e->kind == 1) {
      shortest += e->value;
      longest += e->value;
    } else if (e->kind == 3) {
      shortest += e->digits;
      longest += e->digits;
    } else if (e->value >= 0 && e->value < static_cast<int>(sizeof kLengths / sizeof kLengths[0])) {
      shortest += kLengths[e->value].shortest;
      longest += kLengths[e->value].longest;
    }
  }
  *exact = shortest == longest ? 1 : 0;
  return shortest;
}

std::int32_t vhdtlnc_text_length(const DateMaskElement* elements) {
  std::int32_t exact = 0;
  return vhdtlnc(elements, &exact);
}

std::int32_t vhdtlnc_longest_text_length(const DateMaskElement* elements) {
  if (elements == nullptr) reportInternalError("vhdtlnc", __LINE__);
  std::int32_t exact = 0;
  const std::int32_t shortest = vhdtlnc(elements, &exact);
  if (exact != 0) return shortest;
  // The names of the running locale may be longer than the English ones the table counts.
  std::int32_t longest = 0;
  std::int32_t least = 0;
  computeDateMaskLengths(elements, vhlocale_conventions(), &longest, &least);
  return longest > shortest ? longest : shortest;
}
