// Default date-time forms.
#include "common/ValueHandling/DefaultDateTimePattern.h"

#include <cctype>
#include <cstring>
#include <memory>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/ValueFormatCreator.h"

// Builds date-time patterns and formats from a mask of part bits, and checks texts against three
// fixed forms. makeDefaultDatePattern adds the elements and counts their characters, and
// makeDateTimeFormat turns both into a format. In the other direction, checkDefaultDateTime walks
// a text along a template and reports its parts and a status. The functions after it build on that
// check, and the form tests read only the parts, which stay 0 unless the text passes. The caller
// owns the returned pattern.
DatePattern* makeDefaultDatePattern(std::int32_t parts, std::int32_t* length) {
  auto* pattern = new DatePattern();
  std::int32_t n = 0;
  bool any = false;
  // A separator is added only once some element stands before it, so mask 240 begins with the hour
  // and not with a blank.
  auto literal = [&](const char* text) {
    if (any) {
      pattern->addLiteral(text);
      n += 1;
    }
  };
  if (parts & 0x0F) {
    if (parts & 8) {
      pattern->addYear(false);
      n += 4;
      any = true;
    }
    if (parts & 4) {
      literal("-");
      pattern->addMonth(false, false);
      n += 2;
      any = true;
    }
    // Bit 1 alone decides on the day; bit 2 adds no element.
    if (parts & 1) {
      literal("-");
      pattern->addDay(false, false);
      n += 2;
      any = true;
    }
  }
  if (parts & 0xF0) {
    literal(" ");
    bool time = false;
    if ((parts & 48) == 48) {
      pattern->addHour(false, false);
      n += 2;
      any = time = true;
    }
    if (parts & 64) {
      // The blank already separates date from time, so a colon is added only after another time
      // element. Mask 255 thus counts 10 for the date, 1 for the blank and 8 for the time: 19.
      if (time) literal(":");
      pattern->addMinute(false);
      n += 2;
      any = time = true;
    }
    if (parts & 128) {
      if (time) literal(":");
      pattern->addSecond(false, 0);
      n += 2;
      any = true;
    }
  }
  *length = n;
  return pattern;
}

void makeDateTimeFormat(std::int32_t parts, ValueFormat** format, const char** typeText) {
  std::int32_t length = 0;
  std::unique_ptr<DatePattern> pattern(makeDefaultDatePattern(parts, &length));
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateCharDate(*pattern, static_cast<std::uint32_t>(length), nullptr, nullptr, 7);
  *format = creator->getValueFormat();
  if (typeText != nullptr) *typeText = "datetime";
}

