// The run's date and the local time of day; see vhrundate.h.
#include "engine/sort/vhrundate.h"

#include <ctime>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhwarn.h"

namespace {

bool localNow(std::tm* out) {
  const std::time_t now = std::time(nullptr);
  return now != static_cast<std::time_t>(-1) && localtime_r(&now, out) != nullptr;
}

}  // namespace

void vh_get_run_date(int32_t* year, int32_t* month, int32_t* day) {
  InvocationContext* context = vhctx();
  if (context->runDate[0] == 0) {
    std::tm now{};
    if (!localNow(&now)) vhperr_warn(392, 0);
    context->runDate[0] = now.tm_year + 1900;
    context->runDate[1] = now.tm_mon;
    context->runDate[2] = now.tm_mday;
  }
  *year = context->runDate[0];
  *month = context->runDate[1];
  *day = context->runDate[2];
}

void vh_local_time_of_day(int32_t* hour, int32_t* minute, int32_t* second, int32_t* hundredths) {
  std::tm now{};
  *hour = *minute = *second = *hundredths = 0;
  if (!localNow(&now)) {
    vhperr_warn(392, 0);
    return;
  }
  *hour = now.tm_hour;
  *minute = now.tm_min;
  *second = now.tm_sec;
}
