// Writes ODBC date, time or timestamp texts from the numeric record; absent date parts come
// from the default date's digits.
#pragma once

#include <cstdint>

#include "common/ValueHandling/DateEncoder.h"

class TimeStamp;

class OdbcDateEncoderTakingNumericStrings : public DateEncoder {
 public:
  // Chooses the form from the target's parts and answers whether the source's parts can fill it.
  bool setUp(std::int32_t sourceParts, std::int32_t targetParts);
  // The default date as "yyyy-mm-dd" digits.
  void setDefaults(const TimeStamp& defaults);
  // Writes the text into at most `room` bytes; answers the length.
  std::int32_t encode(const char* record, char* target, std::int32_t room) const;
  std::int32_t getForm() const { return form_; }

 private:
  std::int32_t form_ = 3;       // 1 date, 2 time, 3 timestamp
  char defaults_[10] = {'1', '9', '0', '0', '-', '0', '1', '-', '0', '1'};
};
