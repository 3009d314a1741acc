// Whether two values can meet when datetime values are involved; see vhdtpair.h.
#include "engine/conversions/vhdtpair.h"

#include "common/ValueHandling/DateMaskElement.h"
#include "common/ValueHandling/vhgdtpc.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhedate.h"
#include "engine/conversions/vhiseldt.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/language/vhdte.h"

namespace {
// Settles whether a pair of typed values may be combined when a datetime is involved, and cuts a
// format down to one date component. Both jobs start from the same lookup, which turns a format
// node into its element list or null. The pairing check then tests masks by their parts, while the
// component path wraps the kept elements in a new mask and node.
constexpr int32_t kDatetime = 15;
constexpr int32_t kNull = 20;
}  // namespace

const DateMaskElement* vh_datetime_format_elements(const void* format) {
  const auto* node = static_cast<const DateFormatNode*>(format);
  if (node == nullptr || node->mask == nullptr) return nullptr;
  return node->mask->elements;
}

void* vh_date_component_format(const void* format, int32_t component) {
  const DateMaskElement* elements = vh_datetime_format_elements(format);
  if (elements == nullptr) return nullptr;
  // The kept elements are copies made by vhgtcdtp, so the new mask can be changed without touching
  // the format it came from.
  DateMaskElement* kept = vhgtcdtp(component, elements);
  if (kept == nullptr) return nullptr;
  auto* mask = static_cast<DateMaskRecord*>(vhgtmps(sizeof(DateMaskRecord)));
  mask->maskType = -1;
  mask->elements = kept;
  auto* node = static_cast<DateFormatNode*>(vhgtmps(sizeof(DateFormatNode)));
  *node = DateFormatNode{mask, {0, 0}};
  return node;
}

int vh_datetime_conversion_ok(int32_t firstCode, const void* firstAttributes, int32_t secondCode,
                              const void* secondAttributes) {
  // Only a datetime value's attributes are a date-format node.
  const DateMaskElement* first =
      firstCode == kDatetime ? vh_datetime_format_elements(firstAttributes) : nullptr;
  const DateMaskElement* second =
      secondCode == kDatetime ? vh_datetime_format_elements(secondAttributes) : nullptr;
  if (firstCode == kDatetime && secondCode == kDatetime) {
    // Two masks combine when they share a date/time part.
    if (first == nullptr || second == nullptr) return 0;
    // Parts are bits: hour with minute (48 | 64 = 112) and minute with second (64 | 128 = 192)
    // share 64 and pass.
    return (vhgdtpc(first) & vhgdtpc(second)) != 0 ? 1 : 0;
  }
  if ((firstCode == kDatetime && secondCode == kNull) ||
      (firstCode == kNull && secondCode == kDatetime)) {
    // This test precedes the single-datetime ones, so a null is accepted even if the datetime has
    // no mask.
    return 1;
  }
  if (firstCode == kDatetime) return first != nullptr && vhiseldt(first) != 0 ? 1 : 0;
  if (secondCode == kDatetime) return second != nullptr && vhiseldt(second) != 0 ? 1 : 0;
  return 1;
}
