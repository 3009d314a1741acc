// The record value id of the records a database read stage produces: each one made is a value
// id of its own, equal only to its copies.
#pragma once

#include <cstdint>

#include "common/FieldHandling/ValueId.h"

class HalvornUserRecordId : public ValueId {
 public:
  HalvornUserRecordId();
  Cloneable* clone() const override { return new HalvornUserRecordId(*this); }
  bool isEqual(const ValueId& other) const override;

 private:
  uint64_t serial_;
};
