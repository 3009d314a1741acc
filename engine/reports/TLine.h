// Report lines and the collections that hold them. A line is a sequence of items (byte strings,
// borrowed or owned); pages are line sets, collections whose entries are lines or nested line
// sets, and a line cursor visits every line of a set depth first in entry order. Collections
// grow by a fixed step; one made with a step of 0 never grows.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/reports/TValue.h"
#include "engine/reports/vhrptpool.h"

// One piece of a line's bytes.
class TLineItem {
 public:
  virtual ~TLineItem() = default;
  // Lines and their items come from the report lines' pool: one is made and freed per record.
  static void* operator new(size_t size) { return vhrptpool_alloc(size, false); }
  static void operator delete(void* block, size_t size) { vhrptpool_free(block, size); }
  virtual int32_t length() const = 0;
  virtual const char* data() const = 0;
  // Copies length() bytes to destination (which may overlap).
  virtual void copyTo(char* destination) const = 0;
};

// An owning collection of pointers: count, capacity and growth step.
template <class T>
class TCollection {
 public:
  TCollection(int32_t capacity, int32_t growth) : capacity_(capacity), growth_(growth) {
    if (capacity_ > 0) items_ = static_cast<T**>(vhrptpool_alloc(bytes(capacity_), true));
  }
  virtual ~TCollection() {
    while (count_ > 0) remove(count_ - 1);
    vhrptpool_free(items_, bytes(capacity_));
  }
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;

  // Appends an owned element; false (the element not taken) when full and not allowed to grow.
  bool add(T* item) {
    if (count_ == capacity_) {
      if (growth_ <= 0) return false;
      const int32_t capacity = count_ + growth_;
      auto* grown = static_cast<T**>(vhrptpool_alloc(bytes(capacity), true));
      if (count_ > 0) std::memcpy(grown, items_, static_cast<size_t>(count_) * sizeof(T*));
      vhrptpool_free(items_, bytes(capacity_));
      items_ = grown;
      capacity_ = capacity;
    }
    items_[count_++] = item;
    return true;
  }
  // Deletes the element at i and shifts the later ones down.
  void remove(int32_t i) {
    T* item = items_[i];
    std::memmove(items_ + i, items_ + i + 1, static_cast<size_t>(count_ - i - 1) * sizeof(T*));
    --count_;
    delete item;
  }
  // Takes the element at i out without deleting it; the later ones shift down.
  T* detach(int32_t i) {
    T* item = items_[i];
    std::memmove(items_ + i, items_ + i + 1, static_cast<size_t>(count_ - i - 1) * sizeof(T*));
    --count_;
    return item;
  }
  int32_t count() const { return count_; }
  T* at(int32_t i) const { return items_[i]; }

 private:
  static size_t bytes(int32_t capacity) { return static_cast<size_t>(capacity) * sizeof(T*); }

  int32_t count_ = 0;
  int32_t capacity_;
  int32_t growth_;
  T** items_ = nullptr;
};

// Bytes shown from an offset of a storage that is borrowed or owned.
class TStringLineItem : public TLineItem, public TStorage<char> {
 public:
  // Borrows the n bytes.
  TStringLineItem(const char* bytes, int32_t n);
  // Owns n zero bytes.
  explicit TStringLineItem(int32_t n);
  // Owns a copy of the source's size bytes; shows length bytes from offset.
  TStringLineItem(const char* source, int32_t size, int32_t offset, int32_t length);
  // Owns a copy of all bytes of the line.
  explicit TStringLineItem(const TLineItem& line);

  int32_t length() const override { return shown_; }
  const char* data() const override { return TStorage<char>::data() + offset_; }
  void copyTo(char* destination) const override;

 private:
  int32_t shown_;
  int32_t offset_ = 0;
};

// A line: owned items plus the group number of its record (0 for formatted lines).
class TLine : public TCollection<TLineItem>, public TLineItem {
 public:
  TLine(int32_t capacity, int32_t growth, int32_t group);
  // One item that borrows the n bytes.
  TLine(const char* bytes, int32_t n, int32_t group);
  // One owned copy of all bytes of the line, with its group.
  explicit TLine(const TLine& line);
  // One owned item as TStringLineItem(source, size, offset, length).
  TLine(const char* source, int32_t size, int32_t offset, int32_t length, int32_t group);

  int32_t length() const override;
  // The first item's data; null without items (used on single-item lines only).
  const char* data() const override;
  void copyTo(char* destination) const override;
  int32_t group() const { return group_; }

 private:
  int32_t group_;
};

// A line of no bytes.
class TBlankLine : public TLine {
 public:
  TBlankLine();
};

// An entry of a recursive collection: a leaf element, or a nested collection.
struct DRCItemRec {
  int32_t leaf;   // 1: pointer is an element, 0: a nested collection
  void* pointer;  // owned
};

