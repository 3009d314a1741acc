// The read plan of a set-of-values layout: where each value of the definition lies, prepared once
// when the layout is made, so that a reader takes every value of a record in one pass, without a
// call per value. It reads exactly as the values the layout hands out for each id
// (PositionalFieldValue, BitFieldValue, FDWFieldValue): the same slices, the same answers.
#pragma once

#include <cstdint>
#include <vector>

#include "common/FieldHandling/FieldValuePlaces.h"
#include "common/FieldHandling/ValueDescriptor.h"

class SetOfValuesReadPlan {
 public:
  // Empties the plan, to be prepared again.
  void clear();
  // The value of definition index lies at offset with length bytes; a bit value (bitCount bits)
  // runs from offset to the record's end, as a bit field without end.
  void addFixed(uint32_t index, uint32_t offset, uint32_t length, uint32_t bitCount);
  // The value of definition index is the next one of the offset table.
  void addVariable(uint32_t index);
  // Completes the plan: the fixed values end at fixedEnd.
  void finish(uint32_t fixedEnd);
  // The number of values read: values and answers of read hold that many.
  uint32_t valueCount() const { return static_cast<uint32_t>(steps_.size()); }

  // Every value of record, indexed by the definition's order: its slice and its answer
  // (ValueDescriptor::kFound or kMissing).
  void read(const unsigned char* record, uint32_t length, ValueSlice* values, int* answers) const {
    if (wholeFrom_ == 0 || length < wholeFrom_) {
      readStepByStep(record, length, values, answers);
      return;
    }
    // The record holds the whole fixed part, and so the whole offset table before it.
    auto* bytes = const_cast<unsigned char*>(record);
    for (const FixedSlice& f : fixed_) {
      values[f.index] = ValueSlice{bytes + f.start, f.length};
      answers[f.index] = ValueDescriptor::kFound;
    }
    const auto n = static_cast<uint32_t>(variable_.size());
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t k = variable_[i];
      const uint32_t s = entry(record, i);
      if (s == 0 || s > length) {
        values[k] = ValueSlice{bytes, 0};
        answers[k] = ValueDescriptor::kMissing;
        continue;
      }
      answers[k] = ValueDescriptor::kFound;
      if (i + 1 == n) {
        values[k] = ValueSlice{bytes + s, length - s};
        continue;
      }
      const uint32_t e = entry(record, i + 1);
      const uint32_t end = e != 0 && e < length ? e : length;
      values[k] = s < length ? ValueSlice{bytes + s, end > s ? end - s : 0} : ValueSlice{bytes, 0};
    }
  }

 private:
  // Where one value lies, for records cut short and layouts with bit or empty fixed values.
  struct Step {
    uint32_t start;     // a fixed value's offset; a variable value's offset-table entry
    uint32_t end;  // a fixed value's end (a bit value has none); the next entry, 0 for the last
    uint32_t bitCount;  // a bit value's, else 0
    bool variable;
  };
  // A fixed value of whole bytes.
  struct FixedSlice {
    uint32_t index;
    uint32_t start;
    uint32_t length;
  };

  // Offset-table entry i.
  static uint32_t entry(const unsigned char* record, uint32_t i) {
    return readTableWord(record + 2 + 2 * i);
  }
  void readStepByStep(const unsigned char* record, uint32_t length, ValueSlice* values,
                      int* answers) const;

  std::vector<Step> steps_;           // by definition index
  std::vector<FixedSlice> fixed_;     // in record order
  std::vector<uint32_t> variable_;    // definition indexes in table order
  // Records of at least this length are read in one pass; 0: always step by step (the layout
  // has bit values or empty fixed ones, whose answers depend on more than the record's length).
  uint32_t wholeFrom_ = 0;
  bool stepByStepOnly_ = false;
};
