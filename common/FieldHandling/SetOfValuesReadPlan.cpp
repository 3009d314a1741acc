// The read plan of set-of-values layouts; see SetOfValuesReadPlan.h.
#include "common/FieldHandling/SetOfValuesReadPlan.h"

void SetOfValuesReadPlan::clear() {
  steps_.clear();
  fixed_.clear();
  variable_.clear();
  wholeFrom_ = 0;
  stepByStepOnly_ = false;
}

void SetOfValuesReadPlan::addFixed(uint32_t index, uint32_t offset, uint32_t length,
                                   uint32_t bitCount) {
  if (steps_.size() <= index) steps_.resize(index + 1);
  steps_[index] = Step{offset, bitCount != 0 ? 0 : offset + length, bitCount, false};
  fixed_.push_back(FixedSlice{index, offset, length});
  // An empty fixed value is always missing, a bit value's length depends on the record's.
  stepByStepOnly_ = stepByStepOnly_ || bitCount != 0 || length == 0;
}

void SetOfValuesReadPlan::addVariable(uint32_t index) {
  if (steps_.size() <= index) steps_.resize(index + 1);
  const auto i = static_cast<uint32_t>(variable_.size());
  steps_[index] = Step{2 + 2 * i, 0, 0, true};
  if (i != 0) steps_[variable_.back()].end = 2 + 2 * i;
  variable_.push_back(index);
}

void SetOfValuesReadPlan::finish(uint32_t fixedEnd) {
  wholeFrom_ = stepByStepOnly_ ? 0 : fixedEnd;
}

void SetOfValuesReadPlan::readStepByStep(const unsigned char* record, uint32_t length,
                                         ValueSlice* values, int* answers) const {
  auto* bytes = const_cast<unsigned char*>(record);
  const auto count = static_cast<uint32_t>(steps_.size());
  for (uint32_t k = 0; k < count; ++k) {
    const Step& step = steps_[k];
    ValueSlice& value = values[k];
    int answer = ValueDescriptor::kMissing;
    if (!step.variable) {
      // From the start to the end (a bit value: the record's end), cut by the record's end.
      const uint32_t from = step.start < length ? step.start : length;
      const uint32_t end = step.bitCount == 0 && step.end < length ? step.end : length;
      value = ValueSlice{bytes + from, 0};
      if (from < end) {
        value.length = end - from;
        answer = ValueDescriptor::kFound;
        if (step.bitCount != 0) {
          const uint32_t needed = (step.bitCount + 7) / 8;
          value.length = value.length < needed ? value.length * 8 : step.bitCount;
        }
      }
      answers[k] = answer;
      continue;
    }
    value = ValueSlice{bytes, 0};
    if (length >= step.start + 2) {
      const uint32_t s = entry(record, (step.start - 2) / 2);
      // An entry beyond the record's end is not one this kind wrote: the value is missing.
      if (s != 0 && s <= length) {
        if (step.end == 0) {
          value = ValueSlice{bytes + s, length - s};
          answer = ValueDescriptor::kFound;
        } else if (length < step.end + 2) {
          if (s < length) value = ValueSlice{bytes + s, length - s};
        } else {
          const uint32_t e = entry(record, (step.end - 2) / 2);
          const uint32_t end = e != 0 && e < length ? e : length;
          if (s < length) value = ValueSlice{bytes + s, end > s ? end - s : 0};
          answer = ValueDescriptor::kFound;
        }
      }
    }
    answers[k] = answer;
  }
}
