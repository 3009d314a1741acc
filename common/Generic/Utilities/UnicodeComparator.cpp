// Unicode comparisons. Aligned host-order UTF-16 is compared in place; texts at odd addresses
// or in the other byte order are copied (or swapped) into aligned stack buffers of at most 256
// bytes, chunk by chunk, never splitting a surrogate pair; UTF-32 chunks are converted to
// UTF-16. Under a collator both texts are made UTF-16 whole and collated at once.
#include "common/Generic/Utilities/UnicodeComparator.h"

#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "common/Generic/Utilities/IcuWrapper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/UnicodeComparisonContext.h"
#include "common/Generic/Utilities/UtfConversions.h"

namespace {

// Routes a comparison down one of two paths: collation by the ICU wrapper when one is set, or
// unit-by-unit comparison here. The plain functions at the end unpack a context and call the
// matching method, which resets ok_ and then reads the texts in place or hands them to the copying
// helpers. Setup runs setWrapper, then openCollator; the UTF-8 entry and the host-order and
// swapped UTF-32 entries need the wrapper. Comparisons write ok_ and errorText_, so a comparator
// serves one thread at a time, and a result of 0 means equal only while isOk() is true.
const char* const kComparatorSource = "UnicodeComparator";
constexpr uint32_t kChunkBuffer = 256;

// Compares instead of subtracting: with unsigned lengths, 1 - 3 would wrap to a huge positive
// number rather than give a negative order.
int lengthOrder(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

bool isOddAddress(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 1) != 0; }

// Copies n bytes, exchanging the bytes of every 16-bit unit when swap is set.
void copyUtf16(uint8_t* out, const uint8_t* in, uint32_t n, bool swap) {
  if (!swap) {
    memcpy(out, in, n);
    return;
  }
  uint32_t i = 0;
  for (; i + 1 < n; i += 2) {
    out[i] = in[i + 1];
    out[i + 1] = in[i];
  }
  // With an odd n the last byte has no partner and is copied unchanged.
  if (i < n) out[i] = in[i];
}

// The chunk length of one text: the common length, one unit longer when it would end on a
// high surrogate (and the text has that unit).
uint32_t chunkOf(const uint8_t* text, uint32_t chunk, uint32_t remaining, bool swap) {
  // Without room for one more unit the chunk stays as it is, even on a high surrogate, so a text
  // ending in a lone one is compared as it stands. The chunk < 2 test also keeps the index below
  // from going negative.
  if (chunk < 2 || chunk + 2 > remaining) return chunk;
  // The index assumes a little-endian host: the high byte of the last unit comes second in host
  // order and first in swapped text. With chunk 254 and host-order bytes 3D D8 at 252 and 253,
  // high is 0xD8 and the chunk grows to 256.
  uint8_t high = swap ? text[chunk - 2] : text[chunk - 1];
  return high >= 0xD8 && high <= 0xDB ? chunk + 2 : chunk;
}

// Builds the value from single bytes, so neither alignment nor host byte order matters. The cast
// on p[3] keeps a top byte of 0x80 or more from being shifted into the sign bit of an int.
uint32_t readLittleEndian32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

UnicodeComparator* newUnicodeComparator() { return new UnicodeComparator; }

// The wrapper pointer is shared but the collator is duplicated, because both destructors close
// what they hold and a shared handle would be closed twice. A failed duplication leaves collator_
// null, ok_ false and the wrapper's message in errorText_, so a fresh clone needs an isOk() check.
UnicodeComparator::UnicodeComparator(const UnicodeComparator& other)
    : Cloneable(), wrapper_(other.wrapper_), errorText_(other.errorText_), ok_(true) {
  if (other.collator_ != nullptr) {
    const char* text = "";
    collator_ = wrapper_->cloneCollator(other.collator_, &text);
    ok_ = collator_ != nullptr;
    if (!ok_) errorText_ = text;
  }
}

// The collator is closed through the wrapper that opened it, so the wrapper must outlive this
// object while a collator is open.
UnicodeComparator::~UnicodeComparator() {
  if (collator_ != nullptr) wrapper_->closeCollator(collator_);
}

Cloneable* UnicodeComparator::clone() const { return new UnicodeComparator(*this); }

// Replacing a wrapper is reported as an error because a collator opened by the old one would then
// be used and closed through the new one.
void UnicodeComparator::setWrapper(IcuWrapper* wrapper) {
  if (wrapper_ != nullptr) reportInternalError(kComparatorSource, 83);
  wrapper_ = wrapper;
}

// After a failure collator_ is still null, so the call may be repeated. With a collator open it is
// an error, since overwriting the handle would lose the first one unclosed.
void UnicodeComparator::openCollator() {
  if (wrapper_ == nullptr || collator_ != nullptr) reportInternalError(kComparatorSource, 88);
  ok_ = true;
  const char* text = "";
  collator_ = wrapper_->openCollator(&text);
  errorText_ = text;
  ok_ = collator_ != nullptr;
}

void UnicodeComparator::requireWrapper(int line) const {
  if (wrapper_ == nullptr) reportInternalError(kComparatorSource, line);
}

int UnicodeComparator::compareAlignedUtf16(const uint16_t* a, uint32_t lengthA,
                                           const uint16_t* b, uint32_t lengthB) {
  if (wrapper_ != nullptr) return wrapper_->collateUtf16(collator_, a, lengthA, b, lengthB);
  // Lengths arrive in bytes; halving drops an odd last byte, so 5 and 4 both give 2 units.
  uint32_t unitsA = lengthA / 2, unitsB = lengthB / 2;
  if (unitsA == 0) return unitsB == 0 ? 0 : -1;
  if (unitsB == 0) return 1;
  uint32_t n = std::min(unitsA, unitsB);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t x = a[i], y = b[i];
    if (x == y) continue;
    // The shift is needed only when both units are at 0xD800 or above; otherwise raw order is
    // already code-point order. U+10000 starts with D800, which becomes F800, while FFFD becomes
    // F7FD, so U+10000 sorts after U+FFFD although its raw unit is smaller.
    if (x >= 0xD800 && y >= 0xD800) {
      // Surrogates sort above U+E000-U+FFFF, as their code points do.
      x = x < 0xE000 ? x + 0x2000 : x - 0x800;
      y = y < 0xE000 ? y + 0x2000 : y - 0x800;
    }
    return x < y ? -1 : 1;
  }
  // The shared units are equal, so the text with fewer units comes first.
  return lengthOrder(unitsA, unitsB);
}

