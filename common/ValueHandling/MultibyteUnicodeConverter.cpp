// Byte-order and alignment adaptation of Unicode code units.
#include "common/ValueHandling/MultibyteUnicodeConverter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Copies whole units, reversing the bytes of each.
void copySwapped(const unsigned char* from, unsigned char* to, std::uint32_t length,
                 std::uint32_t unit) {
  // Trailing bytes short of a unit are not written: 5 bytes in units of 2 give 4. The two areas
  // must not overlap, since each byte is written before its counterpart is read.
  for (std::uint32_t i = 0; i + unit <= length; i += unit) {
    for (std::uint32_t j = 0; j < unit; ++j) to[i + j] = from[i + unit - 1 - j];
  }
}

// A buffer of the call (512 bytes) or of the heap.
struct Scratch {
  // Has to stay the first member: the struct is aligned at least like the pointer in heap, and
  // local starts where the struct does. The converter relies on this when it moves misaligned
  // units here.
  unsigned char local[512];
  std::unique_ptr<unsigned char[]> heap;
  unsigned char* get(std::uint32_t size) {
    // The returned memory lasts as long as the Scratch; a further call for a large size frees the
    // earlier heap block.
    if (size <= sizeof local) return local;
    heap.reset(new unsigned char[size]);
    return heap.get();
  }
};

}  // namespace

ConversionStatus MultibyteUnicodeConversionImp::convert(const void* sourceBytes,
                                                        std::uint32_t& sourceLength,
                                                        void* targetBytes,
                                                        std::uint32_t& targetLength,
                                                        ValueFormatConversionInfo* info) {
  auto* state = static_cast<MultibyteUnicodeConversionInfo*>(info);
  auto* source = static_cast<const unsigned char*>(sourceBytes);
  auto* target = static_cast<unsigned char*>(targetBytes);
  const std::uint32_t us = static_cast<std::uint32_t>(state->getSourceUnitSize());
  const std::uint32_t ut = static_cast<std::uint32_t>(state->getTargetUnitSize());
  ValueFormatConverter* inner = state->getInnerConverter();
  const std::uint32_t s = sourceLength, t = targetLength;

  if (!inner) {
    // Only whole units that fit both sides are swapped: s = 10, t = 7 and us = 2 give 6 bytes, and
    // then the overflow status.
    std::uint32_t n = std::min(s, t) / us * us;
    if (source == target) {
      for (std::uint32_t i = 0; i + us <= n; i += us) std::reverse(target + i, target + i + us);
    } else {
      copySwapped(source, target, n, us);
    }
    if (s > t) return ConversionOverflow;
    targetLength = n;
    return ConversionOk;
  }

  Scratch sourceScratch, targetScratch;
  const unsigned char* input = source;
  // Little-endian counts as the machine's order. Big-endian input is swapped into a copy, as the
  // source is const, and that copy also cures a misaligned start.
  if (!state->isSourceLittleEndian()) {
    unsigned char* copy = sourceScratch.get(s);
    copySwapped(source, copy, s, us);
    input = copy;
  } else if (us > 1 && reinterpret_cast<std::uintptr_t>(source) % us != 0) {
    unsigned char* copy = sourceScratch.get(s);
    std::memcpy(copy, source, s);
    input = copy;
  }
  std::uint32_t inputLength = s;
  bool bigEndianTarget = !state->isTargetLittleEndian();
  // The inner converter writes whole units, so a misaligned target gets its result by way of an
  // aligned buffer.
  if (ut > 1 && reinterpret_cast<std::uintptr_t>(target) % ut != 0) {
    unsigned char* work = targetScratch.get(t);
    std::uint32_t produced = t;
    ConversionStatus status = inner->convert(input, inputLength, work, produced);
    if (bigEndianTarget) {
      copySwapped(work, target, produced, ut);
    } else {
      std::memcpy(target, work, produced);
    }
    targetLength = produced;
    return status;
  }
  ConversionStatus status = inner->convert(input, inputLength, target, targetLength);
  // Swaps in place whatever the status was, so a partial result also ends up in the target's byte
  // order. The bound is the length the inner converter left in targetLength.
  if (bigEndianTarget) {
    for (std::uint32_t i = 0; i + ut <= targetLength; i += ut) {
      std::reverse(target + i, target + i + ut);
    }
  }
  return status;
}
