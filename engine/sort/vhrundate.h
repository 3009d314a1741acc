// The run's date and the local time of day.
#pragma once

#include <cstdint>

// The invocation's run date, taken once from the clock: four-digit year, month 0-11, day 1-31.
void vh_get_run_date(int32_t* year, int32_t* month, int32_t* day);

// Hour, minute and second of the local time, hundredths 0. When the clock cannot be read,
// warning 392 is issued and all four are 0.
void vh_local_time_of_day(int32_t* hour, int32_t* minute, int32_t* second, int32_t* hundredths);
