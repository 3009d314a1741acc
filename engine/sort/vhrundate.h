// The run's date and time: taken from the clock on the first call of an invocation and kept, so
// every date default of the run is the same moment.
#pragma once

#include <cstdint>

struct RunDate {
  int32_t year;
  int32_t month;  // 0-11
  int32_t day;
  int32_t hour;
  int32_t minute;
  int32_t second;
};

// The current invocation's run date (made in its permanent memory on first call).
const RunDate* vh_get_run_date();