int UnicodeComparator::collateWhole(const uint8_t* a, const uint8_t* b, uint32_t lengthA,
                                    uint32_t lengthB, bool swap, bool utf32) {
  // A collator weighs a text as a whole (a difference of case in one chunk may not outweigh one
  // of letters in the next): both texts are made host-order UTF-16 whole, in buffers each
  // thread keeps, and collated at once.
  thread_local std::vector<uint16_t> textA;
  thread_local std::vector<uint16_t> textB;
  // Scratch space used by both conversions in turn, while textA and textB must exist side by side
  // for the collate call. resize keeps capacity, so a thread retains room for the longest text it
  // has met.
  thread_local std::vector<uint32_t> units;
  // Returns the converted length in bytes, which unitsA and unitsB below therefore hold too, or
  // UINT32_MAX when the conversion fails.
  const auto whole = [&](const uint8_t* text, uint32_t length,
                         std::vector<uint16_t>& out) -> uint32_t {
    if (!utf32) {
      // The extra unit keeps the vector non-empty, so data() points to real storage even for an
      // empty text.
      out.resize(length / 2 + 1);
      if ((length & ~1u) != 0)
        copyUtf16(reinterpret_cast<uint8_t*>(out.data()), text, length & ~1u, swap);
      return length & ~1u;
    }
    // One to three trailing bytes that do not fill a UTF-32 unit are dropped.
    const uint32_t n = length & ~3u;
    units.resize(n / 4 + 1);
    auto* to = reinterpret_cast<uint8_t*>(units.data());
    for (uint32_t i = 0; i < n; i += 4)
      for (int k = 0; k < 4; ++k) to[i + k] = text[i + (swap ? 3 - k : k)];
    // Two units at most a character.
    out.resize(n / 2 + 1);
    // Goes in as the capacity in bytes and comes back as the converted length. Two characters make
    // n = 8, so out has 5 units and the capacity is 10 bytes, where two surrogate pairs take 8.
    uint32_t converted = static_cast<uint32_t>(out.size() * sizeof(uint16_t));
    if (convert_utf32_to_utf16(units.data(), n, out.data(), &converted) != 0) return UINT32_MAX;
    return converted;
  };
  const uint32_t unitsA = whole(a, lengthA, textA);
  const uint32_t unitsB = whole(b, lengthB, textB);
  // The 0 returned here is not a verdict of equality; ok_ is what tells the two apart.
  if (unitsA == UINT32_MAX || unitsB == UINT32_MAX) {
    ok_ = false;
    errorText_ = "invalid UTF-32 text";
    return 0;
  }
  return wrapper_->collateUtf16(collator_, textA.data(), unitsA, textB.data(), unitsB);
}

