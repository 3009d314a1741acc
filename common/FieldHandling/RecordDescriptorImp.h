// The base every kind of record descriptor shares: the map from value ids to values (which owns
// both), the record value id, the aliases and the values the descriptor made itself; and the
// factories of the kinds. Ids are looked up by isEqual in the order they were added, so of two
// equal ids the first added answers.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "common/FieldHandling/RecordDescriptor.h"

class ValueIdToDescriptorMap : public virtual Cloneable {
 public:
  ValueIdToDescriptorMap() = default;
  // Deep copy: every key and every value cloned.
  ValueIdToDescriptorMap(const ValueIdToDescriptorMap& other);
  ValueIdToDescriptorMap& operator=(const ValueIdToDescriptorMap&) = delete;
  ~ValueIdToDescriptorMap() override;

  Cloneable* clone() const override { return new ValueIdToDescriptorMap(*this); }
  // Stores a clone of id with value (now the map's).
  void insertValue(const ValueId& id, ValueDescriptor* value);
  // The value of the first key equal to id, or null.
  ValueDescriptor* findValue(const ValueId& id) const;
  // The key equal to id, or null.
  const ValueId* findKey(const ValueId& id) const;
  const std::vector<std::pair<ValueId*, ValueDescriptor*>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<ValueId*, ValueDescriptor*>> entries_;  // owned, in insertion order
};

class RecordDescriptorImp : public ValueIdToDescriptorMap, public virtual RecordDescriptor {
 public:
  RecordDescriptorImp() = default;
  RecordDescriptorImp(const RecordDescriptorImp& other);
  RecordDescriptorImp& operator=(const RecordDescriptorImp&) = delete;
  ~RecordDescriptorImp() override;

  void addConstantValue(const ValueId& id, const ValueFormat* format, const unsigned char* bytes,
                        uint32_t length) override;
  bool addCompositeValue(const ValueId& id, const std::vector<const ValueId*>& ids,
                         const ValueFormat* format) override;
  void setRecordValueId(const ValueId& id) override;
  const ValueId* getRecordValueId() const override { return recordValueId_; }
  // The base keeps no order of its ids: empties the list and answers false.
  bool collectValueIds(std::vector<const ValueId*>& ids) const override;
  // Only user records add fields read from a record: an internal error here.
  void addFieldsFromRecord(const unsigned char* record, uint32_t length, bool trailingSeparator,
                           NumberedValueIdGenerator& generator,
                           std::vector<ValueId*>& ids) override;
  int extractRecordValue(const ValueSlice& record, ValueSlice& value, WorkBuffer& work,
                         const ProcessedRecordInformation* information, void* context) override;
  ValueDescriptor* getFieldValue(const ValueId& id) override;
  ValueDescriptor* createSpanningValue(const ValueDescriptor* first,
                                       const ValueDescriptor* second, int32_t firstOption,
                                       int32_t secondOption, const bool* flag) override;
  void addValueIdAlias(const ValueId& alias, const ValueId& target) override;
  // The id itself when the value map has it, the alias's target when it is an alias, else null.
  virtual const ValueId* findValueId(const ValueId& id) const;
  bool valuesOverlap(const ValueId& first, const ValueId& second) override;
  RecordIterator* newRecordIterator() override { return nullptr; }
  // findValueId, or id itself when that is null.
  virtual const ValueId& resolveValueId(const ValueId& id) const;

 protected:
  // Keeps a value the descriptor made itself (it deletes it).
  void addOwnedValue(ValueDescriptor* value) { ownedValues_.push_back(value); }
  const std::vector<ValueDescriptor*>& ownedValues() const { return ownedValues_; }
  // The value of the first key equal to id, with no alias resolved and nothing bound.
  ValueDescriptor* lookUp(const ValueId& id) const { return findValue(id); }

 private:
  ValueId* recordValueId_ = nullptr;                        // owned
  std::vector<std::pair<ValueId*, ValueId*>> aliases_;      // alias -> target, both owned
  std::vector<ValueDescriptor*> ownedValues_;               // owned, not in the value map
};

// Factories of the kinds; the caller owns the descriptor. The engine registers it with the
// invocation's object collector.
RecordDescriptor* newUserRecordDescriptor();
RecordDescriptor* newMixedRecordDescriptor();
RecordDescriptor* newJoinRecordDescriptor(RecordDescriptor* left, RecordDescriptor* right,
                                          bool fixedSides);
RecordDescriptor* newSetOfValuesRecordDescriptor();
RecordDescriptor* newExtendedSetOfValuesRecordDescriptor(RecordDescriptor* base);
