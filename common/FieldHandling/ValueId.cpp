// Value identifiers; see ValueId.h.
#include "common/FieldHandling/ValueId.h"

// Copies identifiers through their virtual clone and compares numbered ones by class, then number,
// a failed cast meaning unequal rather than an error.
ValueId* cloneValueId(const ValueId& id) { return dynamic_cast<ValueId*>(id.clone()); }

bool CustomValueId::isEqual(const ValueId& other) const {
  const auto* custom = dynamic_cast<const CustomValueId*>(&other);
  return custom != nullptr && custom->number_ == number_;
}

NumberedValueIdGenerator* newNumberedValueIdGenerator() { return new NumberedValueIdGeneratorImp(); }
