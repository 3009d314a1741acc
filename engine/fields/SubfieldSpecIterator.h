// Walks, in pre-order, the sub-fields of a layout field as the layout-field tree describes them
// (RecordLayoutTree), so that dynamic and mapped layouts can take every sub-field of a group.
// An array is followed by its members, each named with its subscript ("A[2]") and placed at its
// own occurrence, one level deeper; a field that stands for a whole array walks its members.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/files/RecordLayoutTree.h"

struct FieldDefinition;

class SubfieldSpecIterator {
 public:
  // The walk over the field's sub-fields; a side field walks its parent's with its side number.
  // A field that is not behind a layout field gives an empty walk.
  explicit SubfieldSpecIterator(FieldDefinition* field);
  virtual ~SubfieldSpecIterator();
  SubfieldSpecIterator(const SubfieldSpecIterator&) = delete;
  SubfieldSpecIterator& operator=(const SubfieldSpecIterator&) = delete;

  // Moves to the next sub-field; true when there is one.
  bool next();
  // The current sub-field and its depth below the walked field (1 for direct members).
  void get(FieldDefinition** field, int32_t* relativeLevel) const;
  // The side number (0 unless the walked field is a side field).
  int32_t sideNumber() const { return side_; }

 private:
  int32_t side_ = 0;
  int32_t index_ = 0;                         // depth of the current sub-field
  FieldDefinition* current_ = nullptr;        // null before the first and after the last
  std::unique_ptr<RecordLayoutTree> tree_;
  std::unique_ptr<PreOrderTreeIterator<RecordLayoutField>> walk_;
};

// A new iterator positioned before the first sub-field, registered with the invocation's object
// collector (which deletes it); release destroys it through the collector.
SubfieldSpecIterator* subfield_spec_iterator_new(FieldDefinition* field);
void subfield_spec_iterator_release(SubfieldSpecIterator* iterator);