int UnicodeComparator::compareUtf16Chunks(const uint8_t* a, const uint8_t* b, uint32_t lengthA,
                                          uint32_t lengthB, bool swap) {
  if (wrapper_ != nullptr) return collateWhole(a, b, lengthA, lengthB, swap, false);
  alignas(4) uint8_t bufferA[kChunkBuffer];
  alignas(4) uint8_t bufferB[kChunkBuffer];
  uint32_t restA = lengthA, restB = lengthB;
  while (restA > 0 && restB > 0) {
    uint32_t shorter = std::min(restA, restB);
    // Leaves 2 bytes free for the unit chunkOf may add. Two texts of 600 bytes without surrogates
    // go in chunks of 254, 254 and 92.
    uint32_t chunk = shorter + 2 > kChunkBuffer ? kChunkBuffer - 2 : shorter;
    // The two chunk lengths can differ only when the last common unit differs or one text has no
    // further unit. Both cases make the comparison below non-zero, so whenever the loop goes on,
    // both texts have advanced equally.
    uint32_t chunkA = chunkOf(a, chunk, restA, swap);
    uint32_t chunkB = chunkOf(b, chunk, restB, swap);
    copyUtf16(bufferA, a, chunkA, swap);
    copyUtf16(bufferB, b, chunkB, swap);
    int result = compareAlignedUtf16(reinterpret_cast<const uint16_t*>(bufferA), chunkA,
                                     reinterpret_cast<const uint16_t*>(bufferB), chunkB);
    if (result != 0) return result;
    a += chunkA;
    b += chunkB;
    restA -= chunkA;
    restB -= chunkB;
  }
  // At least one text is used up here, so the one with bytes left is the greater.
  return lengthOrder(restA, restB);
}

int UnicodeComparator::compareUtf32Chunks(const uint8_t* a, const uint8_t* b, uint32_t lengthA,
                                          uint32_t lengthB, bool swap) {
  if (wrapper_ != nullptr) return collateWhole(a, b, lengthA, lengthB, swap, true);
  alignas(4) uint32_t unitsA[kChunkBuffer / 4];
  alignas(4) uint32_t unitsB[kChunkBuffer / 4];
  alignas(4) uint16_t utf16A[kChunkBuffer / 2];
  alignas(4) uint16_t utf16B[kChunkBuffer / 2];
  uint32_t restA = lengthA, restB = lengthB;
  while (restA >= 4 && restB >= 4) {
    uint32_t chunk = std::min({restA, restB, kChunkBuffer}) & ~3u;
    for (uint32_t i = 0; i < chunk; i += 4) {
      uint8_t* outA = reinterpret_cast<uint8_t*>(unitsA) + i;
      uint8_t* outB = reinterpret_cast<uint8_t*>(unitsB) + i;
      for (int k = 0; k < 4; ++k) {
        outA[k] = a[i + (swap ? 3 - k : k)];
        outB[k] = b[i + (swap ? 3 - k : k)];
      }
    }
    uint32_t lengthUtf16A = sizeof utf16A, lengthUtf16B = sizeof utf16B;
    if (convert_utf32_to_utf16(unitsA, chunk, utf16A, &lengthUtf16A) != 0 ||
        convert_utf32_to_utf16(unitsB, chunk, utf16B, &lengthUtf16B) != 0) {
      ok_ = false;
      errorText_ = "invalid UTF-32 text";
      return 0;
    }
    int result = compareAlignedUtf16(utf16A, lengthUtf16A, utf16B, lengthUtf16B);
    if (result != 0) return result;
    a += chunk;
    b += chunk;
    restA -= chunk;
    restB -= chunk;
  }
  return lengthOrder(restA, restB);
}

