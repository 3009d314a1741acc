// Period grouping; see vhgroupbyperiod.h.
#include "engine/fields/vhgroupbyperiod.h"

#include "common/ValueHandling/vhgdtpc.h"

int32_t vhgroupbyperiod_parts(int32_t periodKind) {
  switch (periodKind) {
    case kPeriodYear:
      return 8;
    case kPeriodMonth:
      return 12;
    case kPeriodDay:
      return 13;
    case kPeriodHour:
      return 61;
    case kPeriodMinute:
      return 125;
    case kPeriodSecond:
      return 253;
    default:
      return 0;
  }
}

bool vhgroupbyperiod_is_possible(const DateMaskElement* mask, int32_t periodKind) {
  if (mask == nullptr) return false;
  return (vhgdtpc(mask) & vhgroupbyperiod_parts(periodKind)) != 0;
}
