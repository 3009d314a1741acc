// Value error reports; see vherrreport.h.
#include "engine/fields/vherrreport.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/RecordMessageReport.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/fields/RecordInstance.h"
#include "engine/partitions/OutputPartitioner.h"

namespace {

// Turns a value error raised while a record is evaluated into a message that shows the record and
// tells which value failed. vherrreport_value_error starts from a pending message: it picks a
// routine by message number or by the kind of the value, gathers a ValueErrorContext from the
// current record and evaluation state, drops the pending message and calls the routine.
// vherrreport_own_failure calls a value's own routine with a smaller context and needs no pending
// message. Record-number overflows also go through flags kept in the value record or the
// partitioner, so that a target or partition already marked is not reported again.
constexpr int kMsgNotConvertible = 2565;  // NOCVTVAL
constexpr int kMsgRecordNumberOverflow = 1890;           // RECNUMOV
constexpr int kMsgPartitionRecordNumberOverflow = 2487;  // RECNUMOP

// A record-number value record keeps a reported flag per target (slot 2: one 32-bit word per
// target, slot 1 their count), an unnumbered target's as bits of its number in slot 11; a
// partition's flag is its partitioner's.
constexpr int kTargetCountSlot = 1;
constexpr int kReportedTargetsSlot = 2;
constexpr int kReportedPartitionsSlot = 11;

// True the first time the target's (or its partition's) overflow is met.
bool firstOverflow(ProcessingDescriptor* numberRecord, int32_t target, int32_t partition,
                   OutputPartitioner* partitioner) {
  if (partition > 0 && partitioner != nullptr) {
    // The partitioner drives its partitions from one thread at a time.
    if (outputpartitioner_overflow_reported(partitioner) != 0) return false;
    outputpartitioner_mark_overflow_reported(partitioner);
    return true;
  }
  // Targets count from 1, so the test against the slot's count keeps flags[target - 1] within the
  // array. A target outside it, or a partition without a partitioner, goes on to the bit word
  // below.
  if (partition <= 0 && numberRecord->slot[kReportedTargetsSlot].pointer != nullptr &&
      target >= 1 && target <= numberRecord->slot[kTargetCountSlot].word) {
    auto* flags = static_cast<int32_t*>(numberRecord->slot[kReportedTargetsSlot].pointer);
    // The exchange sets the flag and reads its old value in one step, so of several threads
    // meeting the overflow together just one sees 0 and reports it.
    return std::atomic_ref<int32_t>(flags[target - 1]).exchange(1) == 0;
  }
  // The remainder keeps the shift within the 64 bits of the word: partition 70 sets bit 6.
  const uint64_t bit = uint64_t{1} << ((partition > 0 ? partition : target) % 64);
  std::atomic_ref<int64_t> word(numberRecord->slot[kReportedPartitionsSlot].word);
  // fetch_or answers the word as it was before, which tells the first caller from later ones
  // without a separate read.
  const auto before = static_cast<uint64_t>(word.fetch_or(static_cast<int64_t>(bit)));
  return (before & bit) == 0;
}

// The context's value must not be null here; it is read as a ProcessingDescriptor.
void typeName(const ValueErrorContext* context, const char** name, int32_t* length) {
  const auto* value = static_cast<const ProcessingDescriptor*>(context->value);
  vh_data_type_name(value->dataType, value->formatSettings, name, length);
}

// A value that is not in the record: its name and data type, at the pending severity.
int notInRecord(const ValueErrorContext* context) {
  const char* type = nullptr;
  int32_t typeLength = 0;
  typeName(context, &type, &typeLength);
  // The message is 2565 whatever number the context carries, because there are no bytes or
  // position to show. The count in front of the inserts must match the groups of kind, pointer and
  // length that follow it.
  record_message_report(context->record, context->recordLength, vhmsgctl_show_record(), 0,
                        kMsgNotConvertible, context->severity, 2, kInsertText, context->name,
                        context->nameLength, kInsertText, type, typeLength);
  return 1;
}

// Reports a value of the record with its bytes, data type and position: the value's bytes come
// first in the interpret message and after the type in the overflow messages.
int reportWithPosition(const ValueErrorContext* context, bool valueFirst) {
  // Positions count from 1. Below that the value does not lie in the record, and
  // vherrreport_value_error has left valueBytes and valueLength unset, so the name is reported
  // instead.
  if (context->position < 1) return notInRecord(context);
  const char* type = nullptr;
  int32_t typeLength = 0;
  typeName(context, &type, &typeLength);
  int32_t position = context->position;
  if (valueFirst) {
    record_message_report(context->record, context->recordLength, vhmsgctl_show_record(), 0,
                          context->number, context->severity, 3, kInsertHex,
                          context->valueBytes, context->valueLength, kInsertText, type,
                          typeLength, kInsertInteger, &position, 4);
  } else {
    record_message_report(context->record, context->recordLength, vhmsgctl_show_record(), 0,
                          context->number, context->severity, 3, kInsertText, type, typeLength,
                          kInsertHex, context->valueBytes, context->valueLength,
                          kInsertInteger, &position, 4);
  }
  return 1;
}

constexpr int kMsgArithmeticOverflow = 1025;  // ARITHOVERFL
constexpr int kMsgNoMatch = 970;              // NOMATCH
constexpr int kMsgDatetimeInvalid = 975;      // DATETIMEIV
constexpr int kMsgNoMatchValue = 2563;        // NOMATVAL
constexpr int kMsgNoDatetimeValue = 2564;     // NODTMVAL

// A missing text has length 0 whatever textLengths holds, which keeps it in step with the empty
// string that text gives for the same index.
int32_t textLength(const ValueErrorContext* context, int index) {
  return context->texts[index] != nullptr ? context->textLengths[index] : 0;
}
const char* text(const ValueErrorContext* context, int index) {
  return context->texts[index] != nullptr ? context->texts[index] : "";
}

using ReportRoutine = ValueErrorRoutine;

struct ReportRow {
  int number;
  ReportRoutine routine;
};

// Messages 970, 975 and 1025 have no row: 975 is sent to vherrreport_datetime by number, while 970
// and 1025 are taken up by vherrreport_value_error when the failing value is itself a regular
// expression or an arithmetic expression.
constexpr ReportRow kReports[] = {
    {410, vherrreport_interpret},  {83, vherrreport_interpret},
    {74, vherrreport_overflow},    {82, vherrreport_overflow},
    {73, vherrreport_overflow},    {72, vherrreport_overflow},
    {561, vherrreport_overflow},   {2709, vherrreport_overflow},
    {1024, vherrreport_overflow},  {2720, vherrreport_special_value},
};

}  // namespace

