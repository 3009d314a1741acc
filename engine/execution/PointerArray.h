// A growable array of pointers (count, capacity, growth step) for the run-time objects that keep
// lists of what they made or collected. It owns only its slots, never the items.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

class PointerArray {
 public:
  PointerArray(int32_t capacity, int32_t growthStep)
      : capacity_(capacity > 0 ? capacity : 1), growthStep_(growthStep > 0 ? growthStep : 1) {
    items_ = static_cast<void**>(std::calloc(static_cast<size_t>(capacity_), sizeof(void*)));
    if (items_ == nullptr) throw std::bad_alloc();
  }
  PointerArray(const PointerArray&) = delete;
  PointerArray& operator=(const PointerArray&) = delete;
  ~PointerArray() { std::free(items_); }

  void append(void* item) {
    if (count_ == capacity_) {
      const int32_t larger = capacity_ + growthStep_;
      void** grown =
          static_cast<void**>(std::realloc(items_, static_cast<size_t>(larger) * sizeof(void*)));
      if (grown == nullptr) throw std::bad_alloc();
      items_ = grown;
      capacity_ = larger;
    }
    items_[count_++] = item;
  }
  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }
  void* at(int32_t index) const { return index >= 0 && index < count_ ? items_[index] : nullptr; }
  void clear() { count_ = 0; }

 private:
  int32_t count_ = 0;
  int32_t capacity_;
  int32_t growthStep_;
  void** items_;
};
