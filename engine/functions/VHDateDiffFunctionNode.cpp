// DateDiff; see VHDateDiffFunctionNode.h.
#include "engine/functions/VHDateDiffFunctionNode.h"

#include <cstring>

#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ValueAttributes.h"

// evaluate copies a 64-bit integer into scratch, so scratchSize must agree with the length of 8
// given by getResultFormat and getFixedResultLength.
VHDateDiffFunctionNode::VHDateDiffFunctionNode() {
  scratchSize = 8;
  units_.put(kDateUnitYear, 8);
  units_.put(kDateUnitQuarter, 12);
  units_.put(kDateUnitMonth, 12);
  units_.put(kDateUnitWeek, 15);
  units_.put(kDateUnitDay, 15);
  units_.put(kDateUnitHour, 63);
  units_.put(kDateUnitMinute, 127);
  units_.put(kDateUnitSecond, 255);
  units_.put(kDateUnitMillisecond, 255);
}

// Computes a minus b, positive when a is later. Apart from milliseconds, it counts unit boundaries
// crossed, not full units elapsed: 31 December to 1 January is one year, and 10:59 to 11:00 is one
// hour.
std::int64_t VHDateDiffFunctionNode::difference(const DecodedDateTime& a, const DecodedDateTime& b,
                                                DatePartId unit) {
  const std::int64_t n1 = dayNumber(a.year, a.month, a.day);
  const std::int64_t n2 = dayNumber(b.year, b.month, b.day);
  // Each total builds on the coarser one. From 23:59 to 00:00 the next day, hours is 24 + 0 - 23 =
  // 1 and minutes is 60 + 0 - 59 = 1.
  const std::int64_t hours = (n1 - n2) * 24 + a.hour - b.hour;
  const std::int64_t minutes = hours * 60 + a.minute - b.minute;
  const std::int64_t seconds = minutes * 60 + a.second - b.second;
  switch (unit) {
    case kDateUnitYear:
      return static_cast<std::int64_t>(a.year) - b.year;
    case kDateUnitQuarter:
      // Quarters are numbered through from year 0: January 2024 is 8096 and December 2023 is 8095,
      // so they differ by 1.
      return (4LL * a.year + (a.month - 1) / 3) - (4LL * b.year + (b.month - 1) / 3);
    case kDateUnitMonth:
      return (12LL * a.year + a.month) - (12LL * b.year + b.month);
    case kDateUnitWeek: {
      // The Sundays after the earlier date up to and including the later one.
      const std::int64_t later = n1 > n2 ? n1 : n2;
      const std::int64_t earlier = n1 > n2 ? n2 : n1;
      const std::int64_t d = later - earlier;
      // Counts the day numbers divisible by 7, so it relies on dayNumber giving those to Sundays.
      // From 13 to 14, d = 1 and 1 + 6 > 6 counts one; from 14 to 20, 6 + 0 is not above 6 and
      // counts none.
      const std::int64_t sundays = d / 7 + ((d % 7) + (earlier % 7) > 6 ? 1 : 0);
      return n1 >= n2 ? sundays : -sundays;
    }
    case kDateUnitDay:
      return n1 - n2;
    case kDateUnitHour:
      return hours;
    case kDateUnitMinute:
      return minutes;
    case kDateUnitSecond:
      return seconds;
    case kDateUnitMillisecond:
      // Each side is cut to whole milliseconds before subtracting, so 1,500,000 ns against 900,000
      // ns gives 1 - 0 = 1.
      return seconds * 1000 + a.nanoseconds / 1000000 - b.nanoseconds / 1000000;
    default:
      return 0;
  }
}

void VHDateDiffFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                             std::int32_t* variable, void** format) {
  *type = 8;
  *length = 8;
  *variable = 0;
  *format = nullptr;
}

bool VHDateDiffFunctionNode::getFixedResultLength(std::int32_t* length) {
  *length = 8;
  return true;
}

bool VHDateDiffFunctionNode::getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) {
  *cls = n <= 2 ? kTypeClassDatetime : kTypeClassCharacter;
  return true;
}

int VHDateDiffFunctionNode::getExpectedArgumentDescription(std::int32_t n, const char** text,
                                                           std::int32_t* length) {
  *text = n <= 2 ? getDateKindName(false) : getTextKindName(false);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

bool VHDateDiffFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                           const TextPosition* at) {
  // The two date forms are kept for the unit's check and for evaluate, so the unit has to be
  // checked last.
  if (n == 1) {
    first_ = formOf(argument->format);
    return true;
  }
  if (n == 2) {
    second_ = formOf(argument->format);
    return true;
  }
  std::uint32_t mask = 0;
  if (!checkUnitArgument(3, argument, at, -1, &unit_, &mask)) return false;
  const auto s1 = static_cast<std::uint32_t>(first_.parts);
  const auto s2 = static_cast<std::uint32_t>(second_.parts);
  // Equal parts are enough, even when both dates lack the same component. With mask 255, parts 15
  // and 15 pass, while 15 and 255 differ and the first date is reported.
  if ((s1 & mask) == (s2 & mask)) return true;
  bool valid = true;
  if ((s1 & mask) != mask) {
    reportMissingComponents(1, at);
    valid = false;
  }
  if ((s2 & mask) != mask) {
    reportMissingComponents(2, at);
    valid = false;
  }
  // The messages name the dates, but the argument marked invalid is the unit, the one being
  // checked in this call.
  if (!valid) argument->valid = 0;
  return valid;
}

int VHDateDiffFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                     const unsigned char** value, std::int32_t* bitOffset,
                                     std::int32_t* length, ValueResultFormat* format,
                                     std::int32_t* status) {
  DecodedDateTime first;
  DecodedDateTime second;
  std::int64_t result = 0;
  *status = readDateArgument(1, first_, record, state, &first);
  // The second date is read only if the first succeeded, so the first failure decides the status.
  if (*status == 0) *status = readDateArgument(2, second_, record, state, &second);
  if (*status == 0) result = difference(first, second, unit_);
  // Null gives eight blanks. Any other failure leaves result at 0, so eight zero bytes are
  // returned along with the status.
  if (*status == kValueNull) {
    fillWithSpace(8);
  } else {
    std::memcpy(scratch, &result, sizeof result);
  }
  *format = vh_empty_result_format();
  *value = scratch;
  *bitOffset = 0;
  *length = 8;
  return 0;
}
