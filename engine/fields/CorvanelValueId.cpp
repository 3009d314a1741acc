// The engine's value identifiers; see CorvanelValueId.h.
#include "engine/fields/CorvanelValueId.h"

bool CorvanelValueId::isEqual(const ValueId& other) const {
  const auto* id = dynamic_cast<const CorvanelValueId*>(&other);
  return id != nullptr && id->pointer_ == pointer_ && id->number_ == number_;
}

// A source-number id compares as a plain id does: were it to insist on its own class, a plain id
// wanted in a descriptor would find a source-number key while the source-number id wanted would
// not find the plain key, and a lookup's answer would depend on which side it stood.
bool CorvanelSourceNumberId::isEqual(const ValueId& other) const {
  return CorvanelValueId::isEqual(other);
}

CorvanelValueNullIndicatorId::CorvanelValueNullIndicatorId(const ValueId& value)
    : inner_(cloneValueId(value)) {}

CorvanelValueNullIndicatorId::CorvanelValueNullIndicatorId(
    const CorvanelValueNullIndicatorId& other)
    : ValueId(other), inner_(cloneValueId(*other.inner_)) {}

CorvanelValueNullIndicatorId::~CorvanelValueNullIndicatorId() { delete inner_; }

bool CorvanelValueNullIndicatorId::isEqual(const ValueId& other) const {
  const auto* id = dynamic_cast<const CorvanelValueNullIndicatorId*>(&other);
  return id != nullptr && inner_->isEqual(*id->inner_);
}

bool CorvanelUserRecordId::isEqual(const ValueId& other) const {
  return dynamic_cast<const CorvanelUserRecordId*>(&other) != nullptr;
}

bool CorvanelCustomValueId::isEqual(const ValueId& other) const {
  const auto* id = dynamic_cast<const CorvanelCustomValueId*>(&other);
  return id != nullptr && id->number_ == number_;
}

bool CorvanelBaseRecordId::isEqual(const ValueId& other) const {
  return dynamic_cast<const CorvanelBaseRecordId*>(&other) != nullptr;
}
