// DateAdd; see VHDateAddFunctionNode.h.
#include "engine/functions/VHDateAddFunctionNode.h"

#include <cmath>
#include <cstring>

#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/language/vhscan.h"

namespace {

constexpr std::int32_t kOverflowReported = 3;  // an edited-numeric overflow already reported

// C++ division cuts toward zero, so a negative inexact quotient is lowered by one here.
// floorDiv(-1, 24) is -1 and floorMod(-1, 24) is 23, which lets add borrow from the next larger
// unit.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t floorMod(std::int64_t a, std::int64_t b) { return a - floorDiv(a, b) * b; }

}  // namespace

// The masks nest: each number contains the bits of the one before it. Units that share a number,
// such as quarter and month with 12, ask for the same parts of the date.
VHDateAddFunctionNode::VHDateAddFunctionNode() {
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

// Works in place and expects a valid date. A time unit keeps its floor remainder in its own field
// and passes the quotient to the next larger unit by recursion, until whole days reach addDays.
void VHDateAddFunctionNode::add(DecodedDateTime* value, std::int64_t amount, DatePartId unit) {
  // Goes through the serial day number, so month ends and leap years need no handling here. Zero
  // days leave the date untouched.
  auto addDays = [value](std::int64_t days) {
    if (days == 0) return;
    fromDayNumber(dayNumber(value->year, value->month, value->day) + days, &value->year,
                  &value->month, &value->day);
  };
  switch (unit) {
    case kDateUnitYear:
      value->year += static_cast<std::int32_t>(amount);
      // Only 29 February can stop existing when the year changes: 2024-02-29 plus 1 year gives
      // 2025-02-28, plus 4 years keeps the 29th.
      if (value->month == 2 && value->day == 29 && !isLeapYear(value->year)) value->day = 28;
      return;
    case kDateUnitQuarter:
    case kDateUnitMonth: {
      const std::int32_t months =
          static_cast<std::int32_t>(amount) * (unit == kDateUnitQuarter ? 3 : 1);
      const std::int32_t m = value->month + months;
      // Months run from 1 to 12, so zero and negative sums need their own formula. January minus 1
      // month gives m = 0, December of the year before; January minus 13 gives m = -12, December
      // two years before.
      if (m < 1) {
        value->year += m / 12 - 1;
        value->month = m % 12 + 12;
      } else {
        // The shift by one keeps December in its own year: m = 12 adds no year, m = 13 adds one
        // and gives January.
        value->year += (m - 1) / 12;
        value->month = (m - 1) % 12 + 1;
      }
      // Must follow the year and month update, since February's length depends on the new year: 31
      // January plus 1 month is 29 February in 2024 but 28 February in 2023.
      const std::int32_t last = daysInMonth(value->year, value->month);
      if (value->day > last) value->day = last;
      return;
    }
    case kDateUnitWeek:
      addDays(7 * amount);
      return;
    case kDateUnitDay:
      addDays(amount);
      return;
    case kDateUnitHour: {
      const std::int64_t h = value->hour + amount;
      value->hour = static_cast<std::int32_t>(floorMod(h, 24));
      addDays(floorDiv(h, 24));
      return;
    }
    case kDateUnitMinute: {
      // 10:30 minus 45 minutes gives total = -15, so the minute becomes 45 and one hour is
      // borrowed: 9:45.
      const std::int64_t total = value->minute + amount;
      value->minute = static_cast<std::int32_t>(floorMod(total, 60));
      add(value, floorDiv(total, 60), kDateUnitHour);
      return;
    }
    case kDateUnitSecond: {
      const std::int64_t total = value->second + amount;
      value->second = static_cast<std::int32_t>(floorMod(total, 60));
      add(value, floorDiv(total, 60), kDateUnitMinute);
      return;
    }
    case kDateUnitMillisecond: {
      // Digits below the millisecond are dropped.
      const std::int64_t total = value->nanoseconds / 1000000 + amount;
      // At 250 ms, an amount of -300 gives total = -50, stored as 950 ms with one second borrowed
      // below.
      value->nanoseconds = floorMod(total, 1000) * 1000000;
      add(value, floorDiv(total, 1000), kDateUnitSecond);
      return;
    }
    default:
      return;
  }
}

void VHDateAddFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                            std::int32_t* variable, void** format) {
  // result_ is filled when checkArgument sees argument 1, so that check has to come first.
  describeDateResult(result_, type, length, variable, format);
}

bool VHDateAddFunctionNode::getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) {
  *cls = n == 1 ? kTypeClassDatetime : (n == 2 ? kTypeClassNumeric : kTypeClassCharacter);
  return true;
}

int VHDateAddFunctionNode::getExpectedArgumentDescription(std::int32_t n, const char** text,
                                                          std::int32_t* length) {
  *text = n == 1 ? getDateKindName(false) : (n == 2 ? getNumberKindName(true) : getTextKindName(false));
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

bool VHDateAddFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                          const TextPosition* at) {
  if (n == 1) {
    takeDateResultArgument(argument, &result_);
    return true;
  }
  if (n == 2) {
    std::int64_t amount = 0;
    // Only a constant amount can be judged here. Any other amount passes, and evaluate cuts its
    // fraction.
    if (argument->isConstant == 1 && !getIntegralConstantArgument(argument, &amount)) {
      reportExpectedKind(2, getNumberKindName(true),
                         static_cast<std::int32_t>(std::strlen(getNumberKindName(true))), at);
      argument->valid = 0;
      return false;
    }
    return true;
  }
  std::uint32_t mask = 0;
  // Needs the parts taken from argument 1, which must therefore be checked before the unit. The
  // returned mask has no further use here.
  return checkUnitArgument(3, argument, at, result_.form.parts, &unit_, &mask);
}

void VHDateAddFunctionNode::getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument,
                                              std::int32_t* type, std::int32_t* length,
                                              std::int32_t* fixed, void** format) {
  // Only the amount gets a format of its own, 8 bytes long, which evaluate fetches with
  // readDoubleArgument.
  if (n != 2) {
    VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
    return;
  }
  *type = 11;
  *length = 8;
  *fixed = 1;
  *format = nullptr;
}

int VHDateAddFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                    const unsigned char** value, std::int32_t* bitOffset,
                                    std::int32_t* length, ValueResultFormat* format,
                                    std::int32_t* status) {
  DecodedDateTime date;
  *status = readDateArgument(1, result_.form, record, state, &date);
  if (*status == 0) {
    double amount = 0;
    const std::int32_t amountStatus = readDoubleArgument(2, record, state, &amount);
    // An overflow that was already reported does not fail the function: *status stays 0 and the
    // amount is used as it was read.
    if (amountStatus != 0 && amountStatus != kOverflowReported) {
      *status = amountStatus;
    } else if (std::isfinite(amount)) {
      // -1.9 moves the date by -1. An infinite or NaN amount never gets here, as it has no integer
      // value, and the date stays unchanged.
      add(&date, static_cast<std::int64_t>(std::trunc(amount)), unit_);
    }
  }
  *format = vh_empty_result_format();
  *value = scratch;
  *bitOffset = 0;
  // A null result is blank-filled to the full result length, with *status still telling the caller
  // it is null. Any other failure writes a default-constructed date instead.
  if (*status == kValueNull) {
    fillWithSpace(result_.length);
    *length = result_.length;
    return 0;
  }
  *length = writeDateResult(*status == 0 ? date : DecodedDateTime{}, result_.form);
  return 0;
}
