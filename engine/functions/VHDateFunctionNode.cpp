// The date function base; see VHDateFunctionNode.h.
#include "engine/functions/VHDateFunctionNode.h"

#include <cstring>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "common/ResourceInterlude/MessageCatalogue.h"
#include "common/ValueHandling/DatePartWriters.h"
#include "common/ValueHandling/vhgdtpc.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhdtlnc.h"
#include "engine/conversions/vhedate.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/execution/RunContext.h"
#include "engine/fields/RecordInstance.h"
#include "engine/language/vhdte.h"
#include "engine/language/vhscan.h"

namespace {

constexpr int kMsgUnit = 2338;         // INVDTUNT
constexpr int kMsgComponents = 1970;   // MISDTCOM
constexpr int kMsgComponent = 1971;    // INVDTCON
// With all eight low bits set, formOf asks canonicalDateMask for every part, whatever parts the
// argument's own format has.
constexpr std::int32_t kAllParts = 255;

// The order must match DatePartId, because lookupDatePart turns an index into the enum value by
// adding 1: "MONTH" at index 2 becomes kDateUnitMonth, 3.
const char* const kUnitKeywords[] = {"YEAR", "QUARTER", "MONTH", "WEEK", "DAY", "DAYOFYEAR",
                                     "WEEKDAY", "HOUR", "MINUTE", "SECOND", "MILLISECOND"};

// Indexed by part code minus 2, so code 2 is "day" and code 11 the last entry. The codes returned
// by decodeCanonical and those set in readDateArgument rely on this order.
const char* const kComponentNames[] = {"day",    "day of week", "month",  "year",
                                       "hour",   "meridiem",    "minute", "second",
                                       "embedded text", "extraneous date/time"};

// The decimal value of n digits, -1 when one is not a digit.
std::int64_t digitsValue(const char* text, std::int32_t n) {
  // The longest field read this way has 9 digits, so the sum cannot overflow. Callers need no
  // separate test for the -1, since the range checks in decodeCanonical reject it for each part.
  std::int64_t value = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Fills from the right, so short values get leading zeros: 7 in 2 digits becomes "07". Digits
// beyond n are dropped, and value must not be negative, because the remainder would then give
// characters below '0'.
void writeDigits(std::int64_t value, std::int32_t n, char* text) {
  for (std::int32_t i = n - 1; i >= 0; --i) {
    text[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// Floor division, so that negative counts borrow from the next unit up.
std::int64_t dateFloorDiv(std::int64_t a, std::int64_t b) {
  // C++ division truncates toward zero, so a quotient with a remainder and operands of unlike sign
  // is one too high: -1 / 4 gives 0 and is corrected to -1.
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

// Appends without looking for duplicates; find returns the first match, so a second entry for the
// same unit would have no effect. Past 11 entries, the size of both arrays, the call is ignored.
void DateUnitTable::put(DatePartId unit, std::uint32_t mask) {
  if (count_ >= 11) return;
  units_[count_] = unit;
  masks_[count_] = mask;
  ++count_;
}

// When the unit is not in the table, mask is left untouched, so callers may use it only after a
// true result.
bool DateUnitTable::find(DatePartId unit, std::uint32_t* mask) const {
  for (std::int32_t i = 0; i < count_; ++i) {
    if (units_[i] == unit) {
      *mask = masks_[i];
      return true;
    }
  }
  return false;
}

DatePartId VHDateFunctionNode::lookupDatePart(const char* text, std::int32_t length) {
  for (std::int32_t k = 0; k < 11; ++k) {
    const char* keyword = kUnitKeywords[k];
    // Comparing lengths first keeps the loop below inside both texts and stops a prefix from
    // matching, such as "DAY" against "DAYOFYEAR". The argument text needs no terminating NUL.
    if (static_cast<std::int32_t>(std::strlen(keyword)) != length) continue;
    bool same = true;
    for (std::int32_t i = 0; i < length && same; ++i) {
      char c = text[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      same = c == keyword[i];
    }
    if (same) return static_cast<DatePartId>(k + 1);
  }
  return kDateUnitNone;
}

bool VHDateFunctionNode::isLeapYear(std::int32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int32_t VHDateFunctionNode::daysInMonth(std::int32_t year, std::int32_t month) {
  static const std::int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month outside 1 to 12 must not reach the table index; it is treated as a month of 31 days.
  if (month < 1 || month > 12) return 31;
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

std::int32_t VHDateFunctionNode::daysBeforeMonth(std::int32_t year, std::int32_t month) {
  std::int32_t days = 0;
  // For March 2024 this adds 31 and 29 and gives 60; for January the loop does not run and the
  // result is 0.
  for (std::int32_t m = 1; m < month; ++m) days += daysInMonth(year, m);
  return days;
}

// Counts the days of the full years before this one, with their leap days, then adds the days
// within the year. For 1 January 2024, y is 2023 and the sum is 738395 + 505 - 20 + 5 + 0 + 1 =
// 738886, which leaves 1 when divided by 7: a Monday. Floor division keeps the count continuous
// for years before 1.
std::int64_t VHDateFunctionNode::dayNumber(std::int32_t year, std::int32_t month,
                                           std::int32_t day) {
  const std::int64_t y = static_cast<std::int64_t>(year) - 1;
  return 365 * y + dateFloorDiv(y, 4) - dateFloorDiv(y, 100) + dateFloorDiv(y, 400) +
         daysBeforeMonth(year, month) + day;
}

void VHDateFunctionNode::fromDayNumber(std::int64_t number, std::int32_t* year,
                                       std::int32_t* month, std::int32_t* day) {
  // Whole 400-year cycles of 146097 days, then the year within the cycle.
  std::int64_t n = number - 1;  // days since 1 January of year 1
  // Taking out whole cycles leaves n between 0 and 146096 even for numbers below 1, so the year
  // loop runs fewer than 400 times.
  const std::int64_t cycles = dateFloorDiv(n, 146097);
  n -= cycles * 146097;
  std::int64_t y = cycles * 400 + 1;
  while (true) {
    const std::int64_t length = isLeapYear(static_cast<std::int32_t>(y)) ? 366 : 365;
    if (n < length) break;
    n -= length;
    ++y;
  }
  std::int32_t m = 1;
  // n is now the zero-based day within year y, so m cannot pass 12. Day number 60 arrives as n =
  // 59 in year 1; taking off 31 and 28 leaves 0 in month 3, which is 1 March.
  while (n >= daysInMonth(static_cast<std::int32_t>(y), m)) {
    n -= daysInMonth(static_cast<std::int32_t>(y), m);
    ++m;
  }
  *year = static_cast<std::int32_t>(y);
  *month = m;
  *day = static_cast<std::int32_t>(n + 1);
}

// Splits the fixed-width text into seven parts, then checks them in order. Parts that are absent
// keep the defaults of DecodedDateTime, 1 January 1900 at midnight, and their has flags stay
// false. On a nonzero return, value may already hold the bad parts, which is why readDateArgument
// resets it.
std::int32_t VHDateFunctionNode::decodeCanonical(const char* text, DecodedDateTime* value) {
  *value = DecodedDateTime{};
  // Offset and width of year, month, day, hour, minute, second and the nine fraction digits.
  // Position 14 is skipped because it holds the decimal point.
  const struct {
    std::int32_t at, width;
  } fields[] = {{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}, {15, 9}};
  std::int64_t parts[7] = {};
  bool present[7] = {};
  for (std::int32_t i = 0; i < 7; ++i) {
    // Only the first character tells whether a part is there. A part that is present but not all
    // digits becomes -1 and fails its range check further down.
    present[i] = text[fields[i].at] != '\0';
    if (present[i]) parts[i] = digitsValue(text + fields[i].at, fields[i].width);
  }
  if (present[0]) {
    value->hasYear = true;
    value->year = static_cast<std::int32_t>(parts[0]);
  }
  if (present[1]) {
    value->hasMonth = true;
    value->month = static_cast<std::int32_t>(parts[1]);
  }
  if (present[2]) {
    value->hasDay = true;
    value->day = static_cast<std::int32_t>(parts[2]);
  }
  if (present[3]) {
    value->hasHour = true;
    value->hour = static_cast<std::int32_t>(parts[3]);
  }
  if (present[4]) {
    value->hasMinute = true;
    value->minute = static_cast<std::int32_t>(parts[4]);
  }
  if (present[5]) {
    value->hasSecond = true;
    value->second = static_cast<std::int32_t>(parts[5]);
  }
  if (present[6]) {
    value->hasNanoseconds = true;
    value->nanoseconds = parts[6];
  }
  if (value->hasYear && value->year <= 0) return 5;
  // The month must be checked before the day, because the day's limit is looked up by month.
  if (value->hasMonth && (value->month < 1 || value->month > 12)) return 4;
  if (value->hasDay) {
    if (value->day <= 0) return 2;
    // 29 February of a format without a year is judged against a leap year: the day exists.
    const std::int32_t year = value->hasYear ? value->year : 2000;
    if (value->hasMonth && value->day > daysInMonth(year, value->month)) return 2;
    // Without a month, the longest month is the only limit that can be applied.
    if (!value->hasMonth && value->day > 31) return 2;
  }
  if (value->hasHour && (value->hour < 0 || value->hour > 23)) return 6;
  if (value->hasMinute && (value->minute < 0 || value->minute > 59)) return 8;
  if (value->hasSecond && (value->second < 0 || value->second > 59)) return 9;
  if (value->hasNanoseconds && (value->nanoseconds < 0 || value->nanoseconds > 999999999)) {
    return 9;
  }
  return 0;
}

// Writes the parts whatever their has flags say, so a missing part appears with its default value.
// No terminating NUL is added; the text buffer must hold 24 characters.
void VHDateFunctionNode::writeCanonical(const DecodedDateTime& value, char* text) {
  writeDigits(value.year, 4, text);
  writeDigits(value.month, 2, text + 4);
  writeDigits(value.day, 2, text + 6);
  writeDigits(value.hour, 2, text + 8);
  writeDigits(value.minute, 2, text + 10);
  writeDigits(value.second, 2, text + 12);
  text[14] = '.';
  writeDigits(value.nanoseconds, 9, text + 15);
}

const char* VHDateFunctionNode::componentName(std::int32_t code) {
  // Codes outside the table, such as 0 or 1, get the general name instead of reading past the
  // array.
  if (code >= 2 && code <= 11) return kComponentNames[code - 2];
  return "date/time";
}

DateArgumentForm VHDateFunctionNode::formOf(const void* dateFormat) {
  DateArgumentForm form;
  // A date/time value's format settings: the node of its parsed date mask.
  const auto* node = static_cast<const DateFormatNode*>(dateFormat);
  // Without a usable mask the form stays empty: parts is 0 and both edits are null.
  // readDateArgument then fails with code 11, and writeDateResult returns length 0.
  if (node == nullptr || node->mask == nullptr || node->mask->elements == nullptr) return form;
  form.elements = node->mask->elements;
  form.parts = vhgdtpc(form.elements);
  form.textLength = vhdtlnc_longest_text_length(form.elements);
  GarbageCollectedMemoryAllocator* allocator = runcontext_get_memory_allocator();
  DateMaskElement* canonical = canonicalDateMask(allocator, kAllParts);
  // The reader and writer hold the same two masks in opposite directions. Copying a form copies
  // these pointers only, so a cloned node shares both edits with its source.
  form.reader = static_cast<DateTimeEdit*>(vhgtmef(sizeof(DateTimeEdit)));
  setUpDateTimeEdit(allocator, form.reader, form.elements, canonical, false, false, 0,
                    vhlocale_conventions(), vhdtops_get_century_window(), nullptr, false);
  form.writer = static_cast<DateTimeEdit*>(vhgtmef(sizeof(DateTimeEdit)));
  setUpDateTimeEdit(allocator, form.writer, canonical, form.elements, false, false, 0,
                    vhlocale_conventions(), vhdtops_get_century_window(), nullptr, false);
  return form;
}

bool VHDateFunctionNode::checkUnitArgument(std::int32_t n, ValueAttributes* argument,
                                           const TextPosition* at, std::int32_t parts,
                                           DatePartId* unit, std::uint32_t* mask) {
  const char* text = nullptr;
  std::int32_t length = 0;
  // The unit must be a constant because it is resolved here, during the argument check, and not
  // again for each record.
  if (!getConstantTextArgument(n, at, &text, &length)) {
    argument->valid = 0;
    return false;
  }
  TokenLocation where{};
  *unit = lookupDatePart(text, length);
  // An unknown text gives kDateUnitNone, which no function should put in its table, so misspelt
  // units and units this function does not accept end in the same message.
  if (!units_.find(*unit, mask)) {
    vhperr(kMsgUnit, 32, messageLocation(at, &where), 2, kInsertText, text, length, kInsertText,
           name, static_cast<int>(std::strlen(name)));
    argument->valid = 0;
    return false;
  }
  // Every bit of the mask must be in the format's set. If the mask is 15 and the format has 12,
  // the AND gives 12 and the check fails. The message names argument 1, the date, although the
  // position passed is that of the unit.
  if (parts >= 0 && (static_cast<std::uint32_t>(parts) & *mask) != *mask) {
    reportMissingComponents(1, at);
    argument->valid = 0;
    return false;
  }
  return true;
}

void VHDateFunctionNode::reportMissingComponents(std::int32_t n, const TextPosition* at) {
  TokenLocation where{};
  vhperr(kMsgComponents, 32, messageLocation(at, &where), 2, kInsertInteger, &n, 4, kInsertText,
         name, static_cast<int>(std::strlen(name)));
}

std::int32_t VHDateFunctionNode::readDateArgument(std::int32_t n, const DateArgumentForm& form,
                                                  RecordInstance* record,
                                                  ValueEvaluationState* state,
                                                  DecodedDateTime* value) {
  *value = DecodedDateTime{};
  const unsigned char* bytes = nullptr;
  std::int32_t length = 0;
  std::int32_t status = 0;
  ValueResultFormat format = vh_empty_result_format();
  readArgument(n, record, state, &bytes, &length, &format, &status);
  // A nonzero status, null included, goes back to the caller unchanged and without a message;
  // value then holds the defaults.
  if (status != 0) return status;
  char canonical[VHCanonicalDateTime::kLength];
  int parseStatus = 0;
  int match = 1;
  std::int32_t code = 0;
  if (form.reader == nullptr) {
    code = 11;
  } else {
    parseDateToNumericStrings(reinterpret_cast<const char*>(bytes), length, form.reader,
                              canonical, VHCanonicalDateTime::kLength, &parseStatus, &match);
    // A failed parse reports the part code left in match when that is 2 or more, else 10,
    // "embedded text". Only a successful parse is decoded, which can still fail on a range.
    code = parseStatus != 0 ? (match >= 2 ? match : 10) : decodeCanonical(canonical, value);
  }
  if (code == 0) return 0;
  *value = DecodedDateTime{};
  static const char kHex[] = "0123456789ABCDEF";
  char hex[512];
  std::int32_t hexLength = 0;
  // Two hex digits are written per byte, so the buffer covers the first 256 bytes; longer values
  // are cut off in the hex insert, while the text insert gets the full length.
  for (std::int32_t i = 0; i < length && hexLength + 2 <= static_cast<std::int32_t>(sizeof hex); ++i) {
    hex[hexLength++] = kHex[bytes[i] >> 4];
    hex[hexLength++] = kHex[bytes[i] & 0x0F];
  }
  const char* component = componentName(code);
  reportWithRecord(record, kMsgComponent, 5, kInsertText, component,
                   static_cast<int>(std::strlen(component)), kInsertText, bytes, length,
                   kInsertText, hex, hexLength, kInsertInteger, &n, 4, kInsertText, name,
                   static_cast<int>(std::strlen(name)));
  return kValueConversionFailed;
}

std::int32_t VHDateFunctionNode::writeDateResult(const DecodedDateTime& value,
                                                 const DateArgumentForm& form) {
  if (form.writer == nullptr || scratch == nullptr) return 0;
  char canonical[VHCanonicalDateTime::kLength + 1];
  writeCanonical(value, canonical);
  // Goes in as the size of the node buffer and is returned as the edit leaves it.
  std::int32_t length = scratchSize;
  int status = 0;
  int match = 0;
  vh_edit_date_time_value(canonical, VHCanonicalDateTime::kLength,
                          reinterpret_cast<char*>(scratch), &length, form.writer, &status, &match);
  return length;
}

void VHDateFunctionNode::takeDateResultArgument(const ValueAttributes* argument,
                                                DateResult* result) {
  result->form = formOf(argument->format);
  result->format = argument->format;
  // An argument length of 0 marks a variable-length date, and describeDateResult then reports
  // length 0 too. The longest text length is kept in result->length so that the buffer can be
  // sized.
  result->variable = argument->length == 0 ? 1 : 0;
  result->length = result->form.textLength;
  // The buffer size is kept at 1 or more even when the format has no usable mask and the text
  // length is 0.
  scratchSize = result->length > 0 ? result->length : 1;
}

void VHDateFunctionNode::describeDateResult(const DateResult& result, std::int32_t* type,
                                            std::int32_t* length, std::int32_t* variable,
                                            void** format) {
  *type = 15;
  *length = result.variable != 0 ? 0 : result.length;
  *variable = result.variable;
  *format = result.format;
}
