// A member that carries its own "set" flag: reading it before a value was given is a broken
// invariant of the object that holds it, not a default.
#pragma once

#include "common/Generic/Utilities/InternalError.h"

template <typename T>
class OptionallyInitializedMember {
 public:
  OptionallyInitializedMember() = default;
  explicit OptionallyInitializedMember(const T& value) : value_(value), set_(true) {}

  // Stores the value and marks it set.
  void set(const T& value) {
    value_ = value;
    set_ = true;
  }
  // Forgets the value.
  void clear() {
    value_ = T();
    set_ = false;
  }
  bool isSet() const { return set_; }
  // The value; stops with an internal error when none was set.
  const T& get() const {
    if (!set_) reportInternalError("Generic/Utilities/interface/OptionallyInitializedMember", 170);
    return value_;
  }

 private:
  T value_ = T();
  bool set_ = false;
};
