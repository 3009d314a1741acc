// The summary expansion buffer; see vhSumExpansionBuffer.h. Invariant: hasRoom always equals
// !enabled || available >= slotSize, and [start, cursor) holds the slots handed out.
#include "engine/tasks/vhSumExpansionBuffer.h"

#include <cstring>

#include "engine/api/vherrframe.h"

namespace {

void recompute(SummaryExpansionBuffer* b) {
  b->hasRoom = b->enabled == 0 || b->available >= b->slotSize ? 1 : 0;
}

int64_t roundUp(int64_t length, int32_t alignment) {
  switch (alignment) {
    case 0:
    case 1:
      return length;
    case 2:
    case 4:
    case 8:
    case 16:
      // Masking works only for powers of two: a length of 13 at alignment 8 gives (13 + 7) & ~7 =
      // 16.
      return (length + alignment - 1) & ~static_cast<int64_t>(alignment - 1);
    default:
      // The outer modulus turns a full step into none: at alignment 12, a length of 30 becomes 36
      // while 24 stays 24.
      return length + (alignment - length % alignment) % alignment;
  }
}

}  // namespace

void vhsumexp_make_template(SummaryExpansionBuffer* templ, uint32_t enabled, int32_t slotSize) {
  *templ = SummaryExpansionBuffer{};
  templ->enabled = enabled;
  templ->slotSize = slotSize;
}

void vhsumexp_clear_template(SummaryExpansionBuffer* templ) { *templ = SummaryExpansionBuffer{}; }

void vhsumexp_place(SummaryExpansionBuffer* buffer, unsigned char* start, unsigned char* cursor,
                    int64_t available) {
  buffer->start = start;
  buffer->cursor = cursor;
  buffer->available = available;
  buffer->current = nullptr;
  buffer->currentLength = 0;
  buffer->largestFolded = nullptr;
  buffer->largestFoldedLength = 0;
  recompute(buffer);
}

void vhsumexp_place_from_template(const SummaryExpansionBuffer* templ,
                                  SummaryExpansionBuffer* buffer, unsigned char* area) {
  *buffer = SummaryExpansionBuffer{};
  buffer->start = buffer->cursor = area;
  buffer->enabled = templ->enabled;
  buffer->slotSize = templ->slotSize;
  // Slots already taken from the template count as free here, so its used bytes are added back to
  // what it had left.
  buffer->available = templ->available + (templ->cursor - templ->start);
  recompute(buffer);
}

void vhsumexp_reset(SummaryExpansionBuffer* buffer) {
  // Must run before the cursor moves back, as its distance from start is what has to be returned.
  buffer->available += buffer->cursor - buffer->start;
  buffer->cursor = buffer->start;
  buffer->current = nullptr;
  buffer->currentLength = 0;
  buffer->largestFolded = nullptr;
  buffer->largestFoldedLength = 0;
  recompute(buffer);
}

void vhsumexp_set_slot_size(SummaryExpansionBuffer* buffer, int32_t slotSize) {
  buffer->slotSize = slotSize;
  recompute(buffer);
}

int64_t vhsumexp_drain(SummaryExpansionBuffer* buffer) {
  const int64_t available = buffer->available;
  const uint32_t enabled = buffer->enabled;
  const int32_t slotSize = buffer->slotSize;
  *buffer = SummaryExpansionBuffer{};
  buffer->enabled = enabled;
  buffer->slotSize = slotSize;
  return available;
}

unsigned char* vhsumexp_take_slot(SummaryExpansionBuffer* buffer) {
  // Neither cursor nor current changes here, so repeated calls answer the same address;
  // vhsumexp_settle_slot returns early to match.
  if (buffer->enabled == 0) return buffer->cursor;
  if (buffer->hasRoom == 0) return nullptr;
  buffer->current = buffer->cursor;
  buffer->currentLength = buffer->slotSize;
  buffer->cursor += buffer->slotSize;
  buffer->available -= buffer->slotSize;
  recompute(buffer);
  return buffer->current;
}

void vhsumexp_settle_slot(SummaryExpansionBuffer* buffer, int32_t length, int32_t alignment) {
  if (buffer->enabled == 0) return;
  // Giving bytes back moves the cursor, which is right only while the current slot is the last one
  // before it. After vhsumexp_take_current the slot is null, so settling it then raises the error
  // too.
  if (buffer->current == nullptr || buffer->current < buffer->start ||
      buffer->current + buffer->currentLength > buffer->cursor) {
    vhinterr("VHSUMEXP", 1);
  }
  int64_t kept = length;
  // A length of 0 must not enter this branch, or the folded record would be used up with nothing
  // to store in it.
  if (length > 0 && buffer->largestFolded != nullptr && buffer->largestFoldedLength >= length) {
    // The rebuilt record moves into the place of a record of its group that was folded away.
    unsigned char* slot = buffer->current;
    buffer->available += buffer->currentLength;
    buffer->cursor -= buffer->currentLength;
    // memmove allows the two places to overlap. The slot is already counted as free, but its bytes
    // are intact because nothing is handed out in between.
    std::memmove(buffer->largestFolded, slot, static_cast<size_t>(length));
    buffer->current = buffer->largestFolded;
    buffer->currentLength = length;
    // Forgotten so that a later rebuilt record cannot overwrite this one.
    buffer->largestFolded = nullptr;
    buffer->largestFoldedLength = 0;
    recompute(buffer);
    return;
  }
  if (length > 0) kept = roundUp(length, alignment);
  // Rounding can pass the end of the slot: 29 bytes at alignment 8 give 32, cut back to 30 in a
  // slot of 30.
  if (kept > buffer->currentLength) kept = buffer->currentLength;
  const int64_t unused = buffer->currentLength - kept;
  buffer->available += unused;
  buffer->cursor -= unused;
  buffer->currentLength = static_cast<int32_t>(kept);
  if (kept == 0) buffer->current = nullptr;
  recompute(buffer);
}

unsigned char* vhsumexp_take_current(SummaryExpansionBuffer* buffer) {
  unsigned char* current = buffer->current;
  // Only the pointer is dropped; cursor and available stay, so the bytes of a settled slot remain
  // reserved.
  buffer->current = nullptr;
  buffer->currentLength = 0;
  return current;
}

void vhsumexp_offer_folded(SummaryExpansionBuffer* buffer, unsigned char* record,
                           int32_t storedSize) {
  // The length starts at 0, so a record of size 0 is not kept, and among equal sizes the first one
  // offered stays.
  if (storedSize > buffer->largestFoldedLength) {
    buffer->largestFolded = record;
    buffer->largestFoldedLength = storedSize;
  }
}
