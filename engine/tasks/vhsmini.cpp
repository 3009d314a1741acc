// The summary set-up: turns the task's /SUMMARIZE list into a SummaryControl with one
// SummaryField per summarised field, each with the routines and buffers the fold works with; see
// vhsum.h. Every buffer a fold touches is made here, once per run.
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/conversions/vharith.h"
#include "engine/conversions/vhcmptyp.h"
#include "engine/definitions/vhckref.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/fields/FieldResolution.h"
#include "engine/tasks/vhrpini.h"
#include "engine/tasks/vhsum.h"

namespace {

constexpr uint32_t kTotal = 2;
constexpr uint32_t kMaximum = 4;
constexpr uint32_t kMinimum = 5;
constexpr uint32_t kAverage = 6;
constexpr int kMsgNotSummarizable = 432;  // FSMIV

// Exact decimal values of summed edited numerics: sign, 2-byte digit count, up to 60 digits.
constexpr int32_t kExactDecimalBytes = 64;

void* zeroed(int64_t bytes) {
  void* p = vhgtmef(bytes);
  std::memset(p, 0, static_cast<size_t>(bytes));
  return p;
}

// The comparison of a field's values in its own type, or none when the fold has none.
using CompareRoutine = int (*)(const void*, int32_t, const void*, int32_t);
CompareRoutine comparisonOf(int32_t type) {
  switch (type) {
    case kTypeCharacter: return vh_compare_bytes;
    case kTypeUnsignedDecimal: return vh_compare_digit_strings;
    case kTypeLeadingSeparate: return vh_compare_separate_sign;
    case kTypeLeadingEmbedded: return vhsum_compare_signed_display<kTypeLeadingEmbedded>;
    case kTypeTrailingSeparate: return vhsum_compare_signed_display<kTypeTrailingSeparate>;
    case kTypeTrailingEmbedded: return vhsum_compare_signed_display<kTypeTrailingEmbedded>;
    case kTypeTrailingEmbedded2: return vhsum_compare_signed_display<kTypeTrailingEmbedded2>;
    case kTypeLeadingEmbedded2: return vhsum_compare_signed_display<kTypeLeadingEmbedded2>;
    case kTypePacked: return vh_compare_packed;
    case kTypeSignedInteger: return vhcmpsi;
    case kTypeUnsignedInteger: return vhcmpui;
    case kTypeFloat: return vh_compare_float;
    case kTypeDouble: return vh_compare_double;
    case kTypeEditedNumeric: return vh_compare_xen;  // over the values read from the text
    case kTypeBit: return vh_compare_bytes;  // over the bits moved to the front of zero bytes
    default: return nullptr;
  }
}

// 1 when an average of the type can be divided by its count.
bool divisible(int32_t type) {
  switch (type) {
    case kTypeUnsignedDecimal:
    case kTypeLeadingSeparate:
    case kTypeSignedInteger:
    case kTypeUnsignedInteger:
    case kTypeFloat:
    case kTypeDouble:
    case kTypeEditedNumeric:
      return true;
    default:
      return false;
  }
}

// Sets the field's routines and buffers up for its function; fields the fold cannot handle stop
// the run with 1402.
void setUpAccumulator(SummaryField* f) {
  const bool adds = f->function == kTotal || f->function == kAverage;
  const bool compares = f->function == kMaximum || f->function == kMinimum;
  f->accumulatorType = f->dataType;
  f->accumulatorLength = f->length;
  if (f->dataType == kTypeEditedNumeric) {
    if (adds) f->accumulatorLength = kExactDecimalBytes;
  } else if (adds) {
    f->combine = vhadfix(static_cast<int32_t>(f->dataType), f->length);
    // Integers of other lengths and the floating-point forms without arithmetic.
    const bool integer = f->dataType == kTypeSignedInteger || f->dataType == kTypeUnsignedInteger;
    if (f->combine == nullptr || (integer && f->length > 8) ||
        f->dataType == kTypeAlternateFloat || (f->dataType == kTypeFloat && f->length != 4) ||
        (f->dataType == kTypeDouble && f->length != 8)) {
      vh_raise_not_built("not built: summing fields of this type and length");
    }
  }
  if (f->function == kAverage && !divisible(static_cast<int32_t>(f->dataType))) {
    vh_raise_not_built("not built: averages of this type");
  }
  if (compares) {
    f->compare = comparisonOf(static_cast<int32_t>(f->dataType));
    if (f->compare == nullptr) vh_raise_not_built("not built: minimum and maximum of this type");
    // Values compared through the separate sign form are read into at most 63 bytes.
    const bool throughSeparate = f->dataType == kTypeLeadingEmbedded ||
                                 f->dataType == kTypeTrailingSeparate ||
                                 f->dataType == kTypeTrailingEmbedded ||
                                 f->dataType == kTypeTrailingEmbedded2 ||
                                 f->dataType == kTypeLeadingEmbedded2;
    if (throughSeparate && f->length > 62)
      vh_raise_not_built("not built: summing display decimals longer than 62 digits");
  }
  f->newValue = static_cast<unsigned char*>(zeroed(f->accumulatorLength));
  f->accumulated = static_cast<unsigned char*>(zeroed(f->accumulatorLength));
  f->sumResult = static_cast<unsigned char*>(zeroed(f->accumulatorLength));
}

}  // namespace

