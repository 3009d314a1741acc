// The phase-1 average extension; see vhAvgExt.h.
#include "engine/execution/vhAvgExt.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/tasks/vhsum.h"

namespace {

// Packs the partial averages of a summary's open group into bytes and unpacks them for a later
// fold. All three functions walk the field list in the same order and use the same tests for what
// a field contributes. The bytes carry no field tags, so a change to one walk must be made in the
// others. The length function gives an upper limit, while the writer answers what it really used.
constexpr uint32_t kAverage = 6;
constexpr uint32_t kFirst = 12;
constexpr uint32_t kLast = 13;
// A group's count of values: 64 bits, so that no group of more than 4294967295 values wraps.
constexpr int32_t kCountBytes = 8;

// The accumulated value of an edited numeric's average varies in length; the others have their
// accumulator's length.
bool variesInLength(const SummaryField* f) { return f->dataType == 16; }

// Bytes of the field's accumulated value the extension keeps at most.
int32_t roomOf(const SummaryField* f) {
  return f->extensionRoom > 0 ? f->extensionRoom : f->accumulatorLength;
}

// A first or last value chosen by input sequence: its record's sequence travels with it.
bool weighed(const SummaryControl* summary, const SummaryField* f) {
  // Writer and reader both ask this, so countersCarried must have the same setting on both sides;
  // otherwise every later field would be read from the wrong place.
  return summary->countersCarried != 0 && (f->function == kFirst || f->function == kLast);
}

}  // namespace

int32_t vhavgext_length(const SummaryControl* summary) {
  int32_t length = 0;
  bool any = false;
  for (const SummaryField* f = summary->fields; f != nullptr; f = f->next) {
    if (weighed(summary, f)) {
      any = true;
      length += static_cast<int32_t>(sizeof f->keptWeight);
    }
    if (f->function != kAverage) continue;
    any = true;
    // With a room of 20, an average of varying length needs 8 + 2 + 20 = 30 bytes; a fixed one
    // with an accumulator of 8 and no extensionRoom needs 16.
    length += kCountBytes + (variesInLength(f) ? 2 : 0) + roomOf(f);
  }
  if (!any) vhinterr("VHAVGEXT", 1);
  return length;
}

int32_t vhavgext_write(unsigned char* buffer, SummaryControl* summary) {
  unsigned char* at = buffer;
  for (SummaryField* f = summary->fields; f != nullptr; f = f->next) {
    if (weighed(summary, f)) {
      std::memcpy(at, &f->keptWeight, sizeof f->keptWeight);
      at += sizeof f->keptWeight;
    }
    if (f->function != kAverage) continue;
    // A group without a value, or with a count that is not positive, is written as 0, and no value
    // bytes follow.
    const auto count =
        static_cast<uint64_t>(f->accumulatedPresent != 0 && f->count > 0 ? f->count : 0);
    std::memcpy(at, &count, kCountBytes);
    at += kCountBytes;
    if (count != 0) {
      int32_t valueLength = f->accumulatorLength;
      if (variesInLength(f)) {
        valueLength = f->accumulatedLength;
        const auto word = static_cast<uint16_t>(valueLength);
        std::memcpy(at, &word, 2);
        at += 2;
      }
      std::memcpy(at, f->accumulated, static_cast<size_t>(valueLength));
      at += valueLength;
    }
    // The values now belong to the extension; a count left here could be taken for values still in
    // the group.
    f->count = 0;
  }
  return static_cast<int32_t>(at - buffer);
}

void vhavgext_read(SummaryControl* summary, const unsigned char* extension, int32_t length) {
  const unsigned char* at = extension;
  const unsigned char* end = extension + length;
  for (SummaryField* f = summary->fields; f != nullptr; f = f->next) {
    if (weighed(summary, f)) {
      if (end - at < static_cast<int64_t>(sizeof f->newWeight)) vhinterr("VHAVGEXT", 2);
      std::memcpy(&f->newWeight, at, sizeof f->newWeight);
      at += sizeof f->newWeight;
    }
    if (f->function != kAverage) continue;
    uint64_t count = 0;
    if (end - at < kCountBytes) vhinterr("VHAVGEXT", 2);
    std::memcpy(&count, at, kCountBytes);
    at += kCountBytes;
    // A double holds whole counts exactly up to 2 to the power of 53.
    f->newCount = static_cast<double>(count);
    f->newPresent = count != 0 ? 1 : 0;
    f->newLength = 0;
    // The writer put nothing behind a zero count, so the next field starts right here.
    if (count == 0) continue;
    int32_t valueLength = f->accumulatorLength;
    if (variesInLength(f)) {
      uint16_t word = 0;
      if (end - at < 2) vhinterr("VHAVGEXT", 2);
      std::memcpy(&word, at, 2);
      at += 2;
      valueLength = word;
    }
    // Both limits are checked before the copy: a length word of 12 with 10 bytes left ends in the
    // internal error, as does a value longer than the accumulator.
    if (valueLength > f->accumulatorLength || end - at < valueLength) vhinterr("VHAVGEXT", 2);
    std::memcpy(f->newValue, at, static_cast<size_t>(valueLength));
    f->newLength = valueLength;
    at += valueLength;
  }
}
