// The array through which summary values are handed to the updatable field set of a record
// descriptor: one entry per value, each the value's data and length and an update flag (1:
// replace the field's value). Arrays are made through updatevaluearray_new and belong to the
// invocation's object collector, which deletes them.
#pragma once

#include <cstdint>

struct UpdateValueEntry {
  const void* data;
  int32_t length;
  int32_t update;  // 1: the field's value is replaced by this one
};

class UpdateValueArray {
 public:
  explicit UpdateValueArray(uint32_t count);
  virtual ~UpdateValueArray();

  UpdateValueArray(const UpdateValueArray&) = delete;
  UpdateValueArray& operator=(const UpdateValueArray&) = delete;

  uint32_t count() const { return count_; }
  UpdateValueEntry& operator[](uint32_t index) { return entries_[index]; }
  const UpdateValueEntry& operator[](uint32_t index) const { return entries_[index]; }

 private:
  UpdateValueEntry* entries_;  // owned; count_ entries, zeroed when made
  uint32_t count_;
};

// A new array of count zeroed entries, registered with the invocation's object collector (no
// running invocation is internal error).
UpdateValueArray* updatevaluearray_new(uint32_t count);
// A new registered array holding a copy of every entry of array.
UpdateValueArray* updatevaluearray_clone(const UpdateValueArray* array);
