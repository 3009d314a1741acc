// The read plan of set-of-values layouts; see SetOfValuesReadPlan.h.
#include "common/FieldHandling/SetOfValuesReadPlan.h"

// Records where each value of a layout lies, and reads a record value by value when the one-pass
// read does not apply. The plan is filled between clear and finish: addFixed and addVariable store
// a step under its definition index, and finish sets the record length from which one pass is
// enough.
void SetOfValuesReadPlan::clear() {
  steps_.clear();
  fixed_.clear();
  variable_.clear();
  wholeFrom_ = 0;
  stepByStepOnly_ = false;
}

void SetOfValuesReadPlan::addFixed(uint32_t index, uint32_t offset, uint32_t length,
                                   uint32_t bitCount) {
  // Fixed and variable values may alternate in the definition, so indexes can arrive with gaps
  // that a later call fills.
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
  // A variable value ends where the next one starts. With two values the entries lie at 2 and 4:
  // the first step gets end 4, the last keeps 0, which is read as no next entry.
  if (i != 0) steps_[variable_.back()].end = 2 + 2 * i;
  variable_.push_back(index);
}

void SetOfValuesReadPlan::finish(uint32_t fixedEnd) {
  wholeFrom_ = stepByStepOnly_ ? 0 : fixedEnd;
}

void SetOfValuesReadPlan::readStepByStep(const unsigned char* record, uint32_t length,
                                         ValueSlice* values, int* answers) const {
  const auto count = static_cast<uint32_t>(steps_.size());
  for (uint32_t k = 0; k < count; ++k) {
    const Step& step = steps_[k];
    if (step.variable) {
      answers[k] = readOffsetTableValue(record, length, static_cast<int32_t>(step.start),
                                        step.end == 0 ? -1 : static_cast<int32_t>(step.end),
                                        values[k]);
      continue;
    }
    // A bit value runs to the record's end, as a bit field without end.
    answers[k] = readFixedPlaceValue(record, length, step.start, step.bitCount == 0, step.end,
                                     values[k]);
    if (answers[k] == ValueDescriptor::kFound && step.bitCount != 0) {
      values[k].length = bitValueLength(values[k].length, 0, step.bitCount);
    }
  }
}
