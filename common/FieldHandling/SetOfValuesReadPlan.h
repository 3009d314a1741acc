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
    // Each variable value lies from its entry s up to the next entry e (the last one up to the
    // record's end), whole in a record this kind wrote; anything else (an absent value, an empty
    // one, entries past the end or out of order) is read as the value reads it. Each entry is
    // read once: a value's next entry is the following value's own.
    const auto n = static_cast<uint32_t>(variable_.size());
    if (n == 0) return;
    const auto place = [bytes, length, values, answers](uint32_t k, uint32_t s, uint32_t e,
                                                        bool last) {
      if (isWholeTableValue(s, e, length)) {
        values[k] = ValueSlice{bytes + s, e - s};
        answers[k] = ValueDescriptor::kFound;
      } else {
        answers[k] = readUnusualVariable(bytes, length, s, e, last, values[k]);
      }
    };
    uint32_t s = entry(record, 0);
    for (uint32_t i = 0; i + 1 < n; ++i) {
      const uint32_t e = entry(record, i + 1);
      place(variable_[i], s, e, false);
      s = e;
    }
    place(variable_[n - 1], s, length, true);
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
  // A variable value of a record that holds the whole fixed part, from entry s to next (the next
  // entry, or the record's length for the last value) as readOffsetTableValue reads it: missing
  // for an entry of 0 or past the record, else found, cut to the record. Out of line: no record
  // this kind writes takes it but for absent values.
  [[gnu::noinline]] static int readUnusualVariable(unsigned char* bytes, uint32_t length,
                                                   uint32_t s, uint32_t next, bool last,
                                                   ValueSlice& value) {
    if (s == 0 || s > length) {
      value = ValueSlice{bytes, 0};
      return ValueDescriptor::kMissing;
    }
    if (last) {
      value = ValueSlice{bytes + s, length - s};
      return ValueDescriptor::kFound;
    }
    const uint32_t end = next != 0 && next < length ? next : length;
    value = s < length ? ValueSlice{bytes + s, end > s ? end - s : 0} : ValueSlice{bytes, 0};
    return ValueDescriptor::kFound;
  }

  std::vector<Step> steps_;           // by definition index
  std::vector<FixedSlice> fixed_;     // in record order
  std::vector<uint32_t> variable_;    // definition indexes in table order
  // Records of at least this length are read in one pass; 0: always step by step (the layout
  // has bit values or empty fixed ones, whose answers depend on more than the record's length).
  uint32_t wholeFrom_ = 0;
  bool stepByStepOnly_ = false;
};
