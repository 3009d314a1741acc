// The run date of an invocation.
#include "engine/tasks/vhrundate.h"

#include <ctime>

#include "common/ValueHandling/TimeStamp.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhwarn.h"

// Takes the local wall clock, in whole seconds, into RunDate records. The functions differ in
// where the record lives: vh_date_now makes a new one per call, while the run date and the current
// date each keep one record in the invocation context, the first filled once and the second
// refilled at every call. vh_local_time_of_day reads the clock by itself and checks for failure.
void vh_date_refresh(RunDate* date) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  date->year = local.tm_year + 1900;
  date->month = local.tm_mon;
  date->day = local.tm_mday;
  date->hour = local.tm_hour;
  date->minute = local.tm_min;
  date->second = local.tm_sec;
}

RunDate* vh_date_now() {
  auto* date = static_cast<RunDate*>(vhgtmef(sizeof(RunDate)));
  vh_date_refresh(date);
  return date;
}

const RunDate* vh_get_run_date() {
  InvocationContext* context = vhctx();
  // Only the first call reads the clock; later calls return the same record unchanged.
  if (!context->runDate) {
    auto* date = static_cast<RunDate*>(vhgtmps(sizeof(RunDate)));
    vh_date_refresh(date);
    context->runDate = date;
  }
  return static_cast<const RunDate*>(context->runDate);
}

TimeStamp* vh_run_time_stamp() {
  const RunDate* date = vh_get_run_date();
  // The record counts January as 0, the time stamp as 1.
  return newTimeStamp(date->year, date->month + 1, date->day, date->hour, date->minute,
                      date->second);
}

const RunDate* vh_get_current_date() {
  InvocationContext* context = vhctx();
  // The record is reused, so a pointer from an earlier call shows the new time too.
  if (!context->currentDate) context->currentDate = vhgtmps(sizeof(RunDate));
  auto* date = static_cast<RunDate*>(context->currentDate);
  vh_date_refresh(date);
  return date;
}

void vh_local_time_of_day(int32_t* hour, int32_t* minute, int32_t* second, int32_t* hundredths) {
  *hour = *minute = *second = *hundredths = 0;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
    vhperr_warn(392, 0);
    return;
  }
  *hour = local.tm_hour;
  *minute = local.tm_min;
  *second = local.tm_sec;
}
