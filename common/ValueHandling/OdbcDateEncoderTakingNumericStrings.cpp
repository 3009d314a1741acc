// ODBC texts from the numeric record.
#include "common/ValueHandling/OdbcDateEncoderTakingNumericStrings.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/TimeStamp.h"

bool OdbcDateEncoderTakingNumericStrings::setUp(std::int32_t sourceParts,
                                                std::int32_t targetParts) {
  std::int32_t t = targetParts & 0xFF;
  std::int32_t s = sourceParts & 0xFF;
  // The timestamp test has to come first, since 0xFD passes the date test too. 0xFF gives form 3,
  // 0x0F form 1 and 0xF0 form 2.
  if ((t & 0xFD) == 0xFD) {
    form_ = 3;
  } else if ((t & 0x0D) == 0x0D) {
    form_ = 1;
  } else if (t < 0xF0) {
    reportInternalError("OdbcDateEncoderTakingNumericStrings", 61);
  } else {
    form_ = 2;
  }
  parts_ = form_;
  // With these three bits set, the upper four must be all clear or all set: 0x0D and 0xFD pass,
  // 0x1D does not. With the three clear, the upper four must be set, as in 0xF0.
  if ((s & 0x0D) == 0x0D) return !(s >= 16 && s <= 239);
  return (s & 0x0D) == 0 && s >= 0xF0;
}

void OdbcDateEncoderTakingNumericStrings::setDefaults(const TimeStamp& defaults) {
  auto two = [&](int value, int at) {
    defaults_[at] = static_cast<char>('0' + value / 10 % 10);
    defaults_[at + 1] = static_cast<char>('0' + value % 10);
  };
  // The year goes in as two halves, 2024 as 20 and 24. The hyphens at 4 and 7 stay from the
  // initializer, hence places 5 and 8.
  two(defaults.getYear() / 100, 0);
  two(defaults.getYear() % 100, 2);
  two(defaults.getMonth(), 5);
  two(defaults.getDay(), 8);
}

std::int32_t OdbcDateEncoderTakingNumericStrings::encode(const char* record, char* target,
                                                         std::int32_t room) const {
  char text[40];
  std::int32_t n = 0;
  auto place = [&](const char* from, const char* fallback, int count) {
    // The first character decides for the whole part, so record and fallback digits do not mix
    // within it.
    for (int i = 0; i < count; ++i) text[n++] = from[0] ? from[i] : fallback[i];
  };
  // The form works as two bits, 1 for the date and 2 for the time; 3 has both and needs the blank
  // between them.
  if (form_ & 1) {
    place(record, defaults_, 4);
    text[n++] = '-';
    place(record + 4, defaults_ + 5, 2);
    text[n++] = '-';
    place(record + 6, defaults_ + 8, 2);
  }
  if (form_ == 3) text[n++] = ' ';
  if (form_ & 2) {
    place(record + 8, "00", 2);
    text[n++] = ':';
    place(record + 10, "00", 2);
    text[n++] = ':';
    place(record + 12, "00", 2);
    // The fraction is looked at when seconds are present, and written with its nine digits as soon
    // as one of them is not '0'.
    bool fraction = false;
    if (record[12]) {
      for (int i = 15; i < 24; ++i) fraction |= record[i] != '0';
    }
    if (fraction) {
      text[n++] = '.';
      for (int i = 15; i < 24; ++i) text[n++] = record[i];
    }
  }
  // A text too long is cut without notice: a 19-character timestamp in 10 bytes keeps just its
  // date.
  if (n > room) n = room;
  std::memcpy(target, text, n);
  return n;
}
