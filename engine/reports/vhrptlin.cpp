// Report line steps; see vhrptlin.h.
#include "engine/reports/vhrptlin.h"

#include <cstring>

#include "engine/api/vhperr.h"
#include "engine/api/vhsmallutil.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/vheditmask.h"
#include "engine/sort/vhlayrpt.h"

namespace {

// Turns one step of a report line into bytes. vhrptlin_item_length and vhrptlin_write both size
// the item from vhrptlin_value_length, so room reserved with the first matches what the second
// writes for the same record. Field steps read the record's bytes directly, evaluated steps go
// through vhrptlin_value, which changes the calling thread's current record, and page numbers and
// aggregates go through vhrptlin_edit_number. A number that does not fit becomes '#', and for an
// aggregate the overflow is also reported, once per node.
constexpr int32_t kPlainNumberWidth = 20;
constexpr int kEditOk = 42;

// The bytes of the field the record really holds: with offset 10, length 8 and a record of 14
// bytes it is 4, and 0 when the record ends at or before the offset.
int32_t fieldBytes(const ReportLineStep* step, int32_t recordLength) {
  const int32_t held = recordLength - step->offset;
  if (held <= 0) return 0;
  return held < step->length ? held : step->length;
}

// The bytes of a field without its trailing blanks.
int32_t truncatedLength(const ReportLineStep* step, const char* data, int32_t recordLength) {
  int32_t n = fieldBytes(step, recordLength);
  while (n > 0 && data[step->offset + n - 1] == ' ') --n;
  return n;
}

// A truncated value's bytes without their trailing blanks.
const char* truncatedValue(const ReportLineStep* step, const char* data, int32_t recordLength,
                           int32_t* n) {
  // A null value comes back with length 0 and possibly a null pointer, so the length is tested
  // before any byte is read.
  const char* bytes = vhrptlin_value(step, data, recordLength, n);
  while (*n > 0 && bytes[*n - 1] == ' ') --*n;
  return bytes;
}

// The node's dataType decides how the 8 buffer bytes are read. An unsigned value above INT64_MAX
// is held at INT64_MAX, because the plain cast would turn it negative.
int64_t aggregateValue(const ReportAggregateNode* node) {
  if (node->dataType == kTypeUnsignedInteger) {
    uint64_t value = 0;
    std::memcpy(&value, node->buffer, sizeof value);
    return value > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(value);
  }
  int64_t value = 0;
  std::memcpy(&value, node->buffer, sizeof value);
  return value;
}

}  // namespace

int32_t vhrptlin_number_width(const NumericEditMask* mask) {
  return mask != nullptr ? mask->outputLength : kPlainNumberWidth;
}

