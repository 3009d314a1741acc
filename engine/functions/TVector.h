// The growable array of the function nodes: a count, a capacity and a growth step over one slot
// area. An array starts with room for four entries held in the array itself; an append that finds
// the array full takes a new slot area of (count + step) entries from the heap, copies the
// entries over and frees the old area. Entries keep their order of appending.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

template <class T>
class TVector {
 public:
  static constexpr std::int32_t kInitialCapacity = 4;
  static constexpr std::int32_t kStep = 4;

  TVector() = default;
  ~TVector() { release(); }
  TVector(const TVector&) = delete;
  TVector& operator=(const TVector&) = delete;

  std::int32_t count() const { return count_; }
  std::int32_t capacity() const { return capacity_; }
  std::int32_t step() const { return kStep; }
  T& operator[](std::int32_t i) { return slots_[i]; }
  const T& operator[](std::int32_t i) const { return slots_[i]; }

  // Appends one entry, growing by the step when the array is full.
  void append(const T& entry) {
    if (count_ == capacity_) {
      const std::int32_t grown = count_ + kStep;
      auto* area = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(grown)));
      if (area == nullptr) throw std::bad_alloc();
      std::memcpy(static_cast<void*>(area), slots_, sizeof(T) * static_cast<size_t>(count_));
      if (slots_ != inline_) std::free(slots_);
      slots_ = area;
      capacity_ = grown;
    }
    slots_[count_++] = entry;
  }
  // Sets the entry at i, which must exist.
  void set(std::int32_t i, const T& entry) { slots_[i] = entry; }
  // Drops every entry (last first) without touching what they point at.
  void clear() {
    while (count_ > 0) --count_;
  }

 private:
  void release() {
    if (slots_ != inline_) std::free(slots_);
    slots_ = inline_;
    capacity_ = kInitialCapacity;
    count_ = 0;
  }

  std::int32_t count_ = 0;
  std::int32_t capacity_ = kInitialCapacity;
  T inline_[kInitialCapacity] = {};
  T* slots_ = inline_;
};