int vherrreport_interpret(const ValueErrorContext* context) {
  return reportWithPosition(context, true);
}

int vherrreport_overflow(const ValueErrorContext* context) {
  return reportWithPosition(context, false);
}

// Gives the data type and position without the value's bytes, and does not turn to notInRecord for
// a position below 1.
int vherrreport_special_value(const ValueErrorContext* context) {
  const char* type = nullptr;
  int32_t typeLength = 0;
  typeName(context, &type, &typeLength);
  int32_t position = context->position;
  record_message_report(context->record, context->recordLength, vhmsgctl_show_record(), 0,
                        context->number, context->severity, 2, kInsertText, type, typeLength,
                        kInsertInteger, &position, 4);
  return 1;
}

int vherrreport_arithmetic(const ValueErrorContext* context) {
  record_message_report(context->record, context->recordLength, vhmsgctl_show_record(), 0,
                        kMsgArithmeticOverflow, context->severity, 1, kInsertText, context->name,
                        context->nameLength);
  return 1;
}

// A value in the record is shown by its bytes and position under 970, any other by its name under
// 2563. Text 2 is the pending message's third insert; it is empty when that insert was absent or
// not text.
int vherrreport_regex(const ValueErrorContext* context) {
  if (context->position < 1) {
    record_message_report(context->record, context->recordLength, vhmsgctl_show_record(), 0,
                          kMsgNoMatchValue, context->severity, 2, kInsertText, context->name,
                          context->nameLength, kInsertText, text(context, 2),
                          textLength(context, 2));
    return 1;
  }
  int32_t position = context->position;
  record_message_report(context->record, context->recordLength, vhmsgctl_show_record(), 0,
                        kMsgNoMatch, context->severity, 3, kInsertText, context->valueBytes,
                        context->valueLength, kInsertInteger, &position, 4, kInsertText,
                        text(context, 2), textLength(context, 2));
  return 1;
}

