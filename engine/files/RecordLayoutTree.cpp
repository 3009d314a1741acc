// The fields of a record layout as a tree; see RecordLayoutTree.h.
#include "engine/files/RecordLayoutTree.h"

#include "common/Generic/Utilities/InternalError.h"

namespace {

const char kSource[] = "RecordLayoutTree";

constexpr int32_t kBitField = 0;
constexpr int32_t kPositionalField = 1;

int32_t levelOf(const FieldDefinition* field) {
  const PositionPart* part = field->layout.positionPart;
  return part != nullptr ? part->level : 1;
}

int32_t repeatOf(const FieldDefinition* field) {
  const PositionPart* part = field->layout.positionPart;
  if (part == nullptr) return 0;
  switch (part->subKind) {
    case kBitField: return part->bit.occurrenceCount;
    case kPositionalField: return part->positional.occurrenceCount;
    default: return part->delimited.occurrenceCount;
  }
}

void setRepeat(PositionPart* part, int32_t count) {
  switch (part->subKind) {
    case kBitField: part->bit.occurrenceCount = count; break;
    case kPositionalField: part->positional.occurrenceCount = count; break;
    default: part->delimited.occurrenceCount = count; break;
  }
}

// The entry after the field and its members.
const FieldDefinition* afterMembers(const FieldDefinition* field) {
  const int32_t level = levelOf(field);
  const FieldDefinition* next = field->layout.nextLayoutField;
  while (next != nullptr && levelOf(next) > level) next = next->layout.nextLayoutField;
  return next;
}

}  // namespace

void SubfieldDisplacement::advance(const PositionPart* part, int32_t count) {
  if (part == nullptr) reportInternalError(kSource, __LINE__);
  switch (part->subKind) {
    case kBitField: {
      kind = 2;
      const int64_t bits = static_cast<int64_t>(bitDisplacement) +
                           static_cast<int64_t>(part->bit.bitCount) * count;
      byteDisplacement += static_cast<int32_t>(bits / 8);
      bitDisplacement = static_cast<int32_t>(bits % 8);
      break;
    }
    case kPositionalField:
      kind = 2;
      byteDisplacement += part->positional.length * count;
      break;
    default:
      kind = 1;
      fieldDisplacement += (part->delimited.fieldCount > 0 ? part->delimited.fieldCount : 1) * count;
      break;
  }
}

RecordLayoutFieldImp::RecordLayoutFieldImp(const FieldDefinition* symbol, bool expand,
                                           const SubfieldDisplacement* displacement)
    : symbol_(symbol), expand_(expand), hasDisplacement_(displacement != nullptr) {
  if (symbol == nullptr) reportInternalError(kSource, __LINE__);
  if (displacement != nullptr) displacement_ = *displacement;
}

RecordLayoutFieldImp::~RecordLayoutFieldImp() = default;

std::unique_ptr<RecordLayoutFieldImp> RecordLayoutFieldImp::make(
    const FieldDefinition* symbol, bool expand, const SubfieldDisplacement* displacement) {
  if (repeatOf(symbol) < 2) {
    return std::make_unique<RecordLayoutFieldImp>(symbol, expand, displacement);
  }
  if (expand) {
    auto member =
        std::make_unique<ArrayMemberRecordLayoutFieldImp>(symbol, expand, displacement, 0);
    member->expanded_ = true;
    return member;
  }
  return std::make_unique<ArrayRecordLayoutFieldImp>(symbol, expand, displacement);
}

const FieldDefinition* RecordLayoutFieldImp::getFieldDefinition() {
  if (resolved_) return definition_;
  resolved_ = true;
  const FieldDefinition* base = getBaseDefinition();
  const PositionPart* part = base->layout.positionPart;
  if (!hasDisplacement_ || displacement_.kind == 0 || part == nullptr) {
    definition_ = base;
    return definition_;
  }
  moved_ = *base;
  movedPart_ = *part;
  moved_.layout.positionPart = &movedPart_;
  switch (movedPart_.subKind) {
    case kBitField: {
      // Bit places count from 1 within their byte.
      const int32_t bit = movedPart_.bit.bitLocation - 1 + displacement_.bitDisplacement;
      movedPart_.bit.bytePosition += displacement_.byteDisplacement + bit / 8;
      movedPart_.bit.bitLocation = bit % 8 + 1;
      break;
    }
    case kPositionalField:
      movedPart_.positional.startPosition += displacement_.byteDisplacement;
      break;
    default:
      movedPart_.delimited.startField += displacement_.fieldDisplacement;
      if (movedPart_.delimited.endField > 0) {
        movedPart_.delimited.endField += displacement_.fieldDisplacement;
      }
      break;
  }
  definition_ = &moved_;
  return definition_;
}

