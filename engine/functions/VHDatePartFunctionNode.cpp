// DatePart; see VHDatePartFunctionNode.h.
#include "engine/functions/VHDatePartFunctionNode.h"

#include <cstring>

#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ValueAttributes.h"

// Registers the accepted units with the part bits each one needs. Units computed from a full date
// (week, day of year, weekday) ask for 15, the four low bits; the others need a single bit.
// Millisecond asks for the same bit as second, so a format with seconds but no fraction is
// accepted and gives 0.
VHDatePartFunctionNode::VHDatePartFunctionNode() {
  // The result is always a 4-byte integer, so the buffer size does not depend on the arguments.
  scratchSize = 4;
  units_.put(kDateUnitYear, 8);
  units_.put(kDateUnitQuarter, 4);
  units_.put(kDateUnitMonth, 4);
  units_.put(kDateUnitWeek, 15);
  units_.put(kDateUnitDay, 1);
  units_.put(kDateUnitDayOfYear, 15);
  units_.put(kDateUnitWeekday, 15);
  units_.put(kDateUnitHour, 16);
  units_.put(kDateUnitMinute, 64);
  units_.put(kDateUnitSecond, 128);
  units_.put(kDateUnitMillisecond, 128);
}

std::uint32_t VHDatePartFunctionNode::partOf(const DecodedDateTime& value, DatePartId unit) {
  switch (unit) {
    case kDateUnitYear:
      return static_cast<std::uint32_t>(value.year);
    case kDateUnitQuarter:
      // Months 1 to 3 give 1 and months 10 to 12 give 4; November is (11 - 1) / 3 + 1 = 4.
      return static_cast<std::uint32_t>((value.month - 1) / 3 + 1);
    case kDateUnitMonth:
      return static_cast<std::uint32_t>(value.month);
    case kDateUnitDay:
      return static_cast<std::uint32_t>(value.day);
    case kDateUnitDayOfYear:
      // For 1 March 2024 this is 60 + 1 = 61; in a year without a leap day it is 60.
      return static_cast<std::uint32_t>(daysBeforeMonth(value.year, value.month) + value.day);
    case kDateUnitWeekday:
      // The remainder is 0 for a Sunday, so adding 1 gives Sunday 1 and Saturday 7.
      return static_cast<std::uint32_t>(dayNumber(value.year, value.month, value.day) % 7 + 1);
    case kDateUnitWeek: {
      // 1 plus the Sundays after 1 January up to and including the date.
      const std::int64_t first = dayNumber(value.year, 1, 1);
      const std::int64_t date = dayNumber(value.year, value.month, value.day);
      // The outer remainder keeps the offset at 0 when 1 January is itself a Sunday. In 2024 it is
      // a Monday, so the offset is 6 and the first Sunday is 7 January.
      const std::int64_t firstSunday = first + (7 - first % 7) % 7;
      // A Sunday on 1 January already belongs to week 1, so counting starts a week later. In 2023,
      // 7 January is still week 1 and 8 January begins week 2; in 2024, week 2 begins on 7
      // January.
      const std::int64_t from = firstSunday == first ? first + 7 : firstSunday;
      return static_cast<std::uint32_t>(1 + (date >= from ? (date - from) / 7 + 1 : 0));
    }
    case kDateUnitHour:
      return static_cast<std::uint32_t>(value.hour);
    case kDateUnitMinute:
      return static_cast<std::uint32_t>(value.minute);
    case kDateUnitSecond:
      return static_cast<std::uint32_t>(value.second);
    case kDateUnitMillisecond:
      // Whole milliseconds, rounded down: 987654321 nanoseconds give 987.
      return static_cast<std::uint32_t>(value.nanoseconds / 1000000);
    default:
      return 0;
  }
}

void VHDatePartFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                             std::int32_t* variable, void** format) {
  *type = 9;
  *length = 4;
  *variable = 0;
  *format = nullptr;
}

bool VHDatePartFunctionNode::getFixedResultLength(std::int32_t* length) {
  *length = 4;
  return true;
}

bool VHDatePartFunctionNode::getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) {
  *cls = n == 1 ? kTypeClassDatetime : kTypeClassCharacter;
  return true;
}

int VHDatePartFunctionNode::getExpectedArgumentDescription(std::int32_t n, const char** text,
                                                           std::int32_t* length) {
  *text = n == 1 ? getDateKindName(false) : getTextKindName(false);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

bool VHDatePartFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                           const TextPosition* at) {
  // The format of argument 1 has to be stored before argument 2 is checked, because the unit is
  // tested against form_.parts. With an empty form, parts is 0 and every unit in the table is
  // refused.
  if (n == 1) {
    form_ = formOf(argument->format);
    return true;
  }
  std::uint32_t mask = 0;
  return checkUnitArgument(2, argument, at, form_.parts, &unit_, &mask);
}

int VHDatePartFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                     const unsigned char** value, std::int32_t* bitOffset,
                                     std::int32_t* length, ValueResultFormat* format,
                                     std::int32_t* status) {
  DecodedDateTime date;
  *status = readDateArgument(1, form_, record, state, &date);
  if (*status == kValueNull) {
    // A null date fills the four bytes with blanks rather than a number, so callers must look at
    // status before using the value.
    fillWithSpace(4);
  } else {
    // A date that could not be read gives 0, and the error stays in status.
    const std::uint32_t part = *status == 0 ? partOf(date, unit_) : 0;
    // The integer is copied in the machine's own byte order, without assuming that scratch is
    // aligned.
    std::memcpy(scratch, &part, sizeof part);
  }
  *format = vh_empty_result_format();
  *value = scratch;
  *bitOffset = 0;
  *length = 4;
  return 0;
}
