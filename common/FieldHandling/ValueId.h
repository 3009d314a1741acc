// Value identifiers: the keys under which a record descriptor knows its values. Identifiers are
// compared with isEqual only, never by address. CustomValueId is an identifier that is just a
// number; a NumberedValueIdGenerator makes one per field number for descriptors that add fields
// read from a record.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/Cloneable.h"

class ValueId : public virtual Cloneable {
 public:
  // True when other is of the same identifier class and carries the same identifying data.
  virtual bool isEqual(const ValueId& other) const = 0;
};

// A new copy of an identifier, owned by the caller.
ValueId* cloneValueId(const ValueId& id);

class CustomValueId : public ValueId {
 public:
  explicit CustomValueId(int32_t number) : number_(number) {}

  Cloneable* clone() const override { return new CustomValueId(*this); }
  bool isEqual(const ValueId& other) const override;
  int32_t getNumber() const { return number_; }

 private:
  int32_t number_;
};

class NumberedValueIdGenerator {
 public:
  virtual ~NumberedValueIdGenerator() = default;
  // A new identifier for a field number, owned by the caller.
  virtual ValueId* newValueId(int32_t number) = 0;
};

class NumberedValueIdGeneratorImp : public NumberedValueIdGenerator {
 public:
  ValueId* newValueId(int32_t number) override { return new CustomValueId(number); }
};

// A new generator of CustomValueIds, owned by the caller.
NumberedValueIdGenerator* newNumberedValueIdGenerator();
