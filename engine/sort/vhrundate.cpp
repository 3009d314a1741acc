// The run date of an invocation.
#include "engine/sort/vhrundate.h"

#include <ctime>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"

// Converts the clock to local time once and caches the broken-down result in the context's
// runDate, whose null state means not yet taken.
const RunDate* vh_get_run_date() {
  InvocationContext* context = vhctx();
  if (!context->runDate) {
    auto* date = static_cast<RunDate*>(vhgtmps(sizeof(RunDate)));
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900, so 124 becomes 2024; tm_mon stays zero-based, as RunDate expects.
    date->year = local.tm_year + 1900;
    date->month = local.tm_mon;
    date->day = local.tm_mday;
    date->hour = local.tm_hour;
    date->minute = local.tm_min;
    date->second = local.tm_sec;
    context->runDate = date;
  }
  return static_cast<const RunDate*>(context->runDate);
}
