// Report lines and line sets; see TLine.h.
#include "engine/reports/TLine.h"

TStringLineItem::TStringLineItem(const char* bytes, int32_t n) : shown_(n) {
  // The item keeps the caller's pointer, so those bytes must outlive it.
  borrow(const_cast<char*>(bytes), n);
}

TStringLineItem::TStringLineItem(int32_t n) : shown_(n > 0 ? n : 0) { allocate(n); }

TStringLineItem::TStringLineItem(const char* source, int32_t size, int32_t offset, int32_t length)
    : shown_(length), offset_(offset) {
  if (size <= 0) return;
  allocate(size);
  // The whole source is copied, not just the part shown; data() adds the offset later. With size
  // 10, offset 4 and length 3, ten bytes are held and bytes 4 to 6 are shown.
  std::memcpy(TStorage<char>::data(), source, static_cast<size_t>(size));
}

TStringLineItem::TStringLineItem(const TLineItem& line) : shown_(line.length()) {
  if (shown_ <= 0) {
    shown_ = 0;
    return;
  }
  allocate(shown_);
  // Flattens a line of several items into one block: items of 3 and 5 bytes become a single item
  // of 8.
  line.copyTo(TStorage<char>::data());
}

void TStringLineItem::copyTo(char* destination) const {
  if (shown_ > 0) std::memmove(destination, data(), static_cast<size_t>(shown_));
}

TLine::TLine(int32_t capacity, int32_t growth, int32_t group)
    : TCollection<TLineItem>(capacity, growth), group_(group) {}

TLine::TLine(const char* bytes, int32_t n, int32_t group)
    : TCollection<TLineItem>(1, 0), group_(group) {
  // Capacity 1 with growth 0 leaves room for just this item; a later add() would be refused.
  add(new TStringLineItem(bytes, n));
}

TLine::TLine(const TLine& line)
    : TCollection<TLineItem>(1, 0), TLineItem(), group_(line.group_) {
  add(new TStringLineItem(static_cast<const TLineItem&>(line)));
}

TLine::TLine(const char* source, int32_t size, int32_t offset, int32_t length, int32_t group)
    : TCollection<TLineItem>(1, 0), group_(group) {
  add(new TStringLineItem(source, size, offset, length));
}

int32_t TLine::length() const {
  int32_t total = 0;
  for (int32_t i = 0; i < count(); ++i) total += at(i)->length();
  return total;
}

const char* TLine::data() const { return count() > 0 ? at(0)->data() : nullptr; }

void TLine::copyTo(char* destination) const {
  for (int32_t i = 0; i < count(); ++i) {
    at(i)->copyTo(destination);
    // Each item lands right behind the one before it, so the destination needs length() bytes in
    // all.
    destination += at(i)->length();
  }
}

TBlankLine::TBlankLine() : TLine(1, 0, 0) { add(new TStringLineItem(nullptr, 0)); }

LineCursor* linecursor_new(TLineSet* collection) {
  auto* cursor = static_cast<LineCursor*>(std::malloc(sizeof(LineCursor)));
  const int32_t depth = collection->depth();
  // The path is sized for the set's present depth, so the set must not get deeper while a cursor
  // is on it. The zeros make position() start at the first entry.
  cursor->path = static_cast<int32_t*>(std::calloc(static_cast<size_t>(depth), sizeof(int32_t)));
  cursor->collection = collection;
  collection->position(cursor->path);
  return cursor;
}

void linecursor_delete(LineCursor* cursor) {
  if (cursor == nullptr) return;
  std::free(cursor->path);
  std::free(cursor);
}

TLine* linecursor_current(const LineCursor* cursor) {
  // Valid only while the cursor is not at its end, since the path is used as an index unchecked.
  return cursor->collection->current(cursor->path);
}

void linecursor_advance(LineCursor* cursor) { cursor->collection->advance(cursor->path); }

bool linecursor_at_end(const LineCursor* cursor) {
  return cursor->collection->atEnd(cursor->path);
}
