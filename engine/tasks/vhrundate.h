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

class TimeStamp;
// A new time stamp (owned by the caller) of the run date: month counted from 1.
TimeStamp* vh_run_time_stamp();

// A new date record of now (general area).
RunDate* vh_date_now();
// Refills the record with now.
void vh_date_refresh(RunDate* record);
// The invocation's current date: one record, refilled with now at every call.
const RunDate* vh_get_current_date();

// Hour, minute and second of the local time now, hundredths 0. When the clock cannot be read,
// warning 392 is issued and all four are 0.
void vh_local_time_of_day(int32_t* hour, int32_t* minute, int32_t* second, int32_t* hundredths);
