// The IsValidDate function; see VHIsValidDateFunctionNode.h.
#include "engine/functions/VHIsValidDateFunctionNode.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DateMaskElement.h"
#include "common/ValueHandling/vhgdtpc.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhdtmask.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/fields/RecordInstance.h"
#include "engine/language/vhdte.h"

namespace {

// Part bits of a mask (vhgdtpc).
constexpr std::int32_t kDay = 0x01;
constexpr std::int32_t kDayOfYear = 0x02;
constexpr std::int32_t kMonth = 0x04;
constexpr std::int32_t kYear = 0x08;
constexpr std::int32_t kHour = 0x10;
constexpr std::int32_t kHourOther = 0x20;
constexpr std::int32_t kMinute = 0x40;
constexpr std::int32_t kSeconds = 0x80;

bool leapYear(std::int32_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Reads count digits at *at; -2 when they are not all digits.
std::int32_t digitsAt(const unsigned char* text, std::int32_t length, std::int32_t* at,
                      std::int32_t count) {
  if (*at + count > length) return -2;
  std::int32_t value = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const unsigned char c = text[*at + i];
    if (c < '0' || c > '9') return -2;
    value = value * 10 + (c - '0');
  }
  *at += count;
  return value;
}

const DateMaskElement* maskOf(const void* format) {
  const auto* node = static_cast<const DateFormatNode*>(format);
  if (node == nullptr || node->mask == nullptr) return nullptr;
  return node->mask->elements;
}

}  // namespace

int vh_date_parts_valid(std::int32_t year, std::int32_t month, std::int32_t day,
                        std::int32_t dayOfYear, std::int32_t hour, std::int32_t minute,
                        std::int32_t second) {
  static const std::int32_t kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year == 0) return 0;
  if (month != -1 && (month < 1 || month > 12)) return 0;
  // Without a year, 29 February is a date (of a leap year).
  const bool leap = year == -1 || leapYear(year);
  if (day != -1) {
    if (day == 0) return 0;
    if (month != -1) {
      const std::int32_t last = month == 2 && leap ? 29 : kMonthDays[month - 1];
      if (day > last) return 0;
    } else if (day > 31) {
      return 0;
    }
  }
  if (dayOfYear != -1 && (dayOfYear == 0 || dayOfYear > (leap ? 366 : 365))) return 0;
  if (hour > 23 || minute > 59 || second > 59) return 0;
  return 1;
}

VHFunctionNode* VHIsValidDateFunctionNode::clone() const {
  return new VHIsValidDateFunctionNode(*this);
}

void VHIsValidDateFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                                std::int32_t* variable, void** format) {
  *type = 8;
  *length = 4;
  *variable = 0;
  *format = nullptr;
}

bool VHIsValidDateFunctionNode::getFixedResultLength(std::int32_t* length) {
  *length = 4;
  return true;
}

int VHIsValidDateFunctionNode::getExpectedArgumentDescription(std::int32_t, const char** text,
                                                              std::int32_t* length) {
  *text = getDateKindName(false);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

bool VHIsValidDateFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  *cls = kTypeClassDatetime;
  return true;
}

bool VHIsValidDateFunctionNode::checkArgument(std::int32_t, ValueAttributes* argument,
                                              const TextPosition*) {
  argumentFormat_ = argument->format;
  return true;
}

void VHIsValidDateFunctionNode::getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument,
                                                  std::int32_t* type, std::int32_t* length,
                                                  std::int32_t* fixed, void** format) {
  const DateMaskElement* mask = maskOf(argument->encoding);
  if (mask == nullptr) mask = maskOf(argumentFormat_);
  if (mask == nullptr) {
    VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
    return;
  }
  // The value in digits only, its parts in a fixed order.
  parts_ = vhgdtpc(mask);
  fractionDigits_ = 0;
  for (const DateMaskElement* e = mask; e != nullptr; e = e->next) {
    if (e->kind == kDateMaskFraction) fractionDigits_ = e->digits;
  }
  const std::int32_t wanted = parts_ & ~((parts_ & (kDay | kMonth | kYear)) == (kDay | kMonth | kYear)
                                            ? kDayOfYear
                                            : 0);
  parts_ = wanted;
  vh_date_mask_from_parts(0, nullptr, wanted, fractionDigits_, type, format, length);
  *fixed = 1;
}

int VHIsValidDateFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                        const unsigned char** value, std::int32_t* bitOffset,
                                        std::int32_t* length, ValueResultFormat* format,
                                        std::int32_t* status) {
  ++vhfunction_evaluations;
  // A value that cannot be read is no date: its conversion reports nothing.
  const std::int32_t saved = state->conversionFlag;
  state->conversionFlag = 0;
  const unsigned char* text = nullptr;
  std::int32_t size = 0;
  std::int32_t argumentStatus = 0;
  const int result = readArgument(1, record, state, &text, &size, format, &argumentStatus);
  state->conversionFlag = saved;
  std::int32_t answer = 0;
  if (argumentStatus == 0 && text != nullptr) {
    std::int32_t at = 0;
    std::int32_t year = -1, month = -1, day = -1, dayOfYear = -1;
    std::int32_t hour = -1, minute = -1, second = -1;
    bool readable = true;
    auto take = [&](std::int32_t part, std::int32_t count, std::int32_t* out) {
      if (!readable || (parts_ & part) == 0) return;
      *out = digitsAt(text, size, &at, count);
      if (*out == -2) readable = false;
    };
    take(kYear, 4, &year);
    take(kMonth, 2, &month);
    if ((parts_ & kDay) != 0) take(kDay, 2, &day);
    else take(kDayOfYear, 3, &dayOfYear);
    take(kHour | kHourOther, 2, &hour);
    take(kMinute, 2, &minute);
    take(kSeconds, 2, &second);
    answer = readable ? vh_date_parts_valid(year, month, day, dayOfYear, hour, minute, second) : 0;
  }
  std::memcpy(scratch, &answer, sizeof answer);
  *format = vh_empty_result_format();
  *value = scratch;
  *bitOffset = 0;
  *length = 4;
  *status = 0;
  return result;
}