namespace {

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

void checkDefaultDateTime(const char* text, std::int32_t length, std::int32_t form,
                          std::int32_t* parts, int* status) {
  const char* templ;
  // Per field: status, part bits, width.
  struct Field {
    int status;
    std::int32_t bits;
    int width;
  };
  // Rows stand in the order of the template's fields, and their bits add up to the form: 8 + 4 + 3
  // = 15 and 48 + 64 + 128 = 240.
  static const Field kDate[] = {{5, 8, 4}, {4, 4, 2}, {2, 3, 2}};
  static const Field kTime[] = {{6, 48, 2}, {8, 64, 2}, {9, 128, 2}};
  static const Field kStamp[] = {{5, 8, 4}, {4, 4, 2}, {2, 3, 2}, {6, 48, 2}, {8, 64, 2}, {9, 128, 2}};
  const Field* fields;
  int fieldCount;
  if (form == 15) {
    templ = "0000-01-01";
    fields = kDate;
    fieldCount = 3;
  } else if (form == 240) {
    templ = "00:00:00";
    fields = kTime;
    fieldCount = 3;
  } else if (form == 255) {
    templ = "0000-01-01 00:00:00";
    fields = kStamp;
    fieldCount = 6;
  } else {
    // The code below relies on this call not returning, since templ, fields and fieldCount are
    // unset on this branch.
    reportInternalError("DefaultDateTimePattern", 197);
  }
  std::int32_t templateLength = static_cast<std::int32_t>(std::strlen(templ));
  std::int32_t found = 0;
  *parts = 0;
  int values[6] = {};
  int field = 0;
  std::int32_t fieldStart = 0;
  std::int32_t n = length < templateLength ? length : templateLength;
  for (std::int32_t i = 0; i < n; ++i) {
    char expected = templ[i];
    // A digit in the template only marks a digit position; its value is not compared.
    if (std::isdigit(static_cast<unsigned char>(expected))) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
        *status = fields[field].status;
        return;
      }
      values[field] = values[field] * 10 + (text[i] - '0');
    } else {
      if (text[i] != expected) {
        *status = 10;
        return;
      }
      // A separator is reached only after the full width of its field, so the field's bits can be
      // recorded here. The last field has no separator after it and is recorded after the loop.
      found |= fields[field].bits;
      ++field;
      fieldStart = i + 1;
    }
  }
  // The text must end at the end of a field.
  if (n - fieldStart < fields[field].width) {
    *status = fields[field].status;
    // "2024-0" ends here with status 4, as only one of two month digits is present; an empty text
    // fails on the first field.
    return;
  }
  found |= fields[field].bits;
  int lastField = field;
  // Tested after the characters but before the values, so a wrong character within the template's
  // length is reported first, and an overlong text with month 13 gives 11.
  if (length > templateLength) {
    *status = 11;
    return;
  }
  // Values of the fields present.
  int month = 0, year = 0;
  // Table order matters: year and month are checked and stored before the day needs them for its
  // limit. "2024-02-30" fails with status 2, because the limit is 29.
  for (int f = 0; f <= lastField; ++f) {
    int v = values[f];
    switch (fields[f].status) {
      case 5:
        if (v == 0) return void(*status = 5);
        year = v;
        break;
      case 4:
        if (v < 1 || v > 12) return void(*status = 4);
        month = v;
        break;
      case 2: {
        static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int most = month == 0 ? 31 : (month == 2 && isLeap(year) ? 29 : kDays[month - 1]);
        if (v == 0 || v > most) return void(*status = 2);
        break;
      }
      case 6:
        if (v > 23) return void(*status = 6);
        break;
      case 8:
        if (v >= 60) return void(*status = 8);
        break;
      case 9:
        if (v >= 60) return void(*status = 9);
        break;
    }
  }
  *parts = found;
  // The status of the field a whole timestamp would need next: a complete date needs the hour.
  if (lastField + 1 < fieldCount) {
    *status = fields[lastField + 1].status;
  } else {
    *status = form == 15 ? 6 : 1;
  }
}

void checkDefaultDateTimeStamp(const char* text, std::int32_t length, std::int32_t* parts,
                               int* status) {
  checkDefaultDateTime(text, length, 255, parts, status);
}

bool hasDefaultDateTimeForm(const char* text, std::int32_t length, std::int32_t form) {
  std::int32_t parts = 0;
  int status = 0;
  checkDefaultDateTime(text, length, form, &parts, &status);
  // A valid beginning also passes the check: "2024-05" under form 15 gives parts 12 and status 2.
  // Comparing the parts accepts complete texts only, whereas a complete date has status 6, not 1.
  return parts == form;
}

std::int32_t findDefaultDateTimeForm(const char* text, std::int32_t length) {
  // At most one form can match, because each needs its full length: 19, 10 or 8 characters.
  for (std::int32_t form : {255, 15, 240}) {
    if (hasDefaultDateTimeForm(text, length, form)) return form;
  }
  return 0;
}

bool hasExactDateTimeParts(const char* text, std::int32_t length, std::int32_t parts) {
  // A mask of 0 matches a text that has none of the forms; partial masks such as 12 never match.
  return findDefaultDateTimeForm(text, length) == parts;
}
