// Writing records with some values replaced: a set names the values it will replace, then for
// each record writes a new record into an output area, copying everything else from the old one.
// UserRecordUpdateableFieldSet serves user records: delimited records grow or shrink with their
// values, their separators staying as they were; an enclosed field is enclosed again.
#pragma once

#include <cstdint>
#include <vector>

#include "common/FieldHandling/EnclosedFieldScanner.h"
#include "common/FieldHandling/DelimitedFieldValue.h"
#include "common/Generic/Utilities/Cloneable.h"

class UserRecordDescriptorImp;
class ValueFormatConverter;
class ValueId;

// One new value: its bytes, or the old value kept when present is false.
struct NewFieldValue {
  const unsigned char* bytes;
  uint32_t length;
  bool present;
};

// Where new records are written: at base + position, capacity - position bytes of room.
struct RecordOutputArea {
  unsigned char* base;
  uint64_t capacity;
  uint64_t position;
};

class UpdatableFieldSet : public virtual Cloneable {
 public:
  // The flag bits updateRecord answers.
  static constexpr uint32_t kRecordDidNotFit = 1;   // nothing committed, the position unmoved
  static constexpr uint32_t kLengthLimitPassed = 2;  // a 16-bit length or offset was passed
  static constexpr uint32_t kConversionProblem = 4;  // a converter reported a problem

  // One more value to replace; the arrays of updateRecord are indexed in the order of adding.
  virtual void addField(const ValueId& id) = 0;
  // Writes the record with the new values (converted by the converters that are not null, each
  // status left in statuses) into the output area; answers the flag bits.
  virtual uint32_t updateRecord(const unsigned char* record, uint32_t recordLength,
                                const ProcessedRecordInformation* information,
                                const NewFieldValue* values, ValueFormatConverter* const* converters,
                                uint32_t* statuses, RecordOutputArea& output) = 0;
};

class UserRecordUpdateableFieldSet : public UpdatableFieldSet {
 public:
  explicit UserRecordUpdateableFieldSet(UserRecordDescriptorImp* descriptor);
  // The same descriptor, values and order, with fresh scratch buffers.
  UserRecordUpdateableFieldSet(const UserRecordUpdateableFieldSet& other);
  UserRecordUpdateableFieldSet& operator=(const UserRecordUpdateableFieldSet&) = delete;

  Cloneable* clone() const override { return new UserRecordUpdateableFieldSet(*this); }
  // A positional value must have a fixed start, a delimited one is placed by its start field;
  // any other value, or an unknown id, is an internal error.
  void addField(const ValueId& id) override;
  uint32_t updateRecord(const unsigned char* record, uint32_t recordLength,
                        const ProcessedRecordInformation* information,
                        const NewFieldValue* values, ValueFormatConverter* const* converters,
                        uint32_t* statuses, RecordOutputArea& output) override;

 private:
  static constexpr uint32_t kFirstScratchLength = 32;

  // What one value of the sorted list needs while a record is written.
  struct Slot {
    ValueSlice old{};
    SeparatorDescription separators{};
    EnclosureAnalysis enclosure{};
    ValueExtractionInformation information{};
    std::vector<unsigned char> work = std::vector<unsigned char>(kFirstScratchLength);
  };

  UserRecordDescriptorImp* descriptor_;   // not owned
  std::vector<const Value*> values_;      // sorted by place in the record; the descriptor's
  std::vector<uint32_t> addOrder_;        // the index each sorted value was added at
  std::vector<Slot> slots_;               // one per value
  std::vector<unsigned char> conversion_ = std::vector<unsigned char>(kFirstScratchLength);
  std::vector<unsigned char> enclosing_ = std::vector<unsigned char>(kFirstScratchLength);
};
