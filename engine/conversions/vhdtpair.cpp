// Whether two values can meet when datetime values are involved; see vhdtpair.h.
#include "engine/conversions/vhdtpair.h"

#include "common/ValueHandling/DateMaskElement.h"
#include "common/ValueHandling/vhgdtpc.h"
#include "engine/conversions/vhiseldt.h"

namespace {
constexpr int32_t kDatetime = 15;
constexpr int32_t kNull = 20;
}  // namespace

int vh_check_datetime_pair(int32_t firstCode, const void* firstAttributes, int32_t secondCode,
                           const void* secondAttributes) {
  const auto* first = static_cast<const DateMaskElement*>(firstAttributes);
  const auto* second = static_cast<const DateMaskElement*>(secondAttributes);
  if (firstCode == kDatetime && secondCode == kDatetime) {
    // Two masks combine when they share a date/time part.
    if (first == nullptr || second == nullptr) return 0;
    return (vhgdtpc(first) & vhgdtpc(second)) != 0 ? 1 : 0;
  }
  if ((firstCode == kDatetime && secondCode == kNull) ||
      (firstCode == kNull && secondCode == kDatetime)) {
    return 1;
  }
  if (firstCode == kDatetime) return first != nullptr && vhiseldt(first) != 0 ? 1 : 0;
  if (secondCode == kDatetime) return second != nullptr && vhiseldt(second) != 0 ? 1 : 0;
  return 1;
}
