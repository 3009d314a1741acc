// Writes the 7 bytes of an Oracle DATE from the numeric record, absent date parts from the
// time stamp's century, year and month (day 1).
#pragma once

#include <cstdint>

#include "common/ValueHandling/DateEncoder.h"

class TimeStamp;

class OracleDateEncoderTakingBinaryNumbers : public DateEncoder {
 public:
  // Takes century, year within the century and month of the default date.
  void setDefaults(const TimeStamp& defaults);
  // Writes 7 bytes from the 24-character record.
  void encode(const char* record, unsigned char* target) const;

 private:
  std::int32_t century_ = 19;
  std::int32_t year_ = 0;
  std::int32_t month_ = 1;
};
