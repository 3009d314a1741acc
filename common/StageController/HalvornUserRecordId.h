// The record value id of the records a database read produces: the user record as a whole.
// Every user-record id is equal to every other.
#pragma once

#include "common/FieldHandling/ValueId.h"

class HalvornUserRecordId : public virtual ValueId {
 public:
  HalvornUserRecordId() = default;
  Cloneable* clone() const override { return new HalvornUserRecordId(*this); }
  // True exactly when other is a user-record id.
  bool isEqual(const ValueId& other) const override;
};
