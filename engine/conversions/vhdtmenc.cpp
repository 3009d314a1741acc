// Date mask texts across encodings; see vhdtmenc.h.
#include "engine/conversions/vhdtmenc.h"

#include <cstring>
#include <initializer_list>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DateMaskElement.h"
#include "engine/language/vhdte.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"

namespace {

// A broken-down time with every member 1 except the one asked for.
int32_t formatName(const char* format, int day, int month, int hour, char* out, size_t size) {
  struct tm t {};
  t.tm_mday = 1;
  t.tm_mon = month;
  t.tm_year = 1;
  t.tm_wday = day;
  t.tm_yday = 1;
  t.tm_hour = hour;
  t.tm_min = 1;
  t.tm_sec = 1;
  // strftime takes each of these names from a single member, so the other values need not form a
  // real date. The result is 0 when the name does not fit.
  return static_cast<int32_t>(std::strftime(out, size, format, &t));
}

}  // namespace

// Tells whether the text keeps its bytes in the converter's target encoding, by converting it and
// comparing the result with the input; a failed conversion counts as changed.
int vh_text_encodes_unchanged(UnicodeConverterOfVarnholt* converter, const char* text,
                              int32_t length) {
  const char* output = nullptr;
  int32_t outputLength = 0;
  if (unicode_converter_try_convert(converter, text, length, &output, &outputLength) == 0) return 0;
  // The length test keeps memcmp inside the output. A longer output still passes when it begins
  // with the input bytes.
  return outputLength >= length &&
                 std::memcmp(output, text, static_cast<size_t>(length)) == 0
             ? 1
             : 0;
}

// Tries each name the token can stand for, as strftime spells it in the current locale, and stops
// at the first that changes. Tokens without a case here pass untested.
int vh_mask_element_encodable(UnicodeConverterOfVarnholt* converter, int32_t token) {
  char buffer[50];
  switch (token) {
    // Both tokens are tested with the full day name, as the month tokens below are with the full
    // month name.
    case 2: case 3:
      for (int day = 0; day < 7; ++day) {
        const int32_t n = formatName("%A", day, 0, 1, buffer, sizeof buffer);
        if (vh_text_encodes_unchanged(converter, buffer, n) == 0) return 0;
      }
      return 1;
    case 8: case 9:
      for (int month = 0; month < 12; ++month) {
        const int32_t n = formatName("%B", 1, month, 1, buffer, sizeof buffer);
        if (vh_text_encodes_unchanged(converter, buffer, n) == 0) return 0;
      }
      return 1;
    case 23: case 24:
      // One hour before noon and one after it give both half-day marks.
      for (int hour : {11, 13}) {
        const int32_t n = formatName("%p", 1, 0, hour, buffer, 10);
        if (vh_text_encodes_unchanged(converter, buffer, n) == 0) return 0;
      }
      return 1;
    default:
      return 1;
  }
}

// Returns 1 when the mask's literals and names keep their bytes in the given encoding, 0 at the
// first that does not. A mask without elements passes before a converter is set up.
int DateTimeMaskEncoding(int32_t dataType, const void* attributes, int32_t encoding) {
  if (dataType != 15) reportInternalError("DateTimeMaskEncoding", 233);
  const auto* mask = static_cast<const DateMaskRecord*>(attributes);
  if (mask == nullptr) reportInternalError("DateTimeMaskEncoding", 236);
  if (mask->elements == nullptr) return 1;
  UnicodeConverterOfVarnholt converter;
  unicode_converter_set_up_by_encodings(&converter, 7, 0, encoding, 0, 0, 0, 0, 0);
  for (const DateMaskElement* e = mask->elements; e != nullptr; e = e->next) {
    if (e->kind == 1) {
      // For a literal, value is the byte length of its text; for kind 2 it is the keyword token.
      if (vh_text_encodes_unchanged(&converter, e->text, e->value) == 0) return 0;
    } else if (e->kind == 2) {
      if (vh_mask_element_encodable(&converter, e->value) == 0) return 0;
    }
  }
  return 1;
}

// Breaks the time down in the local time zone. The record's name pointers refer to the caller's
// names buffers, so those must live as long as the record is used.
void vh_make_date_record(time_t when, int64_t nanoseconds, BrokenDownDate* out,
                         DateRecordNames* names) {
  struct tm t {};
  localtime_r(&when, &t);
  std::memset(out, 0, sizeof *out);
  out->day = t.tm_mday;
  // The month stays counted from 0, January being 0, while the year is made complete: a tm_year of
  // 100 becomes 2000.
  out->month = t.tm_mon;
  out->year = t.tm_year + 1900;
  out->hour = t.tm_hour;
  out->minute = t.tm_min;
  out->second = t.tm_sec;
  out->nanoseconds = nanoseconds;
  // The lengths come from strftime, which returns 0 for a name that does not fit its buffer; the
  // buffer's content is then undefined, so the length has to be looked at first.
  out->dayNameLength = static_cast<int32_t>(std::strftime(names->day, sizeof names->day, "%A", &t));
  out->dayName = names->day;
  out->dayAbbreviationLength = static_cast<int32_t>(
      std::strftime(names->dayAbbreviation, sizeof names->dayAbbreviation, "%a", &t));
  out->dayAbbreviation = names->dayAbbreviation;
  out->monthNameLength =
      static_cast<int32_t>(std::strftime(names->month, sizeof names->month, "%B", &t));
  out->monthName = names->month;
  out->monthAbbreviationLength = static_cast<int32_t>(
      std::strftime(names->monthAbbreviation, sizeof names->monthAbbreviation, "%b", &t));
  out->monthAbbreviation = names->monthAbbreviation;
  out->amPmLength = static_cast<int32_t>(std::strftime(names->amPm, sizeof names->amPm, "%p", &t));
  out->amPm = names->amPm;
}
