// The sub-field walk of layout fields; see SubfieldSpecIterator.h.
#include "engine/fields/SubfieldSpecIterator.h"

#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/definitions/FieldRecords.h"

namespace {

constexpr int32_t kKindLayout = 2;
constexpr int32_t kKindSide = 5;  // a field of a join side

int32_t levelOf(const FieldDefinition* field) {
  return field->layout.positionPart != nullptr ? field->layout.positionPart->level : 1;
}

}  // namespace

SubfieldSpecIterator::SubfieldSpecIterator(FieldDefinition* field) {
  if (field == nullptr) return;
  if (field->kind == kKindSide) {
    side_ = field->side.sideNumber;
    field = field->side.parent;
  }
  if (field == nullptr || field->kind != kKindLayout) return;
  layoutField_ = field;
  baseLevel_ = levelOf(field);
}

bool SubfieldSpecIterator::next() {
  if (layoutField_ == nullptr) return false;
  FieldDefinition* candidate =
      started_ ? (current_ != nullptr ? current_->layout.nextLayoutField : nullptr)
               : layoutField_->layout.nextLayoutField;
  started_ = true;
  if (candidate == nullptr || candidate->kind != kKindLayout || levelOf(candidate) <= baseLevel_) {
    current_ = nullptr;
    return false;
  }
  current_ = candidate;
  return true;
}

void SubfieldSpecIterator::get(FieldDefinition** field, int32_t* relativeLevel) const {
  *field = current_;
  *relativeLevel = current_ != nullptr ? levelOf(current_) - baseLevel_ : 0;
}

SubfieldSpecIterator* subfield_spec_iterator_new(FieldDefinition* field) {
  auto* iterator = new SubfieldSpecIterator(field);
  if (ObjectCollector* collector = objectcollector_current()) collector->add(iterator);
  return iterator;
}

void subfield_spec_iterator_release(SubfieldSpecIterator* iterator) {
  if (iterator == nullptr) return;
  if (ObjectCollector* collector = objectcollector_current()) {
    collector->destroy(iterator);
  } else {
    delete iterator;
  }
}