// Sorts by message number: 970 goes to the regular-expression report, 975 is handled below, and
// other numbers are looked up in kReports. The answer 0 means that no report was made.
int vherrreport_datetime(const ValueErrorContext* context) {
  if (context->number == kMsgNoMatch) return vherrreport_regex(context);
  if (context->number != kMsgDatetimeInvalid) {
    for (const ReportRow& row : kReports) {
      if (row.number == context->number) return row.routine(context);
    }
    return 0;
  }
  // Without a position the third insert goes out beside the value's name; with one, the second
  // insert goes out beside its bytes.
  if (context->position < 1) {
    record_message_report(context->record, context->recordLength, vhmsgctl_show_record(), 0,
                          kMsgNoDatetimeValue, context->severity, 2, kInsertText, context->name,
                          context->nameLength, kInsertText, text(context, 2),
                          textLength(context, 2));
    return 1;
  }
  // The catalogue's text names the value and its invalid component.
  record_message_report(context->record, context->recordLength, vhmsgctl_show_record(), 0,
                        kMsgDatetimeInvalid, context->severity, 2, kInsertText,
                        context->valueBytes, context->valueLength, kInsertText, text(context, 1),
                        textLength(context, 1));
  return 1;
}

int vherrreport_record_number(const ValueErrorContext* context) {
  const RecordInstance* record = context->instance;
  if (record == nullptr) record = recordinstance_get_current();
  // targetIndex counts from 0 while messages and flags count from 1. With no record at all, target
  // 1 and no partition are assumed.
  const int32_t target = record != nullptr ? record->targetIndex + 1 : 1;
  const int32_t partition = record != nullptr ? record->partitionNumber : 0;
  auto* value = const_cast<ProcessingDescriptor*>(
      static_cast<const ProcessingDescriptor*>(context->value));
  // The overflow flags lie in the slots of the record number itself, so a conversion around it has
  // to be stepped through before firstOverflow reads them.
  if (value->kind == kDescConverted) value = value->slot[kConvSlotChild].descriptor;
  OutputPartitioner* partitioner = record != nullptr ? record->partitioner : nullptr;
  // A repeated overflow still answers 1: it counts as handled although no message is written.
  if (!firstOverflow(value, target, partition, partitioner)) return 1;
  // The number of the record whose number overflowed: the one after the last written.
  const double before = record != nullptr ? record->counters[0] + record->counters[1] +
                                                record->counters[2] - 1
                                          : 0;
  char number[32];
  // With counters 40, 2 and 1, before is 42 and the text is "43". Without a record the text is
  // "1".
  const int length = std::snprintf(number, sizeof number, "%.0f", before + 1);
  if (partition > 0) {
    int32_t partitionNumber = partition;
    int32_t targetNumber = target;
    record_message_report(context->record, context->recordLength, vhmsgctl_show_record(), 0,
                          kMsgPartitionRecordNumberOverflow, context->severity, 3, kInsertText,
                          number, length, kInsertInteger, &partitionNumber, 4, kInsertInteger,
                          &targetNumber, 4);
  } else {
    int32_t targetNumber = target;
    record_message_report(context->record, context->recordLength, vhmsgctl_show_record(), 0,
                          kMsgRecordNumberOverflow, context->severity, 2, kInsertText, number,
                          length, kInsertInteger, &targetNumber, 4);
  }
  return 1;
}

