// The layout-field tree; see RecordLayoutTree.h.
#include "engine/files/RecordLayoutTree.h"

#include <cstring>
#include <string>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/SiblingChain.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/fields/FieldProperties.h"

namespace {

// Builds a tree of nodes over the flat, level-numbered chain of a layout's fields. The tree makes
// its root and then has makeChildren create the nodes below it, each made from a symbol and a
// displacement. A repeating field becomes an array node with its members as children, or, when
// expanding, its members stand directly among the array's siblings. Field definitions are made
// only when asked for; a node with a displacement answers with a shifted copy, so the layout's own
// fields keep their positions.
constexpr int32_t kKindLayout = 2;
constexpr int32_t kBitPart = 0;
constexpr int32_t kPositionalPart = 1;
constexpr int32_t kDelimitedPart = 2;

int32_t treeLevelOf(const FieldDefinition* field) {
  return field->layout.positionPart != nullptr ? field->layout.positionPart->level : 1;
}

// A field of another kind, or one without a position part, ends the chain for the walks below,
// just as null does.
bool isLayoutField(const FieldDefinition* field) {
  return field != nullptr && field->kind == kKindLayout && field->layout.positionPart != nullptr;
}

// The first sub-field symbol of a field: the next field of the layout's chain when it lies
// deeper.
FieldDefinition* firstSubfieldOf(const FieldDefinition* field) {
  FieldDefinition* next = field->layout.nextLayoutField;
  return isLayoutField(next) && treeLevelOf(next) > treeLevelOf(field) ? next : nullptr;
}

// The next symbol at the field's level under the same group: the chain is read past the
// field's own members; a shallower field ends the group.
FieldDefinition* nextSubfieldOf(const FieldDefinition* field) {
  const int32_t level = treeLevelOf(field);
  // With levels 2, 3, 3, 2 the walk from the first field passes both level-3 fields and finds the
  // last one; from the second level-3 field it meets level 2 and gives null.
  for (FieldDefinition* next = field->layout.nextLayoutField; isLayoutField(next);
       next = next->layout.nextLayoutField) {
    if (treeLevelOf(next) == level) return next;
    if (treeLevelOf(next) < level) return nullptr;
  }
  return nullptr;
}

// The distance between two members of an array, as a displacement step of its unit.
SubfieldDisplacement stepOf(const SubfieldDisplacement& from, const PositionPart* part) {
  switch (part->subKind) {
    case kDelimitedPart: return from.byFields(part->delimited.fieldCount);
    case kPositionalPart:
      // The slack between occurrences counts as part of the step: length 4 with slack 2 puts the
      // members 6 bytes apart.
      return from.byBytes(part->positional.length + part->positional.occurrenceSlack);
    case kBitPart: return from.byBits(part->bit.bitCount);
    default: reportInternalError("RecordLayoutTree", 1);
  }
}

}  // namespace

// The three steps work on a copy and leave the original displacement alone. Kind 1 marks a shift
// counted in fields, kind 2 one in bytes and bits; getFieldDefinition reads only the part that the
// kind names.
SubfieldDisplacement SubfieldDisplacement::byFields(int32_t count) const {
  SubfieldDisplacement moved = *this;
  moved.kind = 1;
  moved.fieldDisplacement += count;
  return moved;
}

SubfieldDisplacement SubfieldDisplacement::byBytes(int32_t count) const {
  SubfieldDisplacement moved = *this;
  moved.kind = 2;
  moved.byteDisplacement += count;
  return moved;
}

SubfieldDisplacement SubfieldDisplacement::byBits(int32_t count) const {
  SubfieldDisplacement moved = *this;
  moved.kind = 2;
  // Whole bytes are carried over: 6 bits moved by 5 make 11, which adds 1 byte and leaves 3 bits.
  const int32_t bits = moved.bitDisplacement + count;
  moved.byteDisplacement += bits / 8;
  moved.bitDisplacement = bits % 8;
  return moved;
}

RecordLayoutFieldImp::RecordLayoutFieldImp(FieldDefinition* symbol,
                                           const SubfieldDisplacement& displacement, bool expand)
    : symbol_(symbol), displacement_(displacement), expand_(expand) {
  if (!isLayoutField(symbol)) reportInternalError("RecordLayoutTree", 2);
}

