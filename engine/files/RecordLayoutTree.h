// The fields of a record layout as a tree: a layout field's members are its children, in layout
// order, and a field repeated two or more times has one child per element. Each node answers
// the definition of the field it stands for, moved to where that element lies: element i of a
// positional array lies i element lengths further, of a bit array i bit counts further (carried
// into bytes), of a delimited array i element field counts further; an element's name carries
// its index from 1 in brackets ("A[2]"). The layout is the engine's list of layout definitions
// (entries linked by nextLayoutField, each with its level; an entry is a group when the next
// entry's level is greater). The whole tree is built when it is made; the tree owns its nodes,
// each node its children and the definition copies it made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/definitions/FieldRecords.h"

// How far an element of an array lies from its first element.
struct SubfieldDisplacement {
  int32_t kind = 0;               // 0 none, 1 field-number displacement, 2 byte-and-bit
  int32_t fieldDisplacement = 0;  // delimited fields
  int32_t byteDisplacement = 0;
  int32_t bitDisplacement = 0;    // below 8: whole bytes are carried into byteDisplacement

  // Moves the displacement on by a step of the field's kind (its element size), count times.
  void advance(const PositionPart* part, int32_t count);
};

// One node of the tree.
class RecordLayoutField {
 public:
  virtual ~RecordLayoutField() = default;
  // The definition of the field (or element) this node stands for.
  virtual const FieldDefinition* getFieldDefinition() = 0;
  // The first member or element, or null.
  virtual RecordLayoutField* getFirstChild() = 0;
  // The next member of the parent (the next element of an array), or null.
  virtual RecordLayoutField* getNextSibling() = 0;
};

// A field that is not repeated (or an element, see below): its children are the members of
// the layout group it is.
class RecordLayoutFieldImp : public RecordLayoutField {
 public:
  // symbol: the field's entry in the layout list; displacement: where the enclosing element
  // lies (null for none); expand: repeated fields under it are expanded into their elements.
  RecordLayoutFieldImp(const FieldDefinition* symbol, bool expand,
                       const SubfieldDisplacement* displacement);
  ~RecordLayoutFieldImp() override;
  RecordLayoutFieldImp(const RecordLayoutFieldImp&) = delete;
  RecordLayoutFieldImp& operator=(const RecordLayoutFieldImp&) = delete;

  const FieldDefinition* getFieldDefinition() override;
  RecordLayoutField* getFirstChild() override { return firstChild_; }
  RecordLayoutField* getNextSibling() override { return nextSibling_; }

  // Makes the first child (null when the field has none); the caller keeps it.
  virtual std::unique_ptr<RecordLayoutFieldImp> makeFirstChild();
  // Makes the next sibling (null when there is none); the caller keeps it.
  virtual std::unique_ptr<RecordLayoutFieldImp> makeNextSibling();
  // The field's definition before any displacement (an element's definition for an element).
  virtual const FieldDefinition* getBaseDefinition() { return symbol_; }

  // Makes the children, each with its own children first (depth first).
  void buildChildren();
  // The node for the entry: an element (index 0) or an array when it is repeated, else plain.
  static std::unique_ptr<RecordLayoutFieldImp> make(const FieldDefinition* symbol, bool expand,
                                                    const SubfieldDisplacement* displacement);

 protected:
  const FieldDefinition* symbol_;       // the layout entry
  bool expand_;
  bool hasDisplacement_;
  SubfieldDisplacement displacement_;

 private:
  // The definition moved by the displacement, made on first use.
  bool resolved_ = false;
  const FieldDefinition* definition_ = nullptr;
  FieldDefinition moved_{};
  PositionPart movedPart_{};
  RecordLayoutField* firstChild_ = nullptr;
  RecordLayoutField* nextSibling_ = nullptr;
  std::vector<std::unique_ptr<RecordLayoutFieldImp>> children_;  // owned, in order
};

// A field repeated two or more times, not expanded: its children are its elements.
class ArrayRecordLayoutFieldImp : public RecordLayoutFieldImp {
 public:
  using RecordLayoutFieldImp::RecordLayoutFieldImp;
  std::unique_ptr<RecordLayoutFieldImp> makeFirstChild() override;
};

// Element index (from 0) of a repeated field: one element's definition, named with its index.
class ArrayMemberRecordLayoutFieldImp : public RecordLayoutFieldImp {
 public:
  ArrayMemberRecordLayoutFieldImp(const FieldDefinition* symbol, bool expand,
                                  const SubfieldDisplacement* displacement, int32_t index);
  std::unique_ptr<RecordLayoutFieldImp> makeNextSibling() override;
  const FieldDefinition* getBaseDefinition() override;
  int32_t index() const { return index_; }

 private:
  friend class RecordLayoutFieldImp;
  int32_t index_;
  bool expanded_ = false;     // stands in the array's place (expanded), not under it
  // Where the array itself lies (the first element's displacement): the field after the array
  // is where the array's own siblings are.
  bool arrayHasDisplacement_ = false;
  SubfieldDisplacement arrayDisplacement_;
  std::string name_;          // the name with "[index + 1]"
  FieldDefinition element_{};  // the symbol reduced to one element
  PositionPart elementPart_{};
  bool made_ = false;
};

// Owns the root of a tree built at once.
class RecordLayoutTree {
 public:
  RecordLayoutTree(const FieldDefinition* symbol, bool expand,
                   const SubfieldDisplacement* displacement);
  RecordLayoutField* root() const { return root_.get(); }

 private:
  std::unique_ptr<RecordLayoutFieldImp> root_;
};

// Walks a tree.
template <typename Node>
class TreeIterator {
 public:
  virtual ~TreeIterator() = default;
  // Starts again at the root (null is an internal error).
  virtual void reset(Node* root) = 0;
  // Moves to the next node; false when none is left.
  virtual bool next() = 0;
  // The current node and its depth (0 for the root).
  virtual void current(Node** node, int32_t* depth) = 0;
};

// Parents before their children, children in order.
template <typename Node>
class PreOrderTreeIterator : public TreeIterator<Node> {
 public:
  void reset(Node* root) override;
  bool next() override;
  void current(Node** node, int32_t* depth) override {
    *node = current_;
    *depth = static_cast<int32_t>(stack_.size());
  }

 private:
  Node* root_ = nullptr;
  Node* current_ = nullptr;
  bool started_ = false;
  std::vector<Node*> stack_;  // ancestors of the current node
};

extern template class PreOrderTreeIterator<RecordLayoutField>;