int UnicodeComparator::compareUtf8(const void* a, const void* b, uint32_t lengthA,
                                   uint32_t lengthB) {
  ok_ = true;
  requireWrapper(187);
  const char* text = "";
  // The wrapper gets the address of ok_ and can record a failure there, so the result has to be
  // read together with isOk().
  int result = wrapper_->collateUtf8(collator_, static_cast<const char*>(a), lengthA,
                                     static_cast<const char*>(b), lengthB, &ok_, &text);
  errorText_ = text;
  return result;
}

int UnicodeComparator::compareUtf16(const void* a, const void* b, uint32_t lengthA,
                                    uint32_t lengthB) {
  ok_ = true;
  // One odd address sends both texts through the copying path, since reading a uint16_t at an odd
  // address is undefined behaviour.
  if (isOddAddress(a) || isOddAddress(b))
    return compareUtf16Chunks(static_cast<const uint8_t*>(a), static_cast<const uint8_t*>(b),
                              lengthA, lengthB, false);
  return compareAlignedUtf16(static_cast<const uint16_t*>(a), lengthA,
                             static_cast<const uint16_t*>(b), lengthB);
}

int UnicodeComparator::compareUtf16Swapped(const void* a, const void* b, uint32_t lengthA,
                                           uint32_t lengthB) {
  ok_ = true;
  // Even aligned texts are copied here, because the bytes must be exchanged and the caller's text
  // is const.
  return compareUtf16Chunks(static_cast<const uint8_t*>(a), static_cast<const uint8_t*>(b),
                            lengthA, lengthB, true);
}

int UnicodeComparator::compareUtf32(const void* a, const void* b, uint32_t lengthA,
                                    uint32_t lengthB) {
  ok_ = true;
  requireWrapper(218);
  return compareUtf32Chunks(static_cast<const uint8_t*>(a), static_cast<const uint8_t*>(b),
                            lengthA, lengthB, false);
}

int UnicodeComparator::compareUtf32Swapped(const void* a, const void* b, uint32_t lengthA,
                                           uint32_t lengthB) {
  ok_ = true;
  requireWrapper(226);
  return compareUtf32Chunks(static_cast<const uint8_t*>(a), static_cast<const uint8_t*>(b),
                            lengthA, lengthB, true);
}

int UnicodeComparator::compareUtf32LittleEndian(const void* a, const void* b, uint32_t lengthA,
                                                uint32_t lengthB) {
  ok_ = true;
  const uint8_t* p = static_cast<const uint8_t*>(a);
  const uint8_t* q = static_cast<const uint8_t*>(b);
  uint32_t n = std::min(lengthA, lengthB) & ~3u;
  for (uint32_t i = 0; i < n; i += 4) {
    uint32_t x = readLittleEndian32(p + i), y = readLittleEndian32(q + i);
    if (x != y) return x < y ? -1 : 1;
  }
  // Whole byte lengths are compared, so leftover bytes count: equal first units with lengths 4 and
  // 6 give -1.
  return lengthOrder(lengthA, lengthB);
}