// A collection of elements and nested collections of elements.
template <class T>
class TRecursiveCollection {
 public:
  TRecursiveCollection(int32_t capacity, int32_t growth) : capacity_(capacity), growth_(growth) {
    if (capacity_ > 0) {
      entries_ = static_cast<DRCItemRec*>(std::calloc(static_cast<size_t>(capacity_), sizeof(DRCItemRec)));
    }
  }
  virtual ~TRecursiveCollection() {
    while (count_ > 0) remove(count_ - 1);
    std::free(entries_);
  }
  TRecursiveCollection(const TRecursiveCollection&) = delete;
  TRecursiveCollection& operator=(const TRecursiveCollection&) = delete;

  bool addLeaf(T* item) { return append(DRCItemRec{1, item}); }
  // Inserts a leaf before entry i (at the end when i is the count); false when full.
  bool insertLeaf(int32_t i, T* item) {
    if (!append(DRCItemRec{1, item})) return false;
    std::memmove(entries_ + i + 1, entries_ + i,
                 static_cast<size_t>(count_ - 1 - i) * sizeof(DRCItemRec));
    entries_[i] = DRCItemRec{1, item};
    return true;
  }
  bool addNested(TRecursiveCollection* nested) { return append(DRCItemRec{0, nested}); }
  void remove(int32_t i) {
    DRCItemRec entry = entries_[i];
    std::memmove(entries_ + i, entries_ + i + 1,
                 static_cast<size_t>(count_ - i - 1) * sizeof(DRCItemRec));
    --count_;
    if (entry.leaf == 1) {
      delete static_cast<T*>(entry.pointer);
    } else {
      delete static_cast<TRecursiveCollection*>(entry.pointer);
    }
  }
  int32_t count() const { return count_; }
  const DRCItemRec& entry(int32_t i) const { return entries_[i]; }

  // The leaf entries, counting nested collections recursively.
  int32_t leaves() const {
    int32_t n = 0;
    for (int32_t i = 0; i < count_; ++i) n += entries_[i].leaf == 1 ? 1 : nested(i)->leaves();
    return n;
  }
  // 1 + the largest depth of a nested collection.
  int32_t depth() const {
    int32_t deepest = 0;
    for (int32_t i = 0; i < count_; ++i) {
      if (entries_[i].leaf == 0 && nested(i)->depth() > deepest) deepest = nested(i)->depth();
    }
    return 1 + deepest;
  }

  // From path[0] on, the first leaf (path[0] and the deeper entries moved to it), or null.
  T* position(int32_t* path) const {
    for (; path[0] < count_; ++path[0]) {
      if (entries_[path[0]].leaf == 1) return static_cast<T*>(entries_[path[0]].pointer);
      path[1] = 0;
      if (T* found = nested(path[0])->position(path + 1)) return found;
    }
    return nullptr;
  }
  T* current(const int32_t* path) const {
    if (entries_[path[0]].leaf == 1) return static_cast<T*>(entries_[path[0]].pointer);
    return nested(path[0])->current(path + 1);
  }
  void advance(int32_t* path) const {
    if (entries_[path[0]].leaf == 0) {
      nested(path[0])->advance(path + 1);
      if (!nested(path[0])->atEnd(path + 1)) return;
    }
    ++path[0];
    position(path);
  }
  bool atEnd(const int32_t* path) const { return path[0] >= count_; }

 private:
  TRecursiveCollection* nested(int32_t i) const {
    return static_cast<TRecursiveCollection*>(entries_[i].pointer);
  }
  bool append(DRCItemRec entry) {
    if (count_ == capacity_) {
      if (growth_ <= 0) return false;
      const int32_t capacity = count_ + growth_;
      auto* grown = static_cast<DRCItemRec*>(
          std::realloc(entries_, static_cast<size_t>(capacity) * sizeof(DRCItemRec)));
      if (grown == nullptr) return false;
      entries_ = grown;
      capacity_ = capacity;
    }
    entries_[count_++] = entry;
    return true;
  }

  int32_t count_ = 0;
  int32_t capacity_;
  int32_t growth_;
  DRCItemRec* entries_ = nullptr;
};

// Lines and nested line sets: a page, or the pages handed to the output.
class TLineSet : public TRecursiveCollection<TLine> {
 public:
  TLineSet(int32_t capacity, int32_t growth) : TRecursiveCollection<TLine>(capacity, growth) {}
};

// A position in a line set: one index per nesting level.
struct LineCursor {
  int32_t* path;  // malloc'ed, depth entries
  TLineSet* collection;
};

// A cursor on the first line of the set (at its end when the set holds no line).
LineCursor* linecursor_new(TLineSet* collection);
// Frees the path and the cursor, not the set.
void linecursor_delete(LineCursor* cursor);
TLine* linecursor_current(const LineCursor* cursor);
void linecursor_advance(LineCursor* cursor);
bool linecursor_at_end(const LineCursor* cursor);
