// The sub-field walk of layout fields; see SubfieldSpecIterator.h.
#include "engine/fields/SubfieldSpecIterator.h"

#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/fields/FieldProperties.h"

SubfieldSpecIterator::SubfieldSpecIterator(FieldDefinition* field) {
  FieldDefinition* layout = field_layout_field(field);
  if (layout == nullptr) return;
  side_ = field_side(field);
  // A field that stands for a whole array (its repeats folded into its length, or an array of
  // its own) is walked as the array: its members. Any other field walks its sub-fields, an
  // array among them followed by its members; a field without sub-fields has nothing to walk.
  FieldDefinition* symbol = layout;
  if (field_has_folded_repeats(layout)) {
    symbol = field_copy_layout_field(layout);
    symbol->layout.nextLayoutField = layout->layout.nextLayoutField;
    field_reapply_repeats(symbol);
  } else if (field_repeat_count(layout) < 2) {
    FieldDefinition* next = layout->layout.nextLayoutField;
    if (next == nullptr || next->kind != layout->kind || field_level(next) <= field_level(layout))
      return;
  }
  tree_ = std::make_unique<RecordLayoutTree>(symbol, false, nullptr);
  walk_ = std::make_unique<PreOrderTreeIterator<RecordLayoutField>>();
  walk_->reset(tree_->getRoot());
  walk_->next();  // the walked field itself
}

SubfieldSpecIterator::~SubfieldSpecIterator() = default;

bool SubfieldSpecIterator::next() {
  current_ = nullptr;
  index_ = 0;
  if (walk_ == nullptr || !walk_->next()) return false;
  RecordLayoutField* node = nullptr;
  walk_->getCurrent(node, index_);
  current_ = node->getFieldDefinition();
  return true;
}

void SubfieldSpecIterator::get(FieldDefinition** field, int32_t* relativeLevel) const {
  *field = current_;
  *relativeLevel = current_ != nullptr ? index_ : 0;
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