std::unique_ptr<RecordLayoutFieldImp> RecordLayoutFieldImp::makeFirstChild() {
  const FieldDefinition* next = symbol_->layout.nextLayoutField;
  if (next == nullptr || levelOf(next) <= levelOf(symbol_)) return nullptr;
  return make(next, expand_, hasDisplacement_ ? &displacement_ : nullptr);
}

std::unique_ptr<RecordLayoutFieldImp> RecordLayoutFieldImp::makeNextSibling() {
  const FieldDefinition* next = afterMembers(symbol_);
  if (next == nullptr || levelOf(next) != levelOf(symbol_)) return nullptr;
  return make(next, expand_, hasDisplacement_ ? &displacement_ : nullptr);
}

void RecordLayoutFieldImp::buildChildren() {
  std::unique_ptr<RecordLayoutFieldImp> child = makeFirstChild();
  RecordLayoutFieldImp* previous = nullptr;
  while (child != nullptr) {
    child->buildChildren();
    RecordLayoutFieldImp* made = child.get();
    if (previous == nullptr) {
      firstChild_ = made;
    } else {
      previous->nextSibling_ = made;
    }
    children_.push_back(std::move(child));
    child = made->makeNextSibling();
    previous = made;
  }
}

std::unique_ptr<RecordLayoutFieldImp> ArrayRecordLayoutFieldImp::makeFirstChild() {
  return std::make_unique<ArrayMemberRecordLayoutFieldImp>(
      symbol_, expand_, hasDisplacement_ ? &displacement_ : nullptr, 0);
}

ArrayMemberRecordLayoutFieldImp::ArrayMemberRecordLayoutFieldImp(
    const FieldDefinition* symbol, bool expand, const SubfieldDisplacement* displacement,
    int32_t index)
    : RecordLayoutFieldImp(symbol, expand, displacement), index_(index) {
  hasDisplacement_ = true;
  if (index == 0 && displacement != nullptr) {
    arrayHasDisplacement_ = true;
    arrayDisplacement_ = *displacement;
  }
}

std::unique_ptr<RecordLayoutFieldImp> ArrayMemberRecordLayoutFieldImp::makeNextSibling() {
  if (index_ + 1 >= repeatOf(symbol_)) {
    // After the last element of an expanded array, the layout goes on with the field after the
    // array (an element of an array that is not expanded has no further sibling).
    if (!expanded_) return nullptr;
    const FieldDefinition* next = afterMembers(symbol_);
    if (next == nullptr || levelOf(next) != levelOf(symbol_)) return nullptr;
    return make(next, expand_, arrayHasDisplacement_ ? &arrayDisplacement_ : nullptr);
  }
  SubfieldDisplacement next = displacement_;
  next.advance(symbol_->layout.positionPart, 1);
  auto member =
      std::make_unique<ArrayMemberRecordLayoutFieldImp>(symbol_, expand_, &next, index_ + 1);
  member->expanded_ = expanded_;
  member->arrayHasDisplacement_ = arrayHasDisplacement_;
  member->arrayDisplacement_ = arrayDisplacement_;
  return member;
}

const FieldDefinition* ArrayMemberRecordLayoutFieldImp::getBaseDefinition() {
  if (made_) return &element_;
  made_ = true;
  element_ = *symbol_;
  elementPart_ = *symbol_->layout.positionPart;
  setRepeat(&elementPart_, 1);
  element_.layout.positionPart = &elementPart_;
  name_.assign(symbol_->name.data != nullptr ? symbol_->name.data : "",
               static_cast<size_t>(symbol_->name.length));
  name_ += "[" + std::to_string(index_ + 1) + "]";
  element_.name.data = name_.data();
  element_.name.length = static_cast<int32_t>(name_.size());
  return &element_;
}

RecordLayoutTree::RecordLayoutTree(const FieldDefinition* symbol, bool expand,
                                   const SubfieldDisplacement* displacement)
    : root_(RecordLayoutFieldImp::make(symbol, expand, displacement)) {
  root_->buildChildren();
}

template <typename Node>
void PreOrderTreeIterator<Node>::reset(Node* root) {
  if (root == nullptr) reportInternalError(kSource, __LINE__);
  root_ = root;
  current_ = nullptr;
  started_ = false;
  stack_.clear();
}

template <typename Node>
bool PreOrderTreeIterator<Node>::next() {
  if (root_ == nullptr) return false;
  if (!started_) {
    started_ = true;
    current_ = root_;
    return true;
  }
  if (current_ == nullptr) return false;
  if (Node* child = current_->getFirstChild()) {
    stack_.push_back(current_);
    current_ = child;
    return true;
  }
  // The root's siblings are not part of the walk.
  while (!stack_.empty()) {
    if (Node* sibling = current_->getNextSibling()) {
      current_ = sibling;
      return true;
    }
    current_ = stack_.back();
    stack_.pop_back();
  }
  current_ = nullptr;
  return false;
}

template class PreOrderTreeIterator<RecordLayoutField>;
