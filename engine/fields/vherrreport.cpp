// Value error reports; see vherrreport.h.
#include "engine/fields/vherrreport.h"

#include "engine/api/RecordMessageReport.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/fields/RecordInstance.h"

namespace {

constexpr int kMsgNotConvertible = 2565;  // NOCVTVAL

void typeName(const ValueErrorContext* context, const char** name, int32_t* length) {
  const auto* value = static_cast<const ProcessingDescriptor*>(context->value);
  vh_data_type_name(value->dataType, value->formatSettings, name, length);
}

// A value that is not in the record: its name and data type, at the pending severity.
int notInRecord(const ValueErrorContext* context) {
  const char* type = nullptr;
  int32_t typeLength = 0;
  typeName(context, &type, &typeLength);
  record_message_report(context->record, context->recordLength, vhmsgctl_show_record(), 0,
                        kMsgNotConvertible, context->severity, 2, kInsertText, context->name,
                        context->nameLength, kInsertText, type, typeLength);
  return 1;
}

// Reports a value of the record with its bytes, data type and position: the value's bytes come
// first in the interpret message and after the type in the overflow messages.
int reportWithPosition(const ValueErrorContext* context, bool valueFirst) {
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

using ReportRoutine = int (*)(const ValueErrorContext*);

struct ReportRow {
  int number;
  ReportRoutine routine;
};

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

int vherrreport_value_error(MessageRecord* message) {
  RecordInstance* record = nullptr;
  ValueEvaluationState* state = nullptr;
  recordinstance_get_current(&record, &state);
  if (record == nullptr || state == nullptr || state->valueUnderEvaluation == nullptr) return 0;
  ReportRoutine routine = nullptr;
  for (const ReportRow& row : kReports) {
    if (row.number == message->number) routine = row.routine;
  }
  if (routine == nullptr) return 0;
  ValueErrorContext context{};
  context.record = record->data;
  context.recordLength = record->length;
  context.value = state->valueUnderEvaluation;
  context.position = recordinstance_value_position(record, state);
  if (context.position > 0) {
    context.valueBytes = reinterpret_cast<const unsigned char*>(record->data) + state->valueOffset;
    context.valueLength = state->valueLength;
  }
  recordinstance_value_name(state, &context.name, &context.nameLength);
  context.number = message->number;
  context.severity = message->severity;
  // The report replaces the pending error.
  vhmsg_discard_pending();
  return routine(&context);
}