RecordLayoutFieldImp::~RecordLayoutFieldImp() {
  // Siblings are owned along the chain: a long row of members is deleted one after another.
  RecordLayoutFieldImp* sibling = ownedSibling_;
  // The link is cleared here and the chain deleted in a loop, so the depth of recursion follows
  // the nesting of groups and not the number of siblings.
  ownedSibling_ = nullptr;
  deleteSiblingChain(sibling, &RecordLayoutFieldImp::ownedSibling_);
  delete ownedChildren_;
}

// Chooses the node class: fewer than two occurrences give a plain node, otherwise expand decides
// between the first member in the array's place and a node for the array itself. The member is
// given the array's displacement to keep, since the field behind the array needs it.
RecordLayoutFieldImp* RecordLayoutFieldImp::makeNode(FieldDefinition* symbol,
                                                     const SubfieldDisplacement& displacement,
                                                     bool expand) {
  if (field_repeat_count(symbol) < 2) return new RecordLayoutFieldImp(symbol, displacement, expand);
  if (expand)
    return (new ArrayMemberRecordLayoutFieldImp(symbol, displacement, expand, 0))
        ->inArraysPlace(displacement);
  return new ArrayRecordLayoutFieldImp(symbol, displacement, expand);
}

void RecordLayoutFieldImp::makeChildren() {
  RecordLayoutFieldImp* child = makeFirstChild();
  ownedChildren_ = child;
  firstChild_ = child;
  while (child != nullptr) {
    // Each child gets its whole subtree before its sibling is made. The sibling comes from the
    // child itself, because an array member continues with the next member and a plain field with
    // the next symbol.
    child->makeChildren();
    RecordLayoutFieldImp* sibling = child->makeNextSibling();
    child->ownedSibling_ = sibling;
    child->nextSibling_ = sibling;
    child = sibling;
  }
}

RecordLayoutFieldImp* RecordLayoutFieldImp::makeFirstChild() {
  FieldDefinition* first = firstSubfieldOf(symbol_);
  // Children inherit the displacement, so a shift of one array member reaches all fields nested in
  // it.
  return first != nullptr ? makeNode(first, displacement_, expand_) : nullptr;
}

RecordLayoutFieldImp* RecordLayoutFieldImp::makeNextSibling() {
  FieldDefinition* next = nextSubfieldOf(symbol_);
  return next != nullptr ? makeNode(next, displacement_, expand_) : nullptr;
}

FieldDefinition* RecordLayoutFieldImp::getBaseDefinition() { return symbol_; }

// The first answer is kept and returned again. A node that is not moved answers with its base
// definition, which for a plain node is the layout's own field and not a copy.
FieldDefinition* RecordLayoutFieldImp::getFieldDefinition() {
  if (definition_ != nullptr) return definition_;
  FieldDefinition* base = getBaseDefinition();
  const SubfieldDisplacement& d = displacement_;
  const bool moved = d.kind == 1 ? d.fieldDisplacement != 0
                                 : d.kind == 2 && (d.byteDisplacement != 0 || d.bitDisplacement != 0);
  if (!moved) {
    definition_ = base;
    return definition_;
  }
  // An array member's base is already a private copy and can be shifted directly; the layout's own
  // symbol must be copied first.
  FieldDefinition* copy = base == symbol_ ? field_copy_layout_field(base) : base;
  // The shifted copy is taken out of the chain, whose following fields are still at their
  // unshifted positions.
  copy->layout.nextLayoutField = nullptr;
  switch (copy->layout.positionPart->subKind) {
    case kDelimitedPart: field_shift_delimited(copy, d.fieldDisplacement); break;
    case kPositionalPart: field_shift_positional(copy, d.byteDisplacement); break;
    // Bit fields shift by a single bit count: 1 byte and 3 bits make 11.
    case kBitPart: field_shift_bit(copy, d.byteDisplacement * 8 + d.bitDisplacement); break;
    default: reportInternalError("RecordLayoutTree", 3);
  }
  definition_ = copy;
  return definition_;
}

