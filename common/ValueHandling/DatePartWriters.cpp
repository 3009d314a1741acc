// Writing date and time parts from a matched source text.
#include "common/ValueHandling/DatePartWriters.h"

#include <cctype>
#include <cstring>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/ValueHandling/CompiledDateMask.h"
#include "common/ValueHandling/DateTimeEdit.h"

namespace {

// The matched text of the source's first entry of a part slot; false when it has none.
struct Piece {
  // Points into the caller's text and is not terminated, so it is usable only together with
  // length.
  const char* text = nullptr;
  std::int32_t length = 0;
  const DateMatchEntry* entry = nullptr;
};

bool sourcePiece(const char* text, const DateTimeEdit* edit, const std::int32_t* positions,
                 int slot, Piece* piece) {
  std::int32_t index = edit->source->partIndex[slot];
  if (index < 0) return false;
  // Relies on matchDateMask having filled positions up to this entry; each entry owns an offset
  // and a length there.
  piece->text = text + positions[2 * index];
  piece->length = positions[2 * index + 1];
  piece->entry = &edit->source->entries[index];
  return true;
}

// Stops at the first character that is not a digit, so "21st" gives 21 and an empty piece gives 0.
int digitsValue(const char* text, std::int32_t length) {
  int value = 0;
  for (std::int32_t i = 0; i < length && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Writes a number in form 0 (two digits), 1 (no leading zero) or 2 (with ordinal suffix).
std::int32_t writeNumber(int value, int form, char* target) {
  std::int32_t n = 0;
  if (form == 0) {
    target[n++] = static_cast<char>('0' + value / 10 % 10);
    target[n++] = static_cast<char>('0' + value % 10);
    return n;
  }
  // Kinds of names, fractions and AM/PM are no number form, so nothing is written and the length
  // is 0.
  if (form != 1 && form != 2) return 0;
  if (value >= 10) target[n++] = static_cast<char>('0' + value / 10 % 10);
  target[n++] = static_cast<char>('0' + value % 10);
  if (form == 2) {
    const char* suffix = "th";
    // 11, 12 and 13 keep "th" because their tens digit is 1, while 21 becomes "21st" and 2 becomes
    // "2nd".
    if (value / 10 % 10 != 1) {
      if (value % 10 == 1) suffix = "st";
      if (value % 10 == 2) suffix = "nd";
      if (value % 10 == 3) suffix = "rd";
    }
    target[n++] = suffix[0];
    target[n++] = suffix[1];
  }
  return n;
}

// The index (from 0) of a source name, by exact comparison; -1 when not found.
int findName(const Piece& piece) {
  const DateMatchEntry& e = *piece.entry;
  // matchDateMask skips blanks before the first entry, so its piece fits the trimmed names, while
  // a later piece may still carry a name's leading blank. The first character tells which list to
  // compare with.
  bool blank = piece.length > 0 && piece.text[0] == ' ';
  for (int i = 0; i < e.count; ++i) {
    const char* name = blank ? e.names[i] : e.trimmedNames[i];
    std::int32_t n = blank ? e.nameLengths[i] : e.trimmedLengths[i];
    if (name && n == piece.length && std::memcmp(name, piece.text, n) == 0) return i;
  }
  return -1;
}

// The target must have room for the whole piece, since no capacity is passed in.
std::int32_t copyPiece(const Piece& piece, char* target) {
  std::memcpy(target, piece.text, piece.length);
  return piece.length;
}

// Month, day or minute: numbers with an optional ordinal suffix, or names (months).
void writeSimple(const char* text, const DateTimeEdit* edit, const std::int32_t* positions,
                 char* target, const DateMatchEntry& element, std::int32_t* length, int* status,
                 int slot) {
  Piece piece;
  *status = 0;
  // Status 1 means the source mask has no such part, 2 that its name is unknown, 0 that a value
  // was found. A length of 0 tells the caller that nothing was written.
  if (!sourcePiece(text, edit, positions, slot, &piece)) {
    *status = 1;
    *length = 0;
    return;
  }
  // With the same number form on both sides the text is copied as it stands, including an ordinal
  // suffix.
  if (element.kind == piece.entry->kind && element.kind <= 2) {
    *length = copyPiece(piece, target);
    return;
  }
  int value;
  if (piece.entry->kind == 5 || piece.entry->kind == 6) {
    int index = findName(piece);
    // An unknown name is reported but still yields 1, so the target receives a usable number next
    // to status 2.
    if (index < 0) {
      *status = 2;
      value = 1;
    } else {
      value = index + 1;
    }
  } else {
    // The two suffix characters of an ordinal are not part of the number.
    std::int32_t n = piece.entry->kind == 2 ? piece.length - 2 : piece.length;
    value = digitsValue(piece.text, n);
  }
  if (element.kind == 5 || element.kind == 6) {
    // Names are stored from 0 but values count from 1, hence the shift and the test against both
    // ends.
    if (value < 1 || value > element.count || !element.names[value - 1]) {
      *length = 0;
      return;
    }
    std::int32_t n = element.nameLengths[value - 1];
    // On entry length holds the room in the target; a name that does not fit is dropped whole, not
    // cut.
    if (n > *length) {
      *length = 0;
      return;
    }
    std::memcpy(target, element.names[value - 1], n);
    *length = n;
    return;
  }
  *length = element.kind <= 2 ? writeNumber(value, element.kind, target) : 0;
}

// 2000 is a leap year through the 400 rule, 1900 is not.
bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table directly, so callers must have checked that it lies in 1 to 12.
int daysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// The hour of the 24-hour clock, or -1 when the source cannot tell.
int hour24(const char* text, const DateTimeEdit* edit, const std::int32_t* positions) {
  // A 24-hour entry wins when the source has one. Otherwise both a 12-hour entry and an AM/PM
  // entry are needed, since the hour alone is ambiguous.
  Piece piece;
  if (sourcePiece(text, edit, positions, kDatePartHour24, &piece)) {
    return digitsValue(piece.text, piece.length);
  }
  Piece hour, amPm;
  if (!sourcePiece(text, edit, positions, kDatePartHour12, &hour) ||
      !sourcePiece(text, edit, positions, kDatePartAmPm, &amPm)) {
    return -1;
  }
  int h = digitsValue(hour.text, hour.length);
  const DateMatchEntry& e = *amPm.entry;
  bool pm = e.pm && amPm.length == static_cast<std::int32_t>(std::strlen(e.pm)) &&
            std::memcmp(amPm.text, e.pm, amPm.length) == 0;
  // A numeric AM/PM entry is read as a number, where 1 means PM.
  if (e.kind == 0) pm = digitsValue(amPm.text, amPm.length) == 1;
  // 3 PM becomes 15 and 12 PM stays 12, while 12 AM becomes 0.
  if (pm) return h < 12 ? h + 12 : h;
  return h == 12 ? 0 : h;
}

}  // namespace

void writeYear(const char* text, const DateTimeEdit* edit, const std::int32_t* positions,
               char* target, const DateMatchEntry& element, std::int32_t* length, int* status) {
  Piece piece;
  *status = 0;
  if (!sourcePiece(text, edit, positions, kDatePartYear, &piece)) {
    *status = 1;
    *length = 0;
    return;
  }
  // Any element that is not four digits wide is written as two digits.
  std::int32_t width = element.width == 4 ? 4 : 2;
  if (piece.length == width) {
    *length = copyPiece(piece, target);
  } else if (width == 4) {
    // The window holds two centuries and a pivot. With "192050", a year of "50" or above gets "19"
    // and one below gets "20", so "50" becomes 1950 and "49" becomes 2049. Digit characters sort
    // like numbers, so memcmp is enough.
    const char* window = edit->centuryWindow ? edit->centuryWindow : "192050";
    bool atOrAbove = std::memcmp(piece.text, window + 4, 2) >= 0;
    std::memcpy(target, atOrAbove ? window : window + 2, 2);
    std::memcpy(target + 2, piece.text, 2);
    *length = 4;
  } else {
    // Shortening keeps the last two digits: "1998" is written as "98".
    std::memcpy(target, piece.text + piece.length - 2, 2);
    *length = 2;
  }
}

void writeMonth(const char* text, const DateTimeEdit* edit, const std::int32_t* positions,
                char* target, const DateMatchEntry& element, std::int32_t* length, int* status) {
  writeSimple(text, edit, positions, target, element, length, status, kDatePartMonth);
}

void writeDay(const char* text, const DateTimeEdit* edit, const std::int32_t* positions,
              char* target, const DateMatchEntry& element, std::int32_t* length, int* status) {
  writeSimple(text, edit, positions, target, element, length, status, kDatePartDay);
}

void writeMinute(const char* text, const DateTimeEdit* edit, const std::int32_t* positions,
                 char* target, const DateMatchEntry& element, std::int32_t* length, int* status) {
  writeSimple(text, edit, positions, target, element, length, status, kDatePartMinute);
}

// Takes the weekday from the source when it has one and otherwise computes it from year, month and
// day, all three of which are then required. Weekdays count from 1, the first name in the list.
// Status 2 leaves the day at 1, which is still written.
void writeDayName(const char* text, const DateTimeEdit* edit, const std::int32_t* positions,
                  char* target, const DateMatchEntry& element, std::int32_t* length, int* status) {
  *status = 0;
  int day = 1;
  Piece piece;
  if (sourcePiece(text, edit, positions, kDatePartDayName, &piece)) {
    if (piece.entry->kind == 5 || piece.entry->kind == 6) {
      int index = findName(piece);
      if (index < 0) {
        *status = 2;
      } else {
        day = index + 1;
      }
    } else {
      day = digitsValue(piece.text, piece.length);
    }
  } else {
    Piece y, m, d;
    if (!sourcePiece(text, edit, positions, kDatePartYear, &y) ||
        !sourcePiece(text, edit, positions, kDatePartMonth, &m) ||
        !sourcePiece(text, edit, positions, kDatePartDay, &d)) {
      *status = 1;
      *length = 0;
      return;
    }
    int year = digitsValue(y.text, y.length);
    int month;
    if (m.entry->kind == 5 || m.entry->kind == 6) {
      // An unknown name answers -1 and so becomes month 0, which the range test below turns into
      // status 2.
      month = findName(m) + 1;
    } else {
      month = digitsValue(m.text, m.entry->kind == 2 ? m.length - 2 : m.length);
    }
    int dayOfMonth = digitsValue(d.text, d.entry->kind == 2 ? d.length - 2 : d.length);
    // The month range must be tested before daysInMonth, which uses the month as a table index.
    if (year == 0 || month < 1 || month > 12 || dayOfMonth < 1 ||
        dayOfMonth > daysInMonth(year, month)) {
      *status = 2;
    } else {
      long before = 0;
      for (int i = 1; i < month; ++i) before += daysInMonth(year, i);
      long p = year - 1;
      // Counts the days since the start of year 1, with leap days added for the years before this
      // one. For 1 March 2024, p is 2023 and before is 60: 1 + 738395 + 505 + 5 - 20 + 60 =
      // 738946, which leaves 5 and gives day 6. Day 1 is Sunday, so this is a Friday.
      day = static_cast<int>((dayOfMonth + p * 365 + p / 4 + p / 400 - p / 100 + before) % 7) + 1;
    }
  }
  if (element.kind == 5 || element.kind == 6) {
    if (!element.names[day - 1] || element.nameLengths[day - 1] > *length) {
      *length = 0;
      return;
    }
    std::memcpy(target, element.names[day - 1], element.nameLengths[day - 1]);
    *length = element.nameLengths[day - 1];
    return;
  }
  *length = element.kind == 0 ? writeNumber(day, 0, target) : 0;
}

void writeHour24(const char* text, const DateTimeEdit* edit, const std::int32_t* positions,
                 char* target, const DateMatchEntry& element, std::int32_t* length, int* status) {
  *status = 0;
  Piece piece;
  if (sourcePiece(text, edit, positions, kDatePartHour24, &piece) &&
      element.kind == piece.entry->kind && element.kind <= 2) {
    *length = copyPiece(piece, target);
    return;
  }
  // Reached when the form differs or when the hour must be worked out from a 12-hour entry and
  // AM/PM.
  int h = hour24(text, edit, positions);
  if (h < 0) {
    *status = 1;
    *length = 0;
    return;
  }
  *length = writeNumber(h, element.kind, target);
}

void writeHour12(const char* text, const DateTimeEdit* edit, const std::int32_t* positions,
                 char* target, const DateMatchEntry& element, std::int32_t* length, int* status) {
  *status = 0;
  Piece piece;
  int h;
  if (sourcePiece(text, edit, positions, kDatePartHour12, &piece)) {
    if (element.kind == piece.entry->kind && element.kind <= 2) {
      *length = copyPiece(piece, target);
      return;
    }
    h = digitsValue(piece.text, piece.length);
  } else if (sourcePiece(text, edit, positions, kDatePartHour24, &piece)) {
    h = digitsValue(piece.text, piece.length);
  } else {
    *status = 1;
    *length = 0;
    return;
  }
  // Midnight as 0 becomes 12, 13 becomes 1, and 12 stays as it is.
  if (h == 0) h = 12;
  if (h > 12) h -= 12;
  *length = writeNumber(h, element.kind, target);
}

void writeAmPm(const char* text, const DateTimeEdit* edit, const std::int32_t* positions,
               char* target, const DateMatchEntry& element, std::int32_t* length, int* status) {
  *status = 0;
  bool pm;
  Piece piece;
  if (sourcePiece(text, edit, positions, kDatePartAmPm, &piece)) {
    const DateMatchEntry& e = *piece.entry;
    if (e.kind == 0) {
      pm = digitsValue(piece.text, piece.length) == 1;
    } else {
      auto same = [&](const char* word) {
        // The lengths must agree first, so a word that merely begins like the piece does not count
        // as equal.
        if (!word || static_cast<std::int32_t>(std::strlen(word)) != piece.length) return false;
        for (std::int32_t i = 0; i < piece.length; ++i) {
          if (std::toupper(static_cast<unsigned char>(piece.text[i])) !=
              std::toupper(static_cast<unsigned char>(word[i]))) {
            return false;
          }
        }
        return true;
      };
      // Text that fits neither word counts as AM.
      pm = !same(e.am) && same(e.pm);
    }
  } else if (sourcePiece(text, edit, positions, kDatePartHour24, &piece)) {
    // 12 is the first PM hour; 0 to 11 are AM.
    pm = digitsValue(piece.text, piece.length) > 11;
  } else {
    *status = 1;
    *length = 0;
    return;
  }
  if (element.kind == 7) {
    const char* word = pm ? element.pm : element.am;
    std::int32_t n = element.amPmLength;
    std::int32_t w = word ? static_cast<std::int32_t>(std::strlen(word)) : 0;
    // The field always has the element's full length: a shorter word is padded with blanks, and a
    // null word gives blanks only.
    for (std::int32_t i = 0; i < n; ++i) target[i] = i < w ? word[i] : ' ';
    *length = n;
  } else if (element.kind == 0) {
    *length = writeNumber(pm ? 1 : 0, 0, target);
  } else {
    *length = 0;
  }
}

void writeSeconds(const char* text, const DateTimeEdit* edit, const std::int32_t* positions,
                  char* target, const DateMatchEntry& element, std::int32_t* length, int* status) {
  *status = 0;
  Piece piece;
  if (!sourcePiece(text, edit, positions, kDatePartSecond, &piece)) {
    *status = 1;
    *length = 0;
    return;
  }
  // The matched piece holds seconds and fraction together, so it is split at the point; without
  // one the fraction is empty.
  const char* point = static_cast<const char*>(std::memchr(piece.text, '.', piece.length));
  std::int32_t secondsLength = point ? static_cast<std::int32_t>(point - piece.text) : piece.length;
  int seconds = digitsValue(piece.text, secondsLength);
  const char* fraction = point ? point + 1 : nullptr;
  // Trailing zeros are dropped next, so "250" counts as "25" and "000" as no fraction at all.
  std::int32_t fractionLength = point ? piece.length - secondsLength - 1 : 0;
  while (fractionLength > 0 && fraction[fractionLength - 1] == '0') --fractionLength;
  std::int32_t n;
  if (element.kind <= 2) {
    n = writeNumber(seconds, element.kind, target);
  } else if (element.kind == 3) {
    // Writes a fixed number of fraction digits: with fractionDigits 3, "7.25" becomes "07.250".
    // Surplus digits are cut, not rounded.
    n = writeNumber(seconds, 0, target);
    target[n++] = '.';
    for (std::int32_t i = 0; i < element.fractionDigits; ++i) {
      target[n++] = i < fractionLength ? fraction[i] : '0';
    }
  } else if (element.kind == 4) {
    // Writes only what is needed: "07.250" becomes "7.25", and "07.000" becomes "7" without a
    // point.
    n = writeNumber(seconds, 1, target);
    if (fractionLength > 0) {
      target[n++] = '.';
      for (std::int32_t i = 0; i < fractionLength && i < element.fractionDigits; ++i) {
        target[n++] = fraction[i];
      }
    }
  } else {
    n = 0;
  }
  *length = n;
}

void uppercaseBuffer(char* buffer, std::int32_t length) {
  for (std::int32_t i = 0; i < length; ++i) {
    buffer[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(buffer[i])));
  }
}

// Matches the text against the source mask, then lets the part writers fill a record of fixed
// offsets: year 0, month 4, day 6, hour 8, minute 10, and seconds with nine fraction digits from
// 12 to 23. The record must hold 24 bytes and is not terminated. Answers 1 on success and 0 when
// status is 2.
int parseDateToNumericStrings(const char* text, std::int32_t length, const DateTimeEdit* edit,
                              char* record, std::int32_t recordLength, int* status,
                              int* matchStatus) {
  // Clearing comes first because a writer leaves its bytes alone when the source lacks the part;
  // such a field stays zero bytes, not digits.
  std::memset(record, 0, recordLength < 24 ? recordLength : 24);
  *status = 0;
  std::int32_t positions[2 * 64];
  const CompiledDateMask* mask = edit->source;
  // The array above has room for 64 pairs. A longer mask is refused before matching, and the
  // default text is not tried either.
  if (mask->entryCount > 64) {
    *status = 2;
    *matchStatus = 0;
    return 0;
  }
  *matchStatus = matchDateMask(text, length, mask, mask->entryCount - 1, positions, false);
  if (*matchStatus != 1) {
    *status = 2;
  } else {
    // These entries describe the target fields to the writers, which take the same structure as
    // the entries of a mask.
    DateMatchEntry four{};
    four.kind = 0;
    four.width = 4;
    DateMatchEntry two{};
    two.kind = 0;
    two.width = 2;
    DateMatchEntry seconds{};
    seconds.kind = 3;
    seconds.fractionDigits = 9;
    std::int32_t n;
    int s;
    n = 4;
    writeYear(text, edit, positions, record, four, &n, &s);
    n = 2;
    writeMonth(text, edit, positions, record + 4, two, &n, &s);
    // Matching may accept any run of letters as a name, so an unknown month appears only here; 4
    // is the match status for a month.
    if (s == 2) {
      *status = 2;
      *matchStatus = 4;
    }
    n = 2;
    writeDay(text, edit, positions, record + 6, two, &n, &s);
    // A source without a day may still give a weekday, whose number then goes into the day field.
    // With no day to compute from, only a weekday present in the source counts.
    if (s == 1) {
      n = 2;
      writeDayName(text, edit, positions, record + 6, two, &n, &s);
      if (s == 2) {
        *status = 2;
        *matchStatus = 3;
      }
    }
    n = 2;
    writeHour24(text, edit, positions, record + 8, two, &n, &s);
    // Without a 24-hour value the 12-hour number is stored as it is, and if there is no hour
    // either, AM or PM is stored as 00 or 01.
    if (s == 1) {
      n = 2;
      writeHour12(text, edit, positions, record + 8, two, &n, &s);
      if (s == 1) {
        n = 2;
        writeAmPm(text, edit, positions, record + 8, two, &n, &s);
      }
    }
    n = 2;
    writeMinute(text, edit, positions, record + 10, two, &n, &s);
    // Two digits, a point and nine fraction digits make 12 characters, which fills the record to
    // its end.
    n = 12;
    writeSeconds(text, edit, positions, record + 12, seconds, &n, &s);
  }
  // The default text replaces the record but not the outcome: status, match status and the answer
  // 0 still describe the original text. The copy's defaultLength of 0 keeps a bad default from
  // calling this again.
  if (*status == 2 && edit->defaultLength > 0) {
    DateTimeEdit plain = *edit;
    plain.defaultLength = 0;
    int ignored, ignoredMatch;
    parseDateToNumericStrings(edit->defaultText, edit->defaultLength, &plain, record,
                              recordLength, &ignored, &ignoredMatch);
  }
  return *status == 2 ? 0 : 1;
}