bool vhrptlin_edit_number(int64_t value, NumericEditMask* mask, char* out, int32_t width) {
  // The sign and the decimal digits, most significant first.
  unsigned char digits[24];
  // Negating in unsigned arithmetic keeps the most negative int64_t defined. Its 19 digits plus
  // the sign are the longest case and still fit both arrays.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  int32_t n = 0;
  unsigned char reversed[20];
  // The loop runs at least once, so zero yields the single digit 0.
  do {
    reversed[n++] = static_cast<unsigned char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  digits[0] = value < 0 ? '-' : '+';
  for (int32_t i = 0; i < n; ++i) digits[1 + i] = reversed[n - 1 - i];
  if (mask == nullptr) {
    // The plain form counts a sign only for negative values: -42 in width 5 has shown 3, so two
    // blanks come first and then -42.
    const int32_t shown = n + (value < 0 ? 1 : 0);
    if (shown > width) {
      std::memset(out, '#', static_cast<size_t>(width));
      return false;
    }
    std::memset(out, ' ', static_cast<size_t>(width - shown));
    char* at = out + width - shown;
    if (value < 0) *at++ = '-';
    std::memcpy(at, digits + 1, static_cast<size_t>(n));
    return true;
  }
  const int32_t length = mask->outputLength;
  // A mask narrower than the item is right-aligned: only the bytes after the blanks are handed to
  // the formatter.
  const int32_t pad = width > length ? width - length : 0;
  std::memset(out, ' ', static_cast<size_t>(pad));
  const unsigned char* area = nullptr;
  int32_t areaLength = 0;
  const int status = vheditmask_format(digits, n + 1, mask, nullptr,
                                       reinterpret_cast<unsigned char*>(out + pad), length,
                                       &area, &areaLength);
  if (status == kEditOk) return true;
  // Covers the blanks too, and whatever the formatter may have left in out.
  std::memset(out, '#', static_cast<size_t>(width));
  return false;
}

int32_t vh_report_aggregate_overflow(ReportAggregateNode* node) {
  // This status is what vhrptlin_write tests before calling, so later lines printing the same node
  // do not repeat the message.
  node->status = kMsgReportAggregateOverflow;
  vhperr(kMsgReportAggregateOverflow, 16, nullptr, 0);
  return 1;
}

void vhrptlin_current_record(RecordInstance** record, ValueEvaluationState** state) {
  recordinstance_get_current(record, state);
  if (*record == nullptr || *state == nullptr) {
    // Making the pair does not fill the caller's pointers, so they are fetched a second time.
    recordinstance_make_invocation_pair();
    recordinstance_get_current(record, state);
  }
}

const char* vhrptlin_value(const ReportLineStep* step, const char* data, int32_t length,
                           int32_t* valueLength) {
  RecordInstance* record = nullptr;
  ValueEvaluationState* state = nullptr;
  vhrptlin_current_record(&record, &state);
  // The line's record becomes the current record (its delimited fields located anew: a line's
  // bytes may stand where an earlier line's stood).
  record->data = data;
  record->length = length;
  // Must follow the new data and length. Comparing addresses would not do, since a reused line
  // buffer can hold different bytes at the same address.
  recordinstance_bind_layout(record, nullptr);
  const unsigned char* value = nullptr;
  int32_t bitOffset = 0;
  int32_t n = 0;
  ValueResultFormat format = vh_empty_result_format();
  int32_t valueState = kValueValid;
  vhrvfld(step->value, record, state, &value, &bitOffset, &n, &format, &valueState);
  if (valueState == kValueConversionFailed || valueState == kValueRaised) {
    // A value whose conversion failed (it overflowed) shows '#'s over its place.
    n = step->length > 0 ? step->length : n > 0 ? n : 1;
    *valueLength = n < kReportOverflowTextLength ? n : kReportOverflowTextLength;
    return vhrs_overflow_text();
  }
  // Nulls and failed evaluations end as length 0, so callers must check the length before using
  // the pointer.
  if (valueState != kValueValid || value == nullptr || n < 0) n = 0;
  *valueLength = n;
  return reinterpret_cast<const char*>(value);
}

int32_t vhrptlin_value_length(const ReportLineStep* step, const char* data,
                              int32_t recordLength) {
  switch (step->kind) {
    case kStepField: return step->length;
    case kStepValue: {
      if (step->length >= 0) return step->length;
      int32_t n = 0;
      // Without a fixed length the value has to be evaluated just to measure it; vhrptlin_write
      // then evaluates it again for its bytes.
      vhrptlin_value(step, data, recordLength, &n);
      return n;
    }
    case kStepTruncated: return truncatedLength(step, data, recordLength);
    case kStepTruncatedValue: {
      int32_t n = 0;
      truncatedValue(step, data, recordLength, &n);
      return n;
    }
    case kStepText: return step->textLength * step->repeat;
    case kStepToday: return step->textLength;
    // Page numbers and aggregates arrive here.
    default:
      // A number without a mask is as wide as its result (20 when none is given).
      if (step->mask == nullptr && step->width > 0) return step->width;
      return vhrptlin_number_width(step->mask);
  }
}

int32_t vhrptlin_item_length(const ReportLineStep* step, const char* data,
                             int32_t recordLength) {
  const int32_t value = vhrptlin_value_length(step, data, recordLength);
  return value > step->width ? value : step->width;
}

int32_t vhrptlin_write(const ReportLineStep* step, const char* data, int32_t length,
                       int32_t pageNumber, char* out) {
  // Must be computed for the same record as the item length the caller reserved. With value length
  // 4 and width 10, pad is 6: a right-aligned value starts at out + 6, a left-aligned one is
  // followed by the 6 blanks.
  const int32_t valueLength = vhrptlin_value_length(step, data, length);
  const int32_t item = valueLength > step->width ? valueLength : step->width;
  const int32_t pad = item - valueLength;
  char* value = step->rightAlign != 0 ? out + pad : out;
  std::memset(step->rightAlign != 0 ? out : out + valueLength, ' ', static_cast<size_t>(pad));
  switch (step->kind) {
    case kStepField:
    case kStepTruncated: {
      // A record that ends inside the field leaves blanks for the bytes it lacks.
      const int32_t held = step->kind == kStepField ? fieldBytes(step, length) : valueLength;
      // For a truncated field both lengths are equal and nothing is padded; for a plain field held
      // may be shorter than valueLength.
      vh_copy_blank_padded(data + step->offset, held, value, valueLength);
      break;
    }
    case kStepTruncatedValue: {
      int32_t n = 0;
      const char* bytes = truncatedValue(step, data, length, &n);
      vh_copy_blank_padded(bytes, n, value, valueLength);
      break;
    }
    case kStepText:
      for (int32_t i = 0; i < step->repeat; ++i) {
        std::memcpy(value + i * step->textLength, step->text, static_cast<size_t>(step->textLength));
      }
      break;
    case kStepToday:
      std::memcpy(value, step->text, static_cast<size_t>(step->textLength));
      break;
    case kStepValue: {
      // Text is cut to its place, a number never: one too long for it is '#' over the place.
      int32_t n = 0;
      const char* bytes = vhrptlin_value(step, data, length, &n);
      // Right alignment is what marks the value as a number here. A left-aligned value falls
      // through and is cut to valueLength.
      if (n > valueLength && step->rightAlign != 0) {
        std::memset(value, '#', static_cast<size_t>(valueLength));
        break;
      }
      const int32_t held = n < valueLength ? n : valueLength;
      const int32_t blanks = valueLength - held;
      // Places the value inside its own length, separately from the padding to the step's width: 3
      // bytes in a length of 5, right-aligned, go after 2 blanks.
      char* at = step->rightAlign != 0 ? value + blanks : value;
      std::memset(step->rightAlign != 0 ? value : value + held, ' ', static_cast<size_t>(blanks));
      if (held > 0) std::memcpy(at, bytes, static_cast<size_t>(held));
      break;
    }
    case kStepPageNumber:
      vhrptlin_edit_number(pageNumber, step->mask, value, valueLength);
      break;
    case kStepAggregateValue: {
      ReportAggregateNode* node = step->aggregate;
      const bool fits = vhrptlin_edit_number(aggregateValue(node), step->mask, value, valueLength);
      // Either cause counts: the number is too wide now, or the sum overflowed earlier although
      // the restarted value fits. An overflow flag of 1, a line that gave no value, is not
      // reported.
      if ((!fits || node->overflow == kAggregateSumOverflowed) &&
          node->status != kMsgReportAggregateOverflow) {
        vh_report_aggregate_overflow(node);
      }
      break;
    }
    default:
      break;
  }
  return item;
}
