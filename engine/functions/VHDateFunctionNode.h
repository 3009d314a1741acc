// The shared base of the date functions (DatePart, DateLastDay, DateAdd, DateDiff, ToDate): the
// date/time units a function accepts with the date/time parts each unit needs, the check of a
// unit argument, the reading of a date/time argument as the canonical text
// YYYYMMDDHHMISS.fffffffff (a part the argument's format lacks starts with a NUL byte), the
// validation of its parts, the proleptic Gregorian day numbers, and the writing of a date/time
// back in the layout of a date format.
//
// The calendar routines are static so that other nodes (the validity tests) use them too.
#pragma once

#include <cstdint>

#include "common/ValueHandling/DateTimeEdit.h"
#include "engine/functions/VHFunctionNode.h"

struct DateMaskElement;

// The date/time units named by a text constant.
enum DatePartId : std::int32_t {
  kDateUnitNone = 0,
  kDateUnitYear = 1,
  kDateUnitQuarter = 2,
  kDateUnitMonth = 3,
  kDateUnitWeek = 4,
  kDateUnitDay = 5,
  kDateUnitDayOfYear = 6,
  kDateUnitWeekday = 7,
  kDateUnitHour = 8,
  kDateUnitMinute = 9,
  kDateUnitSecond = 10,
  kDateUnitMillisecond = 11,
};

// A date/time read from the canonical text, with the parts that were there.
struct DecodedDateTime {
  std::int32_t year = 1900;
  std::int32_t month = 1;
  std::int32_t day = 1;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  std::int64_t nanoseconds = 0;
  bool hasYear = false;
  bool hasMonth = false;
  bool hasDay = false;
  bool hasHour = false;
  bool hasMinute = false;
  bool hasSecond = false;
  bool hasNanoseconds = false;
};

// The units a function accepts, each with the date/time parts (vhgdtpc bits) it needs.
class DateUnitTable {
 public:
  void put(DatePartId unit, std::uint32_t mask);
  // True with the mask when the function accepts the unit.
  bool find(DatePartId unit, std::uint32_t* mask) const;

 private:
  std::int32_t count_ = 0;
  DatePartId units_[11] = {};
  std::uint32_t masks_[11] = {};
};

// Reads date/time values of one format as canonical texts and writes canonical texts in that
// format.
struct DateArgumentForm {
  const DateMaskElement* elements = nullptr;  // the format's mask
  std::int32_t parts = 0;                     // its vhgdtpc set
  std::int32_t textLength = 0;                // the length of its text
  DateTimeEdit* reader = nullptr;             // format -> canonical (general area)
  DateTimeEdit* writer = nullptr;             // canonical -> format (general area)
};

// The result of a function whose value is a date/time in the format of its date argument.
struct DateResult {
  DateArgumentForm form;
  void* format = nullptr;  // the argument's format (borrowed)
  std::int32_t length = 0;
  std::int32_t variable = 0;
};

class VHDateFunctionNode : public VHFunctionNode {
 public:
  VHDateFunctionNode() = default;
  VHDateFunctionNode(const VHDateFunctionNode& source) = default;

  // The unit a text names (ASCII letters compared in upper case, no blanks trimmed); none for
  // an unknown text.
  static DatePartId lookupDatePart(const char* text, std::int32_t length);
  static bool isLeapYear(std::int32_t year);
  static std::int32_t daysInMonth(std::int32_t year, std::int32_t month);
  // Days before the month in the year.
  static std::int32_t daysBeforeMonth(std::int32_t year, std::int32_t month);
  // The day number: 1 January of year 1 is day 1; day number mod 7 is 0 for a Sunday.
  static std::int64_t dayNumber(std::int32_t year, std::int32_t month, std::int32_t day);
  static void fromDayNumber(std::int64_t number, std::int32_t* year, std::int32_t* month,
                            std::int32_t* day);
  // Decodes a canonical text and checks its parts: 0 when valid, else the code of the first
  // part out of range (2 day, 4 month, 5 year, 6 hour, 8 minute, 9 second).
  static std::int32_t decodeCanonical(const char* text, DecodedDateTime* value);
  // Writes every part as digits: 24 characters.
  static void writeCanonical(const DecodedDateTime& value, char* text);
  // The name of a part code for message 1971.
  static const char* componentName(std::int32_t code);
  // The form of a date/time value's format settings (the node of its parsed date mask).
  static DateArgumentForm formOf(const void* dateFormat);

 protected:
  // Argument n as a unit: a text constant (1972) naming a unit of the table (2338) whose parts
  // the date format's set contains (1970; skipped for a set of -1). The unit on success.
  bool checkUnitArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at,
                         std::int32_t parts, DatePartId* unit, std::uint32_t* mask);
  // Issues 1970 for argument n.
  void reportMissingComponents(std::int32_t n, const TextPosition* at);
  // Reads argument n and decodes it in its form; returns the status (2 after 1971 with the
  // record for a value out of range or not in the form).
  std::int32_t readDateArgument(std::int32_t n, const DateArgumentForm& form,
                                RecordInstance* record, ValueEvaluationState* state,
                                DecodedDateTime* value);
  // Takes the result's form from the date argument and sizes the node buffer for it.
  void takeDateResultArgument(const ValueAttributes* argument, DateResult* result);
  // The result format of a date result.
  static void describeDateResult(const DateResult& result, std::int32_t* type,
                                 std::int32_t* length, std::int32_t* variable, void** format);
  // Writes value in the form into the node buffer; its length.
  std::int32_t writeDateResult(const DecodedDateTime& value, const DateArgumentForm& form);

  DateUnitTable units_;
};