bool UnicodeComparator::containsUtf16(const void* a, const void* b, uint32_t lengthA,
                                      uint32_t lengthB) {
  ok_ = true;
  // These two answers come before the wrapper check, so they work without a wrapper. An empty b is
  // contained in any a, including an empty one.
  if (lengthA < lengthB) return false;
  if (lengthB == 0) return true;
  requireWrapper(250);
  // Texts at odd addresses are copied: on the stack when short, else on the heap.
  alignas(4) uint8_t stackA[kChunkBuffer];
  alignas(4) uint8_t stackB[kChunkBuffer];
  std::unique_ptr<uint16_t[]> heapA, heapB;
  auto aligned = [](const void* text, uint32_t length, uint8_t* stack,
                    std::unique_ptr<uint16_t[]>& heap) -> const uint16_t* {
    if (!isOddAddress(text)) return static_cast<const uint16_t*>(text);
    uint8_t* copy = stack;
    // A text of exactly 256 bytes already goes to the heap. The size is rounded up to whole units,
    // so 301 bytes get 151 units, or 302 bytes.
    if (length >= kChunkBuffer) {
      heap.reset(new uint16_t[(length + 1) / 2]);
      copy = reinterpret_cast<uint8_t*>(heap.get());
    }
    memcpy(copy, text, length);
    return reinterpret_cast<const uint16_t*>(copy);
  };
  // The heap copies belong to heapA and heapB in this scope, which keeps both pointers valid until
  // the wrapper call has returned.
  const uint16_t* textA = aligned(a, lengthA, stackA, heapA);
  const uint16_t* textB = aligned(b, lengthB, stackB, heapB);
  return wrapper_->containsUtf16(textA, lengthA, textB, lengthB);
}

int unicode_compare_utf8(const void* a, const void* b, const uint32_t* lengthA,
                         const uint32_t* lengthB, UnicodeComparisonContext** context) {
  UnicodeComparisonContext* c = *context;
  int result = c->comparator->compareUtf8(a, b, *lengthA, *lengthB);
  c->ok = c->comparator->isOk();
  if (!c->ok) {
    std::string text = c->comparator->getErrorText();
    int copied = 0;
    if (c->errorText != nullptr && c->errorCapacity > 0) {
      // The text is cut to the capacity and gets no terminator: 30 characters into a buffer of 10
      // copy 10 bytes.
      copied = std::min<int>(text.size(), c->errorCapacity);
      memcpy(c->errorText, text.data(), copied);
    }
    // The capacity field now holds the copied length, 0 without a buffer. A caller that reuses the
    // context must set the capacity again, or the next message is cut to this length.
    c->errorCapacity = copied;
  }
  return result;
}

int unicode_compare_utf16(const void* a, const void* b, const uint32_t* lengthA,
                          const uint32_t* lengthB, UnicodeComparisonContext** context) {
  return (*context)->comparator->compareUtf16(a, b, *lengthA, *lengthB);
}

int unicode_compare_utf16_swapped(const void* a, const void* b, const uint32_t* lengthA,
                                  const uint32_t* lengthB, UnicodeComparisonContext** context) {
  return (*context)->comparator->compareUtf16Swapped(a, b, *lengthA, *lengthB);
}

int unicode_compare_utf32(const void* a, const void* b, const uint32_t* lengthA,
                          const uint32_t* lengthB, UnicodeComparisonContext** context) {
  return (*context)->comparator->compareUtf32(a, b, *lengthA, *lengthB);
}

int unicode_compare_utf32_swapped(const void* a, const void* b, const uint32_t* lengthA,
                                  const uint32_t* lengthB, UnicodeComparisonContext** context) {
  return (*context)->comparator->compareUtf32Swapped(a, b, *lengthA, *lengthB);
}

int unicode_compare_utf32le(const void* a, const void* b, const uint32_t* lengthA,
                            const uint32_t* lengthB, UnicodeComparisonContext** context) {
  return (*context)->comparator->compareUtf32LittleEndian(a, b, *lengthA, *lengthB);
}

// Returns 1 for contained and 0 for not, unlike the compare functions, where 0 stands for equal.
int unicode_contains_utf16(const void* a, const void* b, const uint32_t* lengthA,
                           const uint32_t* lengthB, UnicodeComparisonContext** context) {
  return (*context)->comparator->containsUtf16(a, b, *lengthA, *lengthB) ? 1 : 0;
}