RecordLayoutFieldImp* ArrayRecordLayoutFieldImp::makeFirstChild() {
  // An array node makes only member 0; the others follow as that member's siblings.
  return new ArrayMemberRecordLayoutFieldImp(symbol_, displacement_, expand_, 0);
}

ArrayMemberRecordLayoutFieldImp::ArrayMemberRecordLayoutFieldImp(
    FieldDefinition* symbol, const SubfieldDisplacement& displacement, bool expand,
    int32_t index)
    : RecordLayoutFieldImp(symbol, displacement, expand), index_(index) {}

ArrayMemberRecordLayoutFieldImp* ArrayMemberRecordLayoutFieldImp::inArraysPlace(
    const SubfieldDisplacement& array) {
  inArraysPlace_ = true;
  arrayDisplacement_ = array;
  return this;
}

RecordLayoutFieldImp* ArrayMemberRecordLayoutFieldImp::makeNextSibling() {
  // After the last member, an array with its own node is finished, while one expanded in place
  // goes on with the field behind it. That field gets the array's displacement, not the last
  // member's: with three 4-byte members at shifts 0, 4 and 8 in an unshifted array, the next field
  // has shift 0.
  if (index_ + 1 >= field_repeat_count(symbol_)) {
    if (!inArraysPlace_) return nullptr;
    FieldDefinition* next = nextSubfieldOf(symbol_);
    return next != nullptr ? makeNode(next, arrayDisplacement_, expand_) : nullptr;
  }
  auto* member = new ArrayMemberRecordLayoutFieldImp(
      symbol_, stepOf(displacement_, symbol_->layout.positionPart), expand_, index_ + 1);
  return inArraysPlace_ ? member->inArraysPlace(arrayDisplacement_) : member;
}

FieldDefinition* ArrayMemberRecordLayoutFieldImp::getBaseDefinition() {
  // One occurrence of the element, named with its subscript.
  FieldDefinition* copy = field_copy_layout_field(symbol_);
  PositionPart* part = copy->layout.positionPart;
  switch (part->subKind) {
    case kDelimitedPart:
      // The copy stands for a single occurrence, so its count and dimension are cleared; otherwise
      // it would still describe the whole array.
      part->delimited.occurrenceCount = 0;
      part->delimited.dimension = nullptr;
      if (part->delimited.endField != 0 && part->delimited.fieldCount > 0) {
        // The end is set to cover one occurrence: start 3 with 2 fields ends at 4. An end field of
        // 0 is left at 0.
        part->delimited.endField = part->delimited.startField + part->delimited.fieldCount - 1;
      }
      break;
    case kPositionalPart:
      part->positional.occurrenceCount = 0;
      part->positional.dimension = nullptr;
      break;
    default: part->bit.occurrenceCount = 0; break;
  }
  copy->layout.foldedRepeats = 0;
  // Subscripts count from 1 while index_ counts from 0, so the first member of X is X[1].
  const std::string name = std::string(symbol_->name.data, static_cast<size_t>(symbol_->name.length)) +
                           "[" + std::to_string(index_ + 1) + "]";
  // The extra byte holds the terminator, which the stored length leaves out: X[1] takes 5 bytes
  // and has length 4.
  auto* text = static_cast<char*>(vhgtmps(static_cast<int64_t>(name.size()) + 1));
  std::memcpy(text, name.c_str(), name.size() + 1);
  copy->name.data = text;
  copy->name.length = static_cast<int32_t>(name.size());
  return copy;
}

RecordLayoutTree::RecordLayoutTree(FieldDefinition* symbol, bool expand,
                                   const SubfieldDisplacement* displacement) {
  RecordLayoutFieldImp* root = RecordLayoutFieldImp::makeNode(
      symbol, displacement != nullptr ? *displacement : SubfieldDisplacement(), expand);
  // Done after construction, because virtual calls from the base constructor would not reach the
  // array classes' own versions.
  root->makeChildren();
  root_ = root;
}

// Deleting the root frees all nodes through their child and sibling links; the definitions they
// handed out are not deleted by the nodes.
RecordLayoutTree::~RecordLayoutTree() { delete root_; }
