// Report line steps: how one printed line of a report is made from the line it is printed for
// (a detail record, or the record a header or footer opens or closes with). A line format holds
// its steps in order; formatting evaluates each step into one item of the new line: a field's
// bytes as the record holds them, a text repeated, the page number or today's date through their
// masks, an aggregate's running value through its mask, or a column value padded to its width.
//
// Formatting allocates nothing beyond the line it returns; the steps are built once per report
// by the report set-up (vhrptset) and live as long as the report.
#pragma once

#include <cstdint>

struct NumericEditMask;
struct ProcessingDescriptor;

// Step kinds.
constexpr int32_t kStepField = 1;      // bytes of the record at offset, length bytes
constexpr int32_t kStepText = 2;       // text, repeat times
constexpr int32_t kStepPageNumber = 3; // the page number through the mask
constexpr int32_t kStepToday = 4;      // today's date (text fixed when the report is built)
constexpr int32_t kStepAggregateValue = 5;  // an aggregate's value through its mask
constexpr int32_t kStepTruncated = 6;  // a field's bytes without their trailing blanks
constexpr int32_t kStepValue = 7;      // a value evaluated for the record (a delimited field or a
                                       // value field): length bytes, cut or padded with blanks,
                                       // or as it stands when length is -1
constexpr int32_t kStepTruncatedValue = 8;  // a value evaluated for the record, without its
                                            // trailing blanks

// The value buffer of an aggregate as its line prints it: the aggregate object accumulates into
// buffer; the overflow flag marks a value that is missing or not exact.
// An aggregate node's overflow flag after an add that did not fit (the sum restarted from zero).
constexpr int32_t kAggregateSumOverflowed = 2;
// RPTAGGOV: "Overflow occurred while aggregating field(s) in a report".
constexpr int32_t kMsgReportAggregateOverflow = 1858;

struct ReportAggregateNode {
  int32_t kind;           // aggregate kind code (2 total ... 11 running count)
  int32_t dataType;       // the engine code of the buffer's value (8 signed, 9 unsigned integer)
  char buffer[8];         // the running value, in the machine's byte order
  int32_t length;         // 8
  int32_t overflow;       // 1: a line gave no value; kAggregateSumOverflowed: the sum overflowed
  int32_t status;         // kMsgReportAggregateOverflow once its overflow has been reported
  int32_t sourceOffset;   // the field added per line (not for counts)
  int32_t sourceLength;
  int32_t sourceType;
};

struct ReportLineStep {
  int32_t kind;
  int32_t offset;         // fields: 0-based offset in the record
  int32_t length;         // fields: bytes; values: bytes, -1 as long as the value
  int32_t longest;        // values: the most bytes the value can have
  const char* text;       // texts: the bytes (not owned)
  int32_t textLength;
  int32_t repeat;         // texts: copies
  int32_t width;          // the step's item is at least this wide (0: as long as its value)
  int32_t rightAlign;     // 1: blanks before a shorter value, else after it
  NumericEditMask* mask;  // page numbers and aggregates: the edit mask, or null (plain digits)
  ReportAggregateNode* aggregate;  // owned by the line format that holds the step
  ProcessingDescriptor* value;     // values: the field's value descriptor (the run's)
};

struct RecordInstance;
struct ValueEvaluationState;

// The calling thread's current record and evaluation state (the invocation's pair made first when
// the thread has none), which the steps that evaluate values bind each line's record to.
void vhrptlin_current_record(RecordInstance** record, ValueEvaluationState** state);

// Evaluates a value step for the record (data, length) as the calling thread's current record:
// the value's bytes (*valueLength of them; none for a null value or one that does not convert).
const char* vhrptlin_value(const ReportLineStep* step, const char* data, int32_t length,
                           int32_t* valueLength);

// The length of the step's value before padding to its width, for the record (data, length): a
// field's length (blanks stand for the bytes a short record lacks), a truncated field's bytes
// without trailing blanks, a text's copies, a number's mask width.
int32_t vhrptlin_value_length(const ReportLineStep* step, const char* data, int32_t recordLength);

// Writes the step's item (max(value length, width) bytes) for the record (data, length) and page
// number into out, which holds that many bytes. Answers the bytes written. A number with more
// digits than its mask has places is written as '#' over the whole item.
int32_t vhrptlin_write(const ReportLineStep* step, const char* data, int32_t length,
                       int32_t pageNumber, char* out);

// The item length of a step for the record: max(value length, width).
int32_t vhrptlin_item_length(const ReportLineStep* step, const char* data, int32_t recordLength);

// Writes a signed number through a mask (or as plain digits with a leading '-' without one) into
// out (width bytes, right-aligned, blanks before); '#' over all width bytes when it does not fit.
// Answers false when it did not fit.
bool vhrptlin_edit_number(int64_t value, NumericEditMask* mask, char* out, int32_t width);

// The overflow procedure of a report aggregate: stores 1858 (RPTAGGOV) in the node's status word,
// issues the message (severity 16: the run ends with a warning) through the report exit and
// answers 1. A line that prints an
// aggregate whose sum overflowed, or whose value does not fit its mask or width, calls it once for
// the node.
int32_t vh_report_aggregate_overflow(ReportAggregateNode* node);

// The width a number takes through the mask: its output length, or 20 without a mask.
int32_t vhrptlin_number_width(const NumericEditMask* mask);
