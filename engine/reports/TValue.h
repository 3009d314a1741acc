// Report values: byte storage and the values that carry a report data type. A value's bytes are
// what the data type's arithmetic works on in place; the data type never resizes them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/reports/vhrptpool.h"

class TDataType;

// Bytes that are either owned (malloc'ed) or borrowed from the caller.
template <typename T>
class TStorage {
 public:
  TStorage() = default;
  virtual ~TStorage() { release(); }
  TStorage(const TStorage&) = delete;
  TStorage& operator=(const TStorage&) = delete;

  // Releases the old bytes, then owns n zeroed bytes; n of 0 or less leaves it empty.
  void allocate(int32_t n) {
    release();
    if (n <= 0) return;
    data_ = static_cast<T*>(vhrptpool_alloc(static_cast<size_t>(n) * sizeof(T), true));
    length_ = n;
    owned_ = 1;
  }
  // Releases the old bytes, then refers to the caller's n bytes (not owned).
  void borrow(T* bytes, int32_t n) {
    release();
    data_ = bytes;
    length_ = n;
  }
  // Frees owned bytes; empty afterwards.
  void release() {
    if (owned_ != 0) vhrptpool_free(data_, static_cast<size_t>(length_) * sizeof(T));
    data_ = nullptr;
    length_ = 0;
    owned_ = 0;
  }
  // 1 when n is the length and the bytes are equal, else 0.
  int equals(const T* bytes, int32_t n) const {
    if (n != length_) return 0;
    return n == 0 || std::memcmp(data_, bytes, static_cast<size_t>(n) * sizeof(T)) == 0 ? 1 : 0;
  }

  int32_t length() const { return length_; }
  T* data() const { return data_; }

 private:
  int32_t length_ = 0;
  T* data_ = nullptr;
  int32_t owned_ = 0;
};

// Storage that holds a value of a report data type.
class TDataValue : public TStorage<char> {
 public:
  explicit TDataValue(TDataType* type) : type_(type) {}
  TDataType* dataType() const { return type_; }

 private:
  TDataType* type_;  // not owned: the invocation's data-type manager keeps it
};

class TLine;

// A value of a report line: evaluate makes the storage show the value for a line.
class TValue : public TDataValue {
 public:
  explicit TValue(TDataType* type) : TDataValue(type) {}
  // 0 when a value is available for the line, non-zero when not.
  virtual int evaluate(TLine* line) = 0;
};

// A constant value: empty, or a copy of the given bytes; always available.
class TLiteral : public TValue {
 public:
  explicit TLiteral(TDataType* type) : TValue(type) {}
  TLiteral(TDataType* type, const void* bytes, int32_t length) : TValue(type) {
    allocate(length);
    if (length > 0) std::memcpy(data(), bytes, static_cast<size_t>(length));
  }
  int evaluate(TLine*) override { return 0; }
};
