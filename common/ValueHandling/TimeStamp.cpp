// Factory of the conversion time stamp.
#include "common/ValueHandling/TimeStamp.h"

TimeStamp* newTimeStamp(std::int32_t year, std::int32_t month, std::int32_t day,
                        std::int32_t hour, std::int32_t minute, double seconds) {
  return new TimeStampImp(year, month, day, hour, minute, seconds);
}
