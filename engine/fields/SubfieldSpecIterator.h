// Walks, in pre-order, the sub-fields of a layout field, so that dynamic and mapped layouts can
// take every sub-field of a group. The members of a structured layout follow their group in the
// task's chain of layout fields (nextLayoutField) one level deeper or more, so the walk reads
// that chain from the field on while the levels stay above the field's own.
#pragma once

#include <cstdint>

struct FieldDefinition;

class SubfieldSpecIterator {
 public:
  // The walk over the field's sub-fields; a side field walks its parent's with its side number.
  // A field that is not behind a layout field gives an empty walk.
  explicit SubfieldSpecIterator(FieldDefinition* field);
  virtual ~SubfieldSpecIterator() = default;
  SubfieldSpecIterator(const SubfieldSpecIterator&) = delete;
  SubfieldSpecIterator& operator=(const SubfieldSpecIterator&) = delete;

  // Moves to the next sub-field; true when there is one.
  bool next();
  // The current sub-field and its level relative to the walked field (1 for direct members).
  void get(FieldDefinition** field, int32_t* relativeLevel) const;
  // The side number (0 unless the walked field is a side field).
  int32_t sideNumber() const { return side_; }

 private:
  FieldDefinition* layoutField_ = nullptr;  // the layout field behind the walked field
  FieldDefinition* current_ = nullptr;      // null before the first and after the last
  int32_t side_ = 0;
  int32_t baseLevel_ = 0;
  bool started_ = false;
};

// A new iterator positioned before the first sub-field, registered with the invocation's object
// collector (which deletes it); release destroys it through the collector.
SubfieldSpecIterator* subfield_spec_iterator_new(FieldDefinition* field);
void subfield_spec_iterator_release(SubfieldSpecIterator* iterator);