// Answers null for a null value and for kinds without a routine of their own, which leaves the
// choice to the caller. One level of conversion is looked through, and only when it has a child.
ValueErrorRoutine valuerecord_get_error_callback(const void* value) {
  const auto* node = static_cast<const ProcessingDescriptor*>(value);
  // A record number converted to the field's type fails as the record number does.
  if (node != nullptr && node->kind == kDescConverted &&
      node->slot[kConvSlotChild].descriptor != nullptr) {
    node = node->slot[kConvSlotChild].descriptor;
  }
  if (node == nullptr) return nullptr;
  switch (node->kind) {
    case kDescRecordNumber: return vherrreport_record_number;
    case kDescArithmetic: return vherrreport_arithmetic;
    case kDescRegex: return vherrreport_regex;
    default: return nullptr;
  }
}

// Answers 0, with the pending message untouched, when there is no value under evaluation or no
// routine for the number. Once a routine is found the pending message is dropped and the routine's
// answer is returned.
int vherrreport_value_error(MessageRecord* message) {
  RecordInstance* record = nullptr;
  ValueEvaluationState* state = nullptr;
  recordinstance_get_current(&record, &state);
  if (record == nullptr || state == nullptr || state->valueUnderEvaluation == nullptr) return 0;
  ReportRoutine routine = nullptr;
  for (const ReportRow& row : kReports) {
    if (row.number == message->number) routine = row.routine;
  }
  // 975 comes only from a conversion of a character date, whose routine reports it with the
  // record; the run goes on with the value the conversion left (blanks: before every date).
  if (message->number == kMsgDatetimeInvalid) routine = vherrreport_datetime;
  // A value's own routine takes the failures of its own kind: a record number's overflow, an
  // arithmetic expression's 1025, a regular expression's 970.
  if (ReportRoutine own = valuerecord_get_error_callback(state->valueUnderEvaluation)) {
    // A record number's routine takes over whatever the message number, the other two just for
    // their own. An arithmetic value failing with 83 therefore stays with vherrreport_interpret.
    if (own == vherrreport_record_number ||
        (own == vherrreport_arithmetic && message->number == kMsgArithmeticOverflow) ||
        (own == vherrreport_regex && message->number == kMsgNoMatch)) {
      routine = own;
    }
  }
  if (routine == nullptr) return 0;
  ValueErrorContext context{};
  context.instance = record;
  context.record = record->data;
  context.recordLength = record->length;
  context.value = state->valueUnderEvaluation;
  context.position = recordinstance_value_position(record, state);
  if (context.position > 0) {
    // The value's offset counts from the start of the record's data, so it is applied only when
    // the value has a position there.
    context.valueBytes = reinterpret_cast<const unsigned char*>(record->data) + state->valueOffset;
    context.valueLength = state->valueLength;
  }
  recordinstance_value_name(state, &context.name, &context.nameLength);
  context.number = message->number;
  context.severity = message->severity;
  // The pending error's texts outlive it in copies.
  std::string texts[3];
  // Each text keeps the index of its insert, even when an earlier one is skipped, because the
  // routines ask for the second or third insert by place.
  for (int i = 0; i < 3 && i < message->insertCount; ++i) {
    const MessageInsert& insert = message->inserts[i];
    if (insert.type != kInsertText || insert.pointer == nullptr || insert.length < 0) continue;
    texts[i].assign(static_cast<const char*>(insert.pointer), static_cast<size_t>(insert.length));
    // The context points into the local strings, which must stay unchanged until the routine has
    // returned.
    context.texts[i] = texts[i].data();
    context.textLengths[i] = static_cast<int32_t>(texts[i].size());
  }
  // The report replaces the pending error.
  vhmsg_discard_pending();
  return routine(&context);
}

// True means that the value has a routine of its own and it was called; false means that nothing
// was done and the caller still has the failure to report.
bool vherrreport_own_failure(int code, const RecordInstance* record, const void* value) {
  ValueErrorRoutine routine = valuerecord_get_error_callback(value);
  if (routine == nullptr) return false;
  ValueErrorContext context{};
  context.instance = record;
  if (record != nullptr) {
    context.record = record->data;
    context.recordLength = record->length;
  }
  context.value = value;
  // No name or position is known here, so the name is one blank and the position stays 0. A
  // regular expression is thus reported as 2563 with a blank name and an empty text.
  context.name = " ";
  context.nameLength = 1;
  context.number = code;
  context.severity = 32;
  routine(&context);
  return true;
}
