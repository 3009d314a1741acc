// DateLastDay; see VHDateLastDayFunctionNode.h.
#include "engine/functions/VHDateLastDayFunctionNode.h"

#include <cstring>

#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ValueAttributes.h"

// Both units need all four low bits of the format's part set. A format with only year and month is
// therefore refused even for "month".
VHDateLastDayFunctionNode::VHDateLastDayFunctionNode() {
  units_.put(kDateUnitMonth, 15);
  units_.put(kDateUnitWeek, 15);
}

// Changes only the date fields, so the time of day survives. Any unit other than month is handled
// as a week.
void VHDateLastDayFunctionNode::lastDay(DecodedDateTime* value, DatePartId unit) {
  if (unit == kDateUnitMonth) {
    value->day = daysInMonth(value->year, value->month);
    return;
  }
  const std::int64_t number = dayNumber(value->year, value->month, value->day);
  // The remainder is 0 on a Sunday, which adds 6, and 6 on a Saturday, which adds 0. Monday 738886
  // leaves 1, so 5 is added and the result is Saturday 738891. Going through the day number lets
  // the week run into the next month or year.
  fromDayNumber(number + 6 - number % 7, &value->year, &value->month, &value->day);
}

void VHDateLastDayFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                                std::int32_t* variable, void** format) {
  describeDateResult(result_, type, length, variable, format);
}

bool VHDateLastDayFunctionNode::getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) {
  *cls = n == 1 ? kTypeClassDatetime : kTypeClassCharacter;
  return true;
}

int VHDateLastDayFunctionNode::getExpectedArgumentDescription(std::int32_t n, const char** text,
                                                              std::int32_t* length) {
  *text = n == 1 ? getDateKindName(false) : getTextKindName(true);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

bool VHDateLastDayFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                              const TextPosition* at) {
  // Argument 1 must be checked first: it fills result_.form, whose parts the unit check for
  // argument 2 reads.
  if (n == 1) {
    takeDateResultArgument(argument, &result_);
    return true;
  }
  std::uint32_t mask = 0;
  return checkUnitArgument(2, argument, at, result_.form.parts, &unit_, &mask);
}

int VHDateLastDayFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                        const unsigned char** value, std::int32_t* bitOffset,
                                        std::int32_t* length, ValueResultFormat* format,
                                        std::int32_t* status) {
  DecodedDateTime date;
  *status = readDateArgument(1, result_.form, record, state, &date);
  *format = vh_empty_result_format();
  *value = scratch;
  *bitOffset = 0;
  // A null date still yields a full-length value of blanks, with the null status left in place for
  // the caller.
  if (*status == kValueNull) {
    fillWithSpace(result_.length);
    *length = result_.length;
    return 0;
  }
  // An invalid date gives the default date.
  if (*status == 0) lastDay(&date, unit_);
  *length = writeDateResult(*status == 0 ? date : DecodedDateTime{}, result_.form);
  return 0;
}