SummaryControl* vhsmini(TaskDefinition* task, int32_t longestRecord, int32_t integratedSummary) {
  auto* first = static_cast<SummaryFieldEntry*>(task->summarizedFields);
  if (first == nullptr || first->field == nullptr) return nullptr;
  FieldResolutionContext context{};
  fieldresolutioncontext_init(&context);
  context.task = task;
  SummaryPositionNode* positions = nullptr;
  if (vh_check_summary_fields(first, &context, 0, nullptr, &positions) != 1) {
    // The check reported what is wrong with the list.
    if (vhmsg_first_pending() != nullptr) vhperr_raise_pending();
    vhperr_raise(kMsgNotSummarizable, 1024, 0);
  }
  SummaryControl* control = vhsmini_new_control();
  for (SummaryFieldEntry* entry = first; entry != nullptr; entry = entry->next) {
    const auto* field = static_cast<const FieldDefinition*>(entry->field);
    const PositionPart* part = field != nullptr && field->kind == 2 ? field->layout.positionPart
                                                                    : nullptr;
    if (part != nullptr && part->subKind == 0 && part->bit.occurrenceCount <= 1 &&
        part->bit.bitCount > 0 && field->layout.nullIndication <= 1) {
      // A bit field: the bytes its bits touch, and where the bits lie in them.
      const int32_t first = part->bit.bitLocation - 1;
      const int32_t span = (first + part->bit.bitCount + 7) / 8;
      SummaryField* f = vhsmini_add_field(control, static_cast<uint32_t>(entry->function),
                                          kTypeBit, part->bit.bytePosition - 1, span);
      f->bitOffset = first;
      f->bitLength = part->bit.bitCount;
      continue;
    }
    // Fields of fixed position and length only: delimited, repeated and value fields, and
    // fields that may be null, need the record-instance path of the fold.
    if (field == nullptr || field->kind != 2 || field->layout.positionPart == nullptr ||
        field->layout.positionPart->subKind != 1 ||
        field->layout.positionPart->positional.length <= 0 ||
        field->layout.positionPart->positional.occurrenceCount > 1 ||
        field->layout.nullIndication > 1) {
      vh_raise_not_built(
          "not built: summarising fields without a fixed place, repeated or with null indication");
    }
    const auto& p = field->layout.positionPart->positional;
    // An edited numeric written by a mask of its own.
    if (p.dataType == kTypeEditedNumeric && p.formatSettings != nullptr)
      vh_raise_not_built("not built: summarising edited numerics with a mask");
    vhsmini_add_field(control, static_cast<uint32_t>(entry->function),
                      static_cast<uint32_t>(p.dataType), p.startPosition - 1, p.length);
  }
  // Averages are divided once, at the merge, over every value of the group.
  control->integratedSummary = integratedSummary != 0 && control->hasAverage == 0 ? 1 : 0;
  control->maximumSummaryLength = longestRecord;
  return control;
}

SummaryControl* vhsmini_new_control() {
  auto* control = static_cast<SummaryControl*>(zeroed(sizeof(SummaryControl)));
  control->fieldsTail = &control->fields;
  control->allFixed = 1;
  for (auto*& work : control->numberWork) {
    work = static_cast<unsigned char*>(zeroed(kExactDecimalBytes * 2));
  }
  return control;
}

SummaryField* vhsmini_add_field(SummaryControl* control, uint32_t function, uint32_t dataType,
                                int32_t position, int32_t length) {
  auto* f = static_cast<SummaryField*>(zeroed(sizeof(SummaryField)));
  f->function = function;
  f->dataType = dataType;
  f->position = position;
  f->length = length;
  f->integerDigits = -1;
  f->fractionDigits = -1;
  setUpAccumulator(f);
  if (f->function == kAverage) control->hasAverage = 1;
  *control->fieldsTail = f;
  control->fieldsTail = &f->next;
  return f;
}

void vhsum_set_geometry(SummaryControl* control, int32_t variable, int32_t fixedLength,
                        int32_t dataOffset) {
  control->variable = variable;
  control->fixedLength = fixedLength;
  control->dataOffset = dataOffset;
  // An open summary record parked between merge batches: its length, key area and data.
  const int64_t bytes = 2 + static_cast<int64_t>(dataOffset) +
                        (variable != 0 ? control->maximumSummaryLength : fixedLength);
  control->currentRecordBuffer = static_cast<unsigned char*>(zeroed(bytes));
  control->spareRecordBuffer = static_cast<unsigned char*>(zeroed(bytes));
}

int vhsum_task_has_fields(const TaskDefinition* task) {
  const auto* first = static_cast<const SummaryFieldEntry*>(task->summarizedFields);
  return first != nullptr && first->field != nullptr ? 1 : 0;
}

void vhsmini_install(TaskDefinition* task, RecordProcessingDescriptor* descriptor,
                     int32_t longestRecord) {
  if (task->summarizedFields == nullptr) return;
  // The switches the sort's phases read: equal keys meet in one merge, and without fields the
  // first record of each key stays.
  auto** list = static_cast<void**>(vhgtmps(2 * sizeof(void*)));
  list[0] = static_cast<SummaryFieldEntry*>(task->summarizedFields)->field;
  list[1] = nullptr;
  task->summaryFieldList = list;
  task->summaryOption = 1;
  SummaryControl* control = vhsmini(task, longestRecord, 1);
  if (control == nullptr) return;
  vhsum_set_geometry(control, descriptor->variableInternal, descriptor->fixedRecordLength,
                     descriptor->keyAreaLength);
  descriptor->summary = control;
  descriptor->noSummary = 0;
}
