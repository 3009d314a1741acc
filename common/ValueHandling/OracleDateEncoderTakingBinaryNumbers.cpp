// Oracle DATE bytes from the numeric record.
#include "common/ValueHandling/OracleDateEncoderTakingBinaryNumbers.h"

#include "common/ValueHandling/TimeStamp.h"

namespace {

// The number of `count` digits at `text`, -1 when the place is absent (zero bytes).
int digitsAt(const char* text, int count) {
  // The first byte speaks for the whole place. Digits give 0 or more, so -1 cannot be mistaken for
  // a value: "07" gives 7.
  if (text[0] == 0) return -1;
  int value = 0;
  for (int i = 0; i < count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace

// The day is not taken over, as encode puts 1 for an absent day.
void OracleDateEncoderTakingBinaryNumbers::setDefaults(const TimeStamp& defaults) {
  century_ = defaults.getYear() / 100;
  year_ = defaults.getYear() % 100;
  month_ = defaults.getMonth();
}

// Century and year of the century are stored plus 100 and the time parts plus 1, so 2024 becomes
// 120, 124 and hour 23 becomes 24. An absent time turns into midnight, the bytes 1, 1, 1. Both
// year bytes hang on the same test and so come from one source, record or default.
void OracleDateEncoderTakingBinaryNumbers::encode(const char* record, unsigned char* target) const {
  int year = digitsAt(record, 4);
  int month = digitsAt(record + 4, 2);
  int day = digitsAt(record + 6, 2);
  int hour = digitsAt(record + 8, 2);
  int minute = digitsAt(record + 10, 2);
  int second = digitsAt(record + 12, 2);
  target[0] = static_cast<unsigned char>((year < 0 ? century_ : year / 100) + 100);
  target[1] = static_cast<unsigned char>((year < 0 ? year_ : year % 100) + 100);
  target[2] = static_cast<unsigned char>(month < 0 ? month_ : month);
  target[3] = static_cast<unsigned char>(day < 0 ? 1 : day);
  target[4] = static_cast<unsigned char>((hour < 0 ? 0 : hour) + 1);
  target[5] = static_cast<unsigned char>((minute < 0 ? 0 : minute) + 1);
  target[6] = static_cast<unsigned char>((second < 0 ? 0 : second) + 1);
}
