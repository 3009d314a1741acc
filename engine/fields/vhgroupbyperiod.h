// Period grouping (vhGroupByPeriod): a key may group the records by a period of a datetime field (its year, month,
// day, hour, minute or second), so that all values of one period are equal. A period needs some
// of the date/time parts a mask holds (the part bits of vhgdtpc: 1 day of month, 2 day name,
// 4 month, 8 year, 16 hour, 32 AM/PM, 64 minute, 128 second or fraction).
#pragma once

#include <cstdint>

struct DateMaskElement;
struct FieldResolutionContext;
struct KeyDefinition;
struct TaskDefinition;

// Period kinds: the date parts of a key (0 none).
constexpr int32_t kPeriodYear = 1;
constexpr int32_t kPeriodMonth = 2;
constexpr int32_t kPeriodDay = 3;
constexpr int32_t kPeriodHour = 4;
constexpr int32_t kPeriodMinute = 5;
constexpr int32_t kPeriodSecond = 6;

// The parts a period keeps: year 8, month 12, day 13, hour 61, minute 125, second 253; 0 for
// any other kind.
int32_t vhgroupbyperiod_parts(int32_t periodKind);

// True when the mask holds at least one part the period keeps; false for an empty mask.
bool vhgroupbyperiod_is_possible(const DateMaskElement* mask, int32_t periodKind);

// Replaces the grouping item's field by a new value field over it (appended to the task's value
// fields) whose datetime format has exactly the parts of the item's period that the field's mask
// holds (the fraction digits of its seconds kept), checked in the context, and clears the item's
// period: every value of one period is then equal. The field must be a datetime whose mask holds
// a part of the period (the key check refused others with 1895 and 1935); an internal error
// otherwise.
void vhgroupbyperiod_make_value(KeyDefinition* item, TaskDefinition* task,
                                FieldResolutionContext* context);
