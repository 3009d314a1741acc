// The IsValidDate function; see VHIsValidDateFunctionNode.h.
#include "engine/functions/VHIsValidDateFunctionNode.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DateMaskElement.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/fields/RecordInstance.h"
#include "engine/language/vhdte.h"
#include "engine/definitions/vhfldtyp.h"
#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/ValueHandling/DatePartWriters.h"
#include "common/ValueHandling/DateTimeEdit.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhedate.h"
#include "engine/execution/RunContext.h"

namespace {

// The Gregorian rule: 2024 and 2000 are leap years, 1900 is not, being divisible by 100 but not by
// 400.
bool leapYear(std::int32_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Reads count digits at *at; -2 when they are not all digits.
std::int32_t digitsAt(const unsigned char* text, std::int32_t length, std::int32_t* at,
                      std::int32_t count) {
  // The whole width must fit before any digit is read. On either failure *at stays where it was;
  // it moves past the digits only on success.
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

// The elements of a datetime field's format.
const DateMaskElement* maskOf(const void* format) {
  // Null comes back for a missing format as well as for a format without a mask, so the caller has
  // one case to test.
  const auto* node = static_cast<const DateFormatNode*>(format);
  return node != nullptr && node->mask != nullptr ? node->mask->elements : nullptr;
}

}  // namespace

// Every test lets -1 through as an absent part, so any subset of parts can be judged. Month 2 and
// day 29 pass without a year, fail with 2023 (29 > 28) and pass with 2024.
int vh_date_parts_valid(std::int32_t year, std::int32_t month, std::int32_t day,
                        std::int32_t hour, std::int32_t minute,
                        std::int32_t second) {
  static const std::int32_t kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year == 0) return 0;
  // Must come before the day test, which uses month - 1 as an index into kMonthDays.
  if (month != -1 && (month < 1 || month > 12)) return 0;
  // Without a year, 29 February is a date (of a leap year).
  const bool leap = year == -1 || leapYear(year);
  if (day != -1) {
    if (day == 0) return 0;
    if (month != -1) {
      const std::int32_t last = month == 2 && leap ? 29 : kMonthDays[month - 1];
      if (day > last) return 0;
    } else if (day > 31) {
      // With no month to give a limit, the longest month's 31 days apply.
      return 0;
    }
  }
  // An absent part is -1 and so passes these upper limits without a test of its own.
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

// Keeps the argument's format for getArgumentFormat, which takes the mask from it; this call
// therefore has to come first.
bool VHIsValidDateFunctionNode::checkArgument(std::int32_t, ValueAttributes* argument,
                                              const TextPosition*) {
  argumentFormat_ = argument->format;
  return true;
}

void VHIsValidDateFunctionNode::getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument,
                                                  std::int32_t* type, std::int32_t* length,
                                                  std::int32_t* fixed, void** format) {
  // The base class decides how the argument is delivered; this override adds only the set-up of
  // the edit that evaluate parses with. A datetime argument without a mask is an internal error,
  // since there would be nothing to read the value by.
  VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
  const DateMaskElement* mask = maskOf(argumentFormat_);
  if (mask == nullptr) reportInternalError("VHIsValidDateFunctionNode", 1);
  // The value is read by its own mask into the canonical text, once set up for every copy.
  GarbageCollectedMemoryAllocator* allocator = runcontext_get_memory_allocator();
  auto* edit = static_cast<DateTimeEdit*>(vhgtmef(sizeof(DateTimeEdit)));
  // The block is cleared before setUpDateTimeEdit fills it in.
  std::memset(static_cast<void*>(edit), 0, sizeof(DateTimeEdit));
  setUpDateTimeEdit(allocator, edit, mask, canonicalDateMask(allocator, 255), false,
                    false, 0, vhlocale_conventions(), vhdtops_get_century_window(), nullptr,
                    false);
  // Clones made from here on copy this pointer and share the one edit, so evaluate must treat it
  // as read-only.
  edit_ = edit;
}

int VHIsValidDateFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                        const unsigned char** value, std::int32_t* bitOffset,
                                        std::int32_t* length, ValueResultFormat* format,
                                        std::int32_t* status) {
  vhfunction_count_evaluation();
  // A value that cannot be read is no date: its conversion reports nothing.
  const std::int32_t saved = state->conversionFlag;
  // Cleared only around the reading of the argument and put back straight after, so that other
  // conversions using the same state report as before.
  state->conversionFlag = 0;
  const unsigned char* text = nullptr;
  std::int32_t size = 0;
  std::int32_t argumentStatus = 0;
  const int result = readArgument(1, record, state, &text, &size, format, &argumentStatus);
  state->conversionFlag = saved;
  std::int32_t answer = 0;
  // A failed read, a null value or a missing edit skips the parsing and leaves the answer at 0.
  if (argumentStatus == 0 && text != nullptr && edit_ != nullptr) {
    char canonical[VHCanonicalDateTime::kLength];
    int parseStatus = 0;
    int match = 0;
    parseDateToNumericStrings(reinterpret_cast<const char*>(text), size, edit_, canonical,
                              VHCanonicalDateTime::kLength, &parseStatus, &match);
    // Parse status 2 also leaves the answer at 0; after any other status the canonical text is
    // examined part by part.
    if (parseStatus != 2) {
      // A part the value lacks starts with a NUL byte.
      bool readable = true;
      auto part = [&](std::int32_t at, std::int32_t width) -> std::int32_t {
        // Absence is marked by the first byte alone, and -1 is the value vh_date_parts_valid takes
        // for a missing part.
        if (canonical[at] == '\0') return -1;
        std::int32_t where = 0;
        const std::int32_t v = digitsAt(reinterpret_cast<const unsigned char*>(canonical + at),
                                        width, &where, width);
        // Kept in a flag because the -2 itself must not reach vh_date_parts_valid, where an hour
        // of -2 would pass the upper limit.
        if (v == -2) readable = false;
        return v;
      };
      // The offsets follow the canonical order of year, month, day, hour, minute and second
      // without separators: 20240229103000 gives 2024, 2, 29, 10, 30 and 0. The fraction is not
      // looked at.
      const std::int32_t year = part(0, 4);
      const std::int32_t month = part(4, 2);
      const std::int32_t day = part(6, 2);
      const std::int32_t hour = part(8, 2);
      const std::int32_t minute = part(10, 2);
      const std::int32_t second = part(12, 2);
      answer = readable ? vh_date_parts_valid(year, month, day, hour, minute, second) : 0;
    }
  }
  // The caller receives a pointer to the node's own scratch, so the next evaluation of this node
  // overwrites the answer. Status is set to 0 even when the argument could not be read; that case
  // shows only as the answer 0.
  std::memcpy(scratch, &answer, sizeof answer);
  *format = vh_empty_result_format();
  *value = scratch;
  *bitOffset = 0;
  *length = 4;
  *status = 0;
  return result;
}
