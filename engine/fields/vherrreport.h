// Value error reports: a conversion of a value that failed for the current record is issued
// again as a message that shows the value's bytes, its data type and its position in the record.
#pragma once

#include <cstdint>

struct MessageRecord;
struct RecordInstance;

// What a report routine gets: the record in error, the value being converted (its
// ProcessingDescriptor) with its 1-based position in the record (0: not in the record), and the
// pending error. The record instance is the one the value was evaluated for (null: the calling
// thread's current one).
struct ValueErrorContext {
  const RecordInstance* instance;
  const char* record;
  int32_t recordLength;
  const void* value;
  const unsigned char* valueBytes;
  int32_t valueLength;
  int32_t position;
  const char* name;
  int32_t nameLength;
  int32_t number;
  int32_t severity;
  // The text inserts of the pending error, copied before it was cleared (a regular expression's
  // or a date/time pattern's text, a date/time component): none when it had fewer.
  const char* texts[3];
  int32_t textLengths[3];
};

// 410, 83: the value could not be interpreted. 2565 when the value is not in the record.
int vherrreport_interpret(const ValueErrorContext* context);
// 74, 82, 73, 72, 561, 2709, 1024: the value overflowed its target.
int vherrreport_overflow(const ValueErrorContext* context);
// 2720: INF, -INF or NaN.
int vherrreport_special_value(const ValueErrorContext* context);

// 1025: an arithmetic expression overflowed (or divided by zero); named by the value's name.
int vherrreport_arithmetic(const ValueErrorContext* context);
// 970: the value did not match a regular expression (the pending error's third text): 2563 when
// the value is not in the record, else 970 with the value's bytes, its position and the
// expression.
int vherrreport_regex(const ValueErrorContext* context);
// Character-to-date/time conversions: 970 as vherrreport_regex; 975 (the pending error's texts:
// the value and the invalid component, and a third, the pattern) kept when the value is in the
// record, else 2564 with the value's name and the pattern; any other number through the table
// of conversion messages (0 when it is not there).
int vherrreport_datetime(const ValueErrorContext* context);

// A record-number value overflowed the field it is written as: 1890 with the number of the
// first record whose number does not fit and the target's number (2487 with the partition's
// number for a partitioned target), once per target or partition; later overflows are handled
// silently.
int vherrreport_record_number(const ValueErrorContext* context);

// Hands a failed conversion of a value that reports its own failures (a record number) to its
// report routine, with the record it was evaluated for at severity 32; the conversion itself
// raised nothing. False when the value has no routine of its own.
bool vherrreport_own_failure(int code, const RecordInstance* record, const void* value);

using ValueErrorRoutine = int (*)(const ValueErrorContext*);
// The routine of the value record's own failures (a record number's, also converted; an
// arithmetic expression's; a regular expression's), or none when the table of message numbers
// decides.
ValueErrorRoutine valuerecord_get_error_callback(const void* value);

// The error routine of the run's current records: hands the pending error to the report routine
// of its number when the current evaluation state names the value being converted, and answers 1
// (handled) after the report; 0 when there is no such value or no routine for the number, so the
// error stays pending for the caller.
int vherrreport_value_error(MessageRecord* message);
