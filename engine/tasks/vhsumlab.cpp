// Labels of aggregation paths and the role moves of the summary; see vhsumlab.h.
#include "engine/tasks/vhsumlab.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhctvini.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/tasks/vhaggopt.h"

namespace {

constexpr int32_t kConstantString = 1;
constexpr int32_t kValueConstant = 1;
constexpr int32_t kValueNull = 8;
constexpr int32_t kPositionalPart = 1;
constexpr int32_t kCharacterType = 0;
constexpr unsigned char kLabelBlank = ' ';

template <typename T>
T* zeroedRecord(int64_t size = sizeof(T)) {
  auto* record = static_cast<T*>(vhgtmef(size));
  std::memset(record, 0, static_cast<size_t>(size));
  return record;
}

// A constant label of another kind or for a field of another type: its image converted once by
// the engine's routine for the pair (a value that does not fit raises the routine's message).
void convertLabel(SummaryLabelField* field, const ConditionOperand* constant, int32_t fieldType,
                  void* fieldFormat) {
  void* bytes = nullptr;
  int32_t length = 0;
  int32_t type = 0;
  int32_t bit = 0;
  vhctvini(constant, &bytes, &length, &type, &bit);
  const ConversionRoutine routine = bit == 0 && fieldFormat == nullptr
                                        ? vhcvfix(type, length, fieldType, field->length)
                                        : nullptr;
  if (routine == nullptr)
    vh_raise_not_built("not built: aggregation labels of bit values or for fields with a format");
  ConversionStatus status{1, -1, -1};
  routine(bytes, length, field->labelBuffer, field->length, &status);
}

// The label of a field at a fixed place, converted once into the field's length.
void prepareLabel(SummaryLabelField* field, ValueSpec* label, int32_t fieldType,
                  void* fieldFormat) {
  field->labelBuffer = zeroedRecord<unsigned char>(field->length > 0 ? field->length : 1);
  field->labelLength = static_cast<uint32_t>(field->length);
  field->labelFixedLength = 1;
  std::memset(field->labelBuffer, kLabelBlank, static_cast<size_t>(field->length));
  if (label == nullptr || label->valueKind == kValueNull) {
    // The default label: the field blank.
    field->labelIsConstant = 1;
    field->labelCached = 1;
    return;
  }
  const auto* constant = label->valueKind == kValueConstant
                             ? static_cast<const ConditionOperand*>(label->node)
                             : nullptr;
  if (constant == nullptr)
    vh_raise_not_built("not built: aggregation labels other than constants");
  field->labelType = static_cast<uint32_t>(fieldType);
  field->labelIsConstant = 1;
  field->labelCached = 1;
  if (constant->constantKind != kConstantString || fieldType != kCharacterType ||
      fieldFormat != nullptr) {
    convertLabel(field, constant, fieldType, fieldFormat);
    return;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(constant->valueWords[0]);
  const auto length = static_cast<int32_t>(constant->valueWords[1]);
  int32_t at = 0;
  for (int32_t r = 0; r < constant->repeatCount && at < field->length; ++r) {
    const int32_t n = std::min(length, field->length - at);
    std::memcpy(field->labelBuffer + at, bytes, static_cast<size_t>(n));
    at += n;
  }
}

}  // namespace

SummaryLabels* vhsmini_label_setup(SummaryControl* control, AggregationDimension* dimensions,
                                   int32_t kind, LabelValue* values, int32_t valueCount) {
  int32_t n = 0;
  for (AggregationDimension* d = dimensions; d != nullptr; d = d->nextDimension) ++n;
  if (n > 32) vhinterr("vhsmini", 11);
  auto* labels = zeroedRecord<SummaryLabels>();
  labels->labelMask = n == 32 ? 0xFFFFFFFFU : (1U << n) - 1;
  labels->labelValues = values;
  labels->labelValueCount = valueCount;
  SummaryLabelField** tail = &labels->labelFields;
  int32_t index = 0;
  for (AggregationDimension* d = dimensions; d != nullptr; d = d->nextDimension, ++index) {
    if (vh_dimension_needs_label(d, kind) != 1) continue;
    const FieldDefinition* f = d->field;
    const PositionPart* part =
        f != nullptr && f->kind == 2 ? f->layout.positionPart : nullptr;
    if (part == nullptr || part->subKind != kPositionalPart || part->positional.length <= 0)
      vh_raise_not_built("not built: labels of dimensions not at a fixed position and length");
    auto* field = zeroedRecord<SummaryLabelField>();
    field->labelBit = 1U << (n - 1 - index);
    field->position = part->positional.startPosition - 1;
    field->length = part->positional.length;
    field->labelValueNode = d->label;
    field->labelValueIndex = -1;
    prepareLabel(field, d->label, part->positional.dataType, part->positional.formatSettings);
    *tail = field;
    tail = &field->next;
  }
  control->labels = labels;
  return labels;
}

int32_t vh_summary_activate_labels(SummaryLabels* labels, uint32_t mask) {
  labels->activeLabels = nullptr;
  int32_t active = 0;
  SummaryLabelField** tail = &labels->activeLabels;
  for (SummaryLabelField* field = labels->labelFields; field != nullptr; field = field->next) {
    field->active = mask != 0xFFFFFFFFU && (mask & field->labelBit) == 0 ? 1 : 0;
    field->nextActive = nullptr;
    if (field->active == 0) continue;
    *tail = field;
    tail = &field->nextActive;
    ++active;
  }
  return active;
}

void vh_summary_write_labels(const SummaryLabels* labels, unsigned char* data, int32_t length) {
  for (const SummaryLabelField* f = labels->activeLabels; f != nullptr; f = f->nextActive) {
    if (f->position + f->length > length) continue;
    std::memcpy(data + f->position, f->labelBuffer, static_cast<size_t>(f->length));
  }
}

void vh_summary_new_to_accumulated(SummaryControl* control) {
  for (SummaryField* f = control->fields; f != nullptr; f = f->next) {
    std::swap(f->newValue, f->accumulated);
    f->accumulatedLength = f->newLength;
  }
}

void vh_summary_accumulated_to_new(SummaryControl* control) {
  for (SummaryField* f = control->fields; f != nullptr; f = f->next) {
    std::swap(f->newValue, f->accumulated);
    f->newLength = f->accumulatedLength;
  }
}
