// The engine's value identifiers: the keys under which the engine adds its fields, null
// indicators, source numbers and records to the code base's record descriptors. Each class is
// equal only to identifiers of its own class with the same data, except that a plain value id
// and a source-number id over the same data are equal from both sides (a lookup compares
// wanted.isEqual(key), and either may stand on either side).
#pragma once

#include <cstdint>

#include "common/FieldHandling/ValueId.h"

// A field of a side: a pointer (the field's source definition) and a number (the side).
class CorvanelValueId : public ValueId {
 public:
  CorvanelValueId(const void* pointer, int32_t number) : pointer_(pointer), number_(number) {}
  Cloneable* clone() const override { return new CorvanelValueId(*this); }
  // True for a CorvanelValueId or a class derived from it with the same pointer and number.
  bool isEqual(const ValueId& other) const override;
  const void* getPointer() const { return pointer_; }
  int32_t getNumber() const { return number_; }

 private:
  const void* pointer_;
  int32_t number_;
};

// The source-number constant of a descriptor: no pointer, the id number given.
class CorvanelSourceNumberId : public CorvanelValueId {
 public:
  explicit CorvanelSourceNumberId(int32_t number) : CorvanelValueId(nullptr, number) {}
  Cloneable* clone() const override { return new CorvanelSourceNumberId(*this); }
  // True for a CorvanelValueId (or derived) with the same pointer and number, as the plain id.
  bool isEqual(const ValueId& other) const override;
};

// The null indicator of a value: owns a clone of the value's id.
class CorvanelValueNullIndicatorId : public ValueId {
 public:
  explicit CorvanelValueNullIndicatorId(const ValueId& value);
  CorvanelValueNullIndicatorId(const CorvanelValueNullIndicatorId& other);
  CorvanelValueNullIndicatorId& operator=(const CorvanelValueNullIndicatorId&) = delete;
  ~CorvanelValueNullIndicatorId() override;
  Cloneable* clone() const override { return new CorvanelValueNullIndicatorId(*this); }
  bool isEqual(const ValueId& other) const override;
  const ValueId& getValueId() const { return *inner_; }

 private:
  ValueId* inner_;  // owned
};

// The record value of every descriptor the engine makes.
class CorvanelUserRecordId : public ValueId {
 public:
  Cloneable* clone() const override { return new CorvanelUserRecordId(*this); }
  bool isEqual(const ValueId& other) const override;
};

// A value the engine numbers itself.
class CorvanelCustomValueId : public ValueId {
 public:
  explicit CorvanelCustomValueId(int32_t number) : number_(number) {}
  Cloneable* clone() const override { return new CorvanelCustomValueId(*this); }
  bool isEqual(const ValueId& other) const override;
  int32_t getNumber() const { return number_; }

 private:
  int32_t number_;
};

// The base record of an extended record.
class CorvanelBaseRecordId : public ValueId {
 public:
  Cloneable* clone() const override { return new CorvanelBaseRecordId(*this); }
  bool isEqual(const ValueId& other) const override;
};
