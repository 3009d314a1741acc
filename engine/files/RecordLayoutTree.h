// The sub-fields of a layout field as a tree in which arrays are expanded into their members.
// A member of an array is a copy of the array's element reduced to one occurrence, named with
// its subscript ("A[2]") and moved to its place; the members of a repeated group carry their
// own copies of the group's fields. The whole tree is built at once and walked with
// PreOrderTreeIterator.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/PreOrderTreeIterator.h"

struct FieldDefinition;

// How far a node lies from the field its symbol defines.
struct SubfieldDisplacement {
  int32_t kind = 0;            // 0 none, 1 field numbers, 2 bytes and bits
  int32_t fieldDisplacement = 0;
  int32_t byteDisplacement = 0;
  int32_t bitDisplacement = 0;  // kept below 8 by carrying into bytes

  // The displacement moved by a number of field numbers, bytes or bits.
  SubfieldDisplacement byFields(int32_t count) const;
  SubfieldDisplacement byBytes(int32_t count) const;
  SubfieldDisplacement byBits(int32_t count) const;
};

// One node of a layout-field tree.
class RecordLayoutField {
 public:
  virtual ~RecordLayoutField() = default;
  // The node's definition: its symbol's field, reduced and moved as the node requires.
  virtual FieldDefinition* getFieldDefinition() = 0;
  virtual RecordLayoutField* getFirstChild() = 0;
  virtual RecordLayoutField* getNextSibling() = 0;
};

class RecordLayoutFieldImp : public RecordLayoutField {
 public:
  // A node for the layout field (a symbol of the layout's chain), with the displacement and the
  // expand flag its descendants take.
  RecordLayoutFieldImp(FieldDefinition* symbol, const SubfieldDisplacement& displacement,
                       bool expand);
  ~RecordLayoutFieldImp() override;
  RecordLayoutFieldImp(const RecordLayoutFieldImp&) = delete;
  RecordLayoutFieldImp& operator=(const RecordLayoutFieldImp&) = delete;

  FieldDefinition* getFieldDefinition() override;
  RecordLayoutField* getFirstChild() override { return firstChild_; }
  RecordLayoutField* getNextSibling() override { return nextSibling_; }

  // Builds the node's children and, from each child, its next siblings (depth first).
  void makeChildren();

  // A node for a symbol: a member when the symbol is an array and the flag expands arrays, an
  // array node otherwise, a plain node for a field that does not repeat.
  static RecordLayoutFieldImp* makeNode(FieldDefinition* symbol,
                                        const SubfieldDisplacement& displacement, bool expand);

 protected:
  virtual RecordLayoutFieldImp* makeFirstChild();
  virtual RecordLayoutFieldImp* makeNextSibling();
  // The definition before the displacement is applied.
  virtual FieldDefinition* getBaseDefinition();

  FieldDefinition* symbol_;             // the layout field the node stands for (not owned)
  SubfieldDisplacement displacement_;
  bool expand_;
  FieldDefinition* definition_ = nullptr;  // cached; from the invocation's permanent area
  RecordLayoutField* firstChild_ = nullptr;
  RecordLayoutField* nextSibling_ = nullptr;
  RecordLayoutFieldImp* ownedChildren_ = nullptr;  // the first child; it owns its siblings
  RecordLayoutFieldImp* ownedSibling_ = nullptr;
};

// A field with a repeat count of 2 or more: its children are its members.
class ArrayRecordLayoutFieldImp : public RecordLayoutFieldImp {
 public:
  using RecordLayoutFieldImp::RecordLayoutFieldImp;

 protected:
  RecordLayoutFieldImp* makeFirstChild() override;
};

// One member of an array field.
class ArrayMemberRecordLayoutFieldImp : public RecordLayoutFieldImp {
 public:
  ArrayMemberRecordLayoutFieldImp(FieldDefinition* symbol,
                                  const SubfieldDisplacement& displacement, bool expand,
                                  int32_t index);
  // A member standing in the array's place (arrays expanded): after the last member comes the
  // field after the array, where the array itself lies.
  ArrayMemberRecordLayoutFieldImp* inArraysPlace(const SubfieldDisplacement& array);

 protected:
  RecordLayoutFieldImp* makeNextSibling() override;
  FieldDefinition* getBaseDefinition() override;

 private:
  int32_t index_;  // from 0
  bool inArraysPlace_ = false;
  SubfieldDisplacement arrayDisplacement_;
};

// Owns the root of a layout-field tree.
class RecordLayoutTree {
 public:
  // The tree of the layout field: a displacement of null or kind 0 leaves the fields where
  // their layout puts them; the expand flag makes an array field its first member.
  RecordLayoutTree(FieldDefinition* symbol, bool expand, const SubfieldDisplacement* displacement);
  ~RecordLayoutTree();
  RecordLayoutTree(const RecordLayoutTree&) = delete;
  RecordLayoutTree& operator=(const RecordLayoutTree&) = delete;

  RecordLayoutField* getRoot() const { return root_; }

 private:
  RecordLayoutFieldImp* root_;
};
