// Rewriting set-of-values records with some variable values replaced: the fixed part is copied
// unchanged, every variable value is copied from the old record or replaced, and a new offset
// table and length word are written. Only variable values can be replaced; ids of fixed values,
// and ids that are not values of the set, register nothing. The field set refers to its
// descriptor's layout, which must outlive it; it keeps no state between records.
#pragma once

#include <cstdint>
#include <vector>

#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/UpdatableFieldSet.h"

class SetOfValuesRecordUpdateFieldSet : public UpdatableFieldSet {
 public:
  // A conversion status from here on sets the conversion-problem flag.
  static constexpr uint32_t kFirstProblemStatus = 65280;

  explicit SetOfValuesRecordUpdateFieldSet(const SetOfValuesLayoutHelper* layout);

  Cloneable* clone() const override { return new SetOfValuesRecordUpdateFieldSet(*this); }
  // Registers id at the next position of the caller's arrays when it is a variable value.
  void addField(const ValueId& id) override;
  // The information is not used. New values are copied whole (not cut to their format's length);
  // an offset beyond 65534 is written as 0 (absent) for that value and every later one, with the
  // length-limit flag, as a build does.
  uint32_t updateRecord(const unsigned char* record, uint32_t recordLength,
                        const ProcessedRecordInformation* information,
                        const NewFieldValue* values, ValueFormatConverter* const* converters,
                        uint32_t* statuses, RecordOutputArea& output) override;

 protected:
  // Writes a new record at out (room bytes): prefix bytes of length word and offset table (the
  // word itself is left to the caller), the fixed part copied from the old record, then
  // gapLength bytes of gap, then the variable values, each offset counted from out. Answers the
  // flags and, without flag 1, the record's length in length.
  uint32_t writeRecord(const unsigned char* record, uint32_t recordLength, uint32_t prefix,
                       const unsigned char* gap, uint32_t gapLength, const NewFieldValue* values,
                       ValueFormatConverter* const* converters, uint32_t* statuses,
                       unsigned char* out, uint64_t room, uint64_t* length) const;
  const SetOfValuesLayoutHelper* layout() const { return layout_; }
  // True when a registration took a position.
  bool registerVariable(const ValueId& id, uint32_t position);

 private:
  struct Entry {
    uint32_t variableIndex;
    uint32_t position;
  };

  const SetOfValuesLayoutHelper* layout_;  // not owned
  std::vector<Entry> entries_;             // sorted by variable index, stable
};
