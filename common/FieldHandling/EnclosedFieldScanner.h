// Whether a field of a delimited record is enclosed (begins, after optional blanks, with an
// opening character) and where its enclosure ends. A closing character inside the enclosed text
// is written twice; such doubled characters do not end the enclosure.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/Generic/Utilities/ShortByteCopy.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The first byte c in [p, end), or end; floor (at or before p) is where the readable bytes
// begin. Fields are short: sixteen bytes are compared at once, the last ones of a range through
// the sixteen bytes that end it when they lie after floor, with no call and no byte loop.
inline const char* findByteInField(const char* p, const char* end, char c, const char* floor) {
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi8(c);
  while (end - p >= 16) {
    const int mask = _mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), needle));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
  if (p < end && end - floor >= 16) {
    const char* base = end - 16;
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base)), needle)));
    mask &= ~0u << (p - base);  // the bytes before p are not searched
    return mask != 0 ? base + __builtin_ctz(mask) : end;
  }
#else
  (void)floor;
#endif
  for (; p < end; ++p) {
    if (*p == c) return p;
  }
  return end;
}

#if defined(__SSE2__)
// Whether any of the n (sixteen or more) bytes at p is c: sixteen at a time, the last sixteen
// overlapping the ones before.
inline bool containsByte(const unsigned char* p, size_t n, unsigned char c) {
  const __m128i needle = _mm_set1_epi8(static_cast<char>(c));
  __m128i found = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)),
                                 needle);
  for (size_t k = 0; k + 16 <= n; k += 16) {
    found = _mm_or_si128(
        found, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)), needle));
  }
  return _mm_movemask_epi8(found) != 0;
}

// Copies n (sixteen or more) bytes sixteen at a time, the last sixteen overlapping.
inline void copyChunks(unsigned char* to, const unsigned char* from, size_t n) {
  const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 16));
  for (size_t k = 0; k + 16 <= n; k += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16), last);
}
#endif

// Whether any of the n bytes at p is c, reading none beyond them: below sixteen bytes two words
// that overlap in the middle are tested for a byte equal to c (the test is exact for "any").
// Forced inline: the compiler otherwise makes a call of it in the files that use it often.
[[gnu::always_inline]] inline bool fieldHoldsByte(const unsigned char* p, uint32_t n,
                                                  unsigned char c) {
#if defined(__SSE2__)
  if (n >= 16) return containsByte(p, n, c);
#endif
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  if (n >= 8) {
    uint64_t head;
    uint64_t tail;
    std::memcpy(&head, p, 8);
    std::memcpy(&tail, p + n - 8, 8);
    head ^= kOnes * c;
    tail ^= kOnes * c;
    return (((head - kOnes) & ~head) | ((tail - kOnes) & ~tail)) & (kOnes << 7);
  }
  if (n >= 4) {
    uint32_t head;
    uint32_t tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + n - 4, 4);
    constexpr auto kOnes32 = static_cast<uint32_t>(kOnes);
    head ^= kOnes32 * c;
    tail ^= kOnes32 * c;
    return (((head - kOnes32) & ~head) | ((tail - kOnes32) & ~tail)) & (kOnes32 << 7);
  }
  for (uint32_t k = 0; k < n; ++k) {
    if (p[k] == c) return true;
  }
  return false;
}

// Copies the n bytes of a value (areas that do not overlap): values are short, so no call.
[[gnu::always_inline]] inline void copyValueBytes(unsigned char* to, const unsigned char* from,
                                                  uint32_t n) {
#if defined(__SSE2__)
  if (n >= 16) {
    copyChunks(to, from, n);
    return;
  }
#endif
  copyShortBytes(to, from, n);
}

// Encloses the n bytes at value, none of them the closing byte, in one-byte characters: writes
// the n + 2 bytes into out (which must hold them).
inline void encloseNarrowPlainValue(const unsigned char* value, uint32_t n, unsigned char opening,
                                    unsigned char closing, unsigned char* out) {
  out[0] = opening;
  copyValueBytes(out + 1, value, n);
  out[n + 1] = closing;
}

#if defined(__SSE2__)
// A short value (eight to thirty-two bytes) held in two loads that overlap in the middle, sixteen
// bytes each from sixteen bytes on, else eight: nothing read beyond its bytes.
class ShortNarrowValue {
 public:
  [[gnu::always_inline]] ShortNarrowValue(const unsigned char* p, uint32_t n)
      : n_(n), wide_(n >= 16) {
    if (wide_) {
      head_ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      tail_ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    } else {
      head_ = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      tail_ = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8));
    }
  }
  // The bytes equal to c: whether there is one is told in fewer steps than where they are.
  class Matches {
   public:
    [[gnu::always_inline]] Matches(const ShortNarrowValue& v, unsigned char c) : v_(v) {
      // The byte spread over a word by a multiplication: one step fewer than set1_epi8's
      // unpacking.
      const __m128i needle = _mm_set1_epi32(static_cast<int32_t>(c * 0x01010101u));
      head_ = _mm_cmpeq_epi8(v.head_, needle);
      tail_ = _mm_cmpeq_epi8(v.tail_, needle);
    }
    // Whether any byte is c, for a value known to be wide (sixteen bytes or more) or not: the
    // two halves' matches taken together. Eight-byte loads leave the upper lanes 0, which match
    // a c of 0.
    template <bool kWide>
    [[gnu::always_inline]] bool anyOf() const {
      const auto both = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(head_, tail_)));
      return (kWide ? both : both & 0xFFu) != 0;
    }
    // A bit for each byte equal to c, bit 0 for the first, for a value known to be wide or not.
    template <bool kWide>
    [[gnu::always_inline]] uint32_t marksOf() const {
      const auto head = static_cast<uint32_t>(_mm_movemask_epi8(head_));
      const auto tail = static_cast<uint32_t>(_mm_movemask_epi8(tail_));
      if (kWide) return head | tail << (v_.n_ - 16);
      return (head & 0xFFu) | (tail & 0xFFu) << (v_.n_ - 8);
    }
    // A bit for each byte equal to c, bit 0 for the first.
    [[gnu::always_inline]] uint32_t marks() const {
      return v_.wide_ ? marksOf<true>() : marksOf<false>();
    }

   private:
    const ShortNarrowValue& v_;
    __m128i head_;
    __m128i tail_;
  };

  // A bit for each byte equal to c, bit 0 for the first.
  [[gnu::always_inline]] uint32_t marks(unsigned char c) const { return Matches(*this, c).marks(); }
  // Writes the n bytes at to.
  [[gnu::always_inline]] void copyTo(unsigned char* to) const {
    if (wide_) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), head_);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n_ - 16), tail_);
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to), head_);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to + n_ - 8), tail_);
    }
  }

 private:
  __m128i head_;
  __m128i tail_;
  uint32_t n_;
  bool wide_;
};

// Copies 32 bytes (the areas do not overlap).
[[gnu::always_inline]] inline void copy32Bytes(unsigned char* to, const unsigned char* from) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16)));
}

constexpr uint32_t kShortValueFloor = 8;     // the shortest value the short paths take
constexpr uint32_t kShortValueCeiling = 32;  // and the longest
constexpr uint32_t kShortValueSlack = 32;    // bytes a short path may write past its result

// The lane choices of copyDoublingOneByte and copyDroppingOneByte: 32 bytes kept, then 32 taken
// from the next place.
alignas(64) inline constexpr unsigned char kDroppingOneByteLanes[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The first Width (8 or 16) bytes at p, and bytes stored there: the lanes of the two copies below.
template <int Width>
[[gnu::always_inline]] inline __m128i loadLanes(const unsigned char* p) {
  return Width == 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
                     : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
template <int Width>
[[gnu::always_inline]] inline void storeLanes(unsigned char* p, __m128i bytes) {
  if (Width == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes);
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), bytes);
  }
}
// Each lane's byte from own where the 16 choices at lanes are 0xFF, else from other.
[[gnu::always_inline]] inline __m128i chooseLanes(__m128i own, __m128i other,
                                                  const unsigned char* lanes) {
  const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes));
  return _mm_or_si128(_mm_and_si128(keep, own), _mm_andnot_si128(keep, other));
}

// The n bytes at value with the byte at (below n) written twice, at out as two overlapping stores
// of Width (8 or 16) bytes: each lane takes the byte at its place or the one before, by comparing
// its place with the doubled byte's, so no branch depends on where the byte is. The bytes before
// and after are taken from the same loads shifted by a lane, so only the n bytes are read: n is
// at least Width and below 2 Width. Answers the result's length, n + 1.
template <int Width>
[[gnu::always_inline]] inline uint32_t copyDoublingOneByte(const unsigned char* value, uint32_t n,
                                                           uint32_t at, unsigned char* out) {
  // Lane k keeps its own byte while k is below limit, else takes the one before it: the lanes'
  // choices as copyDroppingOneByte reads them (the tail's lie its place further on).
  const uint32_t tailAt = n + 1 - Width;
  const unsigned char* lanes = kDroppingOneByteLanes + 32 - (at + 1);
  // The head's bytes before its own are its own a lane on (lane 0 always keeps its own); the
  // tail's own bytes are the bytes before a lane back (its last lane, past the value, always
  // takes the byte before).
  const __m128i head = loadLanes<Width>(value);
  const __m128i tailBefore = loadLanes<Width>(value + n - Width);
  storeLanes<Width>(out, chooseLanes(head, _mm_slli_si128(head, 1), lanes));
  storeLanes<Width>(out + tailAt, chooseLanes(_mm_srli_si128(tailBefore, 1), tailBefore, lanes + tailAt));
  return n + 1;
}

// Whether a value with closing bytes where marks has a bit (bit 0 for the first byte) is enclosed
// by doubling one byte: one closing byte in a value of fewer than 32 bytes.
[[gnu::always_inline]] inline bool doublesOneMarkedByte(uint32_t n, uint32_t marks) {
  return (marks & (marks - 1)) == 0 && n < 2 * 16;
}
// Such a value enclosed, its closing byte doubled without a branch on its place; answers the
// text's length, n + 3.
[[gnu::always_inline]] inline uint32_t encloseDoublingFirstMarkedByte(
    const unsigned char* value, uint32_t n, uint32_t marks, unsigned char opening,
    unsigned char closing, unsigned char* out) {
  const auto at = static_cast<uint32_t>(__builtin_ctz(marks));
  out[0] = opening;
  const uint32_t inner = n >= 16 ? copyDoublingOneByte<16>(value, n, at, out + 1)
                                 : copyDoublingOneByte<8>(value, n, at, out + 1);
  out[inner + 1] = closing;
  return inner + 2;
}

// encloseShortNarrowValue for a value with closing bytes, where marks has a bit (bit 0 for the
// first byte): one closing byte is doubled without a branch on its place.
[[gnu::always_inline]] inline uint32_t encloseMarkedShortNarrowValue(const unsigned char* value,
                                                                     uint32_t n, uint32_t marks,
                                                                     unsigned char opening,
                                                                     unsigned char closing,
                                                                     unsigned char* out,
                                                                     int32_t* doubled) {
  if (doublesOneMarkedByte(n, marks)) {
    *doubled = 1;
    return encloseDoublingFirstMarkedByte(value, n, marks, opening, closing, out);
  }
  // The value laid out again where 32 bytes can be read from any of its offsets.
  unsigned char bytes[kShortValueCeiling + 32];
  ShortNarrowValue(value, n).copyTo(bytes);
  out[0] = opening;
  unsigned char* o = out + 1;
  uint32_t from = 0;
  int32_t count = 0;
  do {
    const auto through = static_cast<uint32_t>(__builtin_ctz(marks)) + 1;
    copy32Bytes(o, bytes + from);
    o += through - from;
    *o++ = closing;
    ++count;
    from = through;
    marks &= marks - 1;
  } while (marks != 0);
  copy32Bytes(o, bytes + from);
  o += n - from;
  *o++ = closing;
  *doubled = count;
  return static_cast<uint32_t>(o - out);
}

// Encloses the n (kShortValueFloor to kShortValueCeiling) bytes at value in one-byte characters,
// each closing byte doubled, into out, which holds 2 n + 2 + kShortValueSlack bytes: the text is
// scanned and copied in one pass, the bytes past the text are left undefined. Answers the text's
// length; doubled receives the number of closing bytes doubled.
[[gnu::always_inline]] inline uint32_t encloseShortNarrowValue(const unsigned char* value,
                                                               uint32_t n, unsigned char opening,
                                                               unsigned char closing,
                                                               unsigned char* out,
                                                               int32_t* doubled) {
  const ShortNarrowValue v(value, n);
  const uint32_t marks = v.marks(closing);
  if (marks == 0) {
    out[0] = opening;
    v.copyTo(out + 1);
    out[n + 1] = closing;
    *doubled = 0;
    return n + 2;
  }
  return encloseMarkedShortNarrowValue(value, n, marks, opening, closing, out, doubled);
}

// The n (kShortValueFloor to kShortValueCeiling) content bytes of an enclosed text in one-byte
// characters as decodeEnclosedField gives them: each closing byte dropped and the byte after it
// kept (a doubled closing character made single, a closing byte at the very end dropped), written
// into out, which holds n + kShortValueSlack bytes (those past the result left undefined).
// Answers the result's length. Any text, a byte at a time from a copy on the stack.
[[gnu::noinline]] inline uint32_t reduceShortNarrowContentInSteps(const unsigned char* content,
                                                                  uint32_t n,
                                                                  unsigned char closing,
                                                                  unsigned char* out) {
  const ShortNarrowValue v(content, n);
  uint64_t marks = v.marks(closing);
  unsigned char bytes[kShortValueCeiling + 32];
  v.copyTo(bytes);
  unsigned char* o = out;
  uint32_t from = 0;
  while (marks != 0) {
    const auto at = static_cast<uint32_t>(__builtin_ctzll(marks));
    copy32Bytes(o, bytes + from);
    o += at - from;
    from = at + 1;  // the byte after the closing one is content, whatever it is
    marks &= ~(3ULL << at);
  }
  copy32Bytes(o, bytes + from);
  o += n - from;
  return static_cast<uint32_t>(o - out);
}

// The n content bytes without the byte at (below n), written at out as two overlapping stores of
// Width (8 or 16) bytes: each lane takes the byte at its place or the one after, by comparing its
// place with the dropped byte's, so no branch depends on where the byte is. Reads only the n
// bytes: the shifted head is read from content + 1, so n must be at least Width + 1, and at most
// 2 Width. Answers the result's length, n - 1.
template <int Width>
[[gnu::always_inline]] inline uint32_t copyDroppingOneByte(const unsigned char* content,
                                                           uint32_t n, uint32_t at,
                                                           unsigned char* out) {
  // Lane k keeps its own byte while k is below limit (-16 to 32), else takes the next one: the
  // lanes' choices are read from a table of 32 bytes kept and 32 taken, limit bytes before its
  // middle. The tail's limit is the head's less the tail's place, so its choices lie that many
  // bytes further on.
  const uint32_t length = n - 1;
  const uint32_t tailAt = length - Width;
  const unsigned char* lanes = kDroppingOneByteLanes + 32 - at;
  const __m128i head = chooseLanes(loadLanes<Width>(content), loadLanes<Width>(content + 1), lanes);
  const __m128i tail = chooseLanes(loadLanes<Width>(content + tailAt), loadLanes<Width>(content + tailAt + 1), lanes + tailAt);
  storeLanes<Width>(out, head);
  storeLanes<Width>(out + tailAt, tail);
  return length;
}

// reduceShortNarrowContentInSteps for content with closing bytes where marks has a bit (bit 0 for
// the first byte): one (at least nine bytes of content) is dropped without a branch on its
// place.
// Whether it is reduced by dropping one byte: one closing byte (or a doubled one) in content of
// nine bytes or more. The first closing byte's follower is content whatever it is.
[[gnu::always_inline]] inline bool dropsOneMarkedByte(uint32_t n, uint64_t marks) {
  const auto at = static_cast<uint32_t>(__builtin_ctzll(marks));
  return (marks & ~(3ULL << at)) == 0 && n > 8;
}
// Such content reduced: its first closing byte dropped.
[[gnu::always_inline]] inline uint32_t dropFirstMarkedByte(const unsigned char* content,
                                                           uint32_t n, uint64_t marks,
                                                           unsigned char* out) {
  const auto at = static_cast<uint32_t>(__builtin_ctzll(marks));
  return n > 16 ? copyDroppingOneByte<16>(content, n, at, out)
                : copyDroppingOneByte<8>(content, n, at, out);
}
[[gnu::always_inline]] inline uint32_t reduceMarkedShortNarrowContent(const unsigned char* content,
                                                                 uint32_t n, uint64_t marks,
                                                                 unsigned char closing,
                                                                 unsigned char* out) {
  if (!dropsOneMarkedByte(n, marks)) {
    return reduceShortNarrowContentInSteps(content, n, closing, out);
  }
  return dropFirstMarkedByte(content, n, marks, out);
}

// reduceShortNarrowContentInSteps, with the usual texts taken inline: those without a closing
// byte copied as they are.
[[gnu::always_inline]] inline uint32_t reduceShortNarrowContent(const unsigned char* content,
                                                                uint32_t n,
                                                                unsigned char closing,
                                                                unsigned char* out) {
  const ShortNarrowValue v(content, n);
  const uint64_t marks = v.marks(closing);
  if (marks == 0) {
    v.copyTo(out);
    return n;
  }
  return reduceMarkedShortNarrowContent(content, n, marks, closing, out);
}
#endif

// The result of analysing one field.
struct EnclosureAnalysis {
  int32_t enclosed;         // 1: the field begins with an opening character
  const char* opening;      // the opening character in the record
  int32_t openingOffset;    // from the field start
  const char* closing;      // the pair's closing character
  int32_t open;             // 1 while the enclosure runs to the end of the range
  int32_t closingOffset;    // of the closing character that ends it, else the range's end
  int32_t width;
  int32_t doubled;          // doubled closing characters inside the enclosure
};

class EnclosedFieldScanner {
 public:
  // Pairs of one-byte characters, kept in tables.
  EnclosedFieldScanner() = default;
  // Pairs of characters of width bytes: in tables for width 1, in a list for wider characters.
  explicit EnclosedFieldScanner(int32_t width)
      : width_(width > 1 ? width : 1), listForm_(width > 1) {}
  EnclosedFieldScanner(const EnclosedFieldScanner&) = default;
  EnclosedFieldScanner& operator=(const EnclosedFieldScanner&) = default;
  // A scanner is made for its first pair: one destroyed without pairs is an internal error (110
  // for the table form, 119 for the list form).
  ~EnclosedFieldScanner();

  // The blank characters (blank, tab) and whether blanks in front of an opening character are
  // skipped: only when the separator is not made of blanks itself.
  void setBlanks(const std::string& separator, const std::string* blanks, int32_t width);
  // One pair of width bytes each; a later pair with the same opening character replaces it.
  void addPair(const char* opening, const char* closing, int32_t width);
  // Analyses the field that begins at p (the range ends at end).
  void analyseField(const char* p, const char* end, EnclosureAnalysis* analysis) const;
  // The same for one-byte pairs, inline for the scan of whole records.
  void analyseNarrowField(const char* p, const char* end, EnclosureAnalysis* analysis) const {
    *analysis = EnclosureAnalysis{};
    analysis->width = 1;
    const char* at = p;
    if (skipBlanks_) {
      while (at < end && (*at == narrowBlank_ || *at == narrowTab_)) ++at;
    }
    if (at < end) analyseNarrowField(p, at, end, analysis);
  }

  // The same for one-byte pairs, answering also where the field ends: the first separator byte
  // from the closing character on (from p when the field is not enclosed), or end. Each sixteen
  // bytes of an enclosure are compared once for the closing and once for the separator byte.
  const char* analyseNarrowFieldToSeparator(const char* p, const char* end, char separator,
                                            const char* floor,
                                            EnclosureAnalysis* analysis) const {
    *analysis = EnclosureAnalysis{};
    analysis->width = 1;
    const char* at = p;
    if (skipBlanks_) {
      while (at < end && (*at == narrowBlank_ || *at == narrowTab_)) ++at;
    }
    if (at >= end || opening_[static_cast<unsigned char>(*at)] == 0) {
      return findByteInField(p, end, separator, floor);
    }
    const char* q = openNarrowEnclosure(p, at, analysis);
    const char close = *analysis->closing;
    int32_t counted = 0;
#if defined(__SSE2__)
    const __m128i closeNeedle = _mm_set1_epi8(close);
    const __m128i separatorNeedle = _mm_set1_epi8(separator);
    while (q < end) {
      const char* base = q;
      unsigned below = ~0u;
      if (end - q < 16) {
        if (end - floor < 16) break;  // a short record: the byte search below
        base = end - 16;
        below = ~0u << (q - base);  // the bytes before q are not searched
      }
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base));
      unsigned closes =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, closeNeedle))) & below;
      const char* next = base + 16;
      while (closes != 0) {
        const auto i = static_cast<unsigned>(__builtin_ctz(closes));
        const char* run = base + i;
        const bool doubled =
            i < 15 ? ((closes >> (i + 1)) & 1U) != 0 : end - run >= 2 && run[1] == close;
        if (doubled) {
          // A doubled closing character is content; a run of three ends with the third.
          counted += 2;
          if (i == 15) {
            next = run + 2;
            break;
          }
          closes &= ~0u << (i + 2);
          continue;
        }
        analysis->open = 0;
        analysis->closingOffset = static_cast<int32_t>(run - p);
        analysis->doubled = counted / 2;
        // The closing character is not a separator: the search starts at it.
        const unsigned separators =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, separatorNeedle))) &
            (~0u << i);
        if (separators != 0) return base + __builtin_ctz(separators);
        return findByteInField(base + 16, end, separator, floor);
      }
      q = next;
    }
#endif
    closeNarrowEnclosure(p, q, end, counted, analysis);
    if (analysis->open != 0) return end;
    return findByteInField(p + analysis->closingOffset, end, separator, floor);
  }

  bool hasPairs() const { return !pairs_.empty(); }
  int32_t width() const { return width_; }
  // 0: one-byte pairs in tables; 1: wider pairs in a list.
  int32_t listForm() const { return listForm_ ? 1 : 0; }
  const std::vector<std::pair<std::string, std::string>>& pairs() const { return pairs_; }

 private:
  bool isBlank(const char* p) const;
  // The enclosure of a field that begins at p when the byte at `at` (after its blanks) opens one.
  void analyseNarrowField(const char* p, const char* at, const char* end,
                          EnclosureAnalysis* analysis) const {
    if (opening_[static_cast<unsigned char>(*at)] == 0) return;
    closeNarrowEnclosure(p, openNarrowEnclosure(p, at, analysis), end, 0, analysis);
  }
  // Marks the field enclosed by the opening byte at `at`; answers where its content begins.
  const char* openNarrowEnclosure(const char* p, const char* at,
                                  EnclosureAnalysis* analysis) const {
    analysis->enclosed = 1;
    analysis->opening = at;
    analysis->openingOffset = static_cast<int32_t>(at - p);
    analysis->closing = &closingOf_[static_cast<unsigned char>(*at)];
    analysis->open = 1;
    return at + 1;
  }
  // Finds the closing byte that ends an enclosure from q on, counted closing bytes (doubled ones)
  // having been passed before q; the enclosure stays open when none does.
  void closeNarrowEnclosure(const char* p, const char* q, const char* end, int32_t counted,
                            EnclosureAnalysis* analysis) const {
    const char close = *analysis->closing;
    while (q < end) {
      const char* run = findByteInField(q, end, close, p);
      if (run == end) break;
      if (end - run >= 2 && run[1] == close) {
        // A doubled closing character is content; a run of three ends with the third.
        counted += 2;
        q = run + 2;
        continue;
      }
      ++counted;
      analysis->open = 0;
      analysis->closingOffset = static_cast<int32_t>(run - p);
      break;
    }
    analysis->doubled = counted / 2;
    if (analysis->open != 0) analysis->closingOffset = static_cast<int32_t>(end - p);
  }

  int32_t width_ = 1;
  bool listForm_ = false;
  std::vector<std::pair<std::string, std::string>> pairs_;  // in the order they were added
  unsigned char opening_[256] = {};  // width 1: 1 for an opening byte
  char closingOf_[256] = {};         // width 1: the closing byte of each opening byte
  bool skipBlanks_ = false;
  char narrowBlank_ = ' ';  // width 1: the blank and tab bytes
  char narrowTab_ = '\t';
  std::string blank_;
  std::string tab_;
};

struct ValueExtractionInformation;
struct ValueSlice;

// Describes an enclosed text that encodeEnclosedField wrote (encodedLength bytes, opening and
// closing width bytes each, doubled closing characters inside) in analysis, when there is one.
inline void describeEncodedField(EnclosureAnalysis* analysis, const char* opening,
                                 const char* closing, int32_t width, int32_t doubled,
                                 uint32_t encodedLength) {
  if (analysis == nullptr) return;
  analysis->enclosed = 1;
  analysis->opening = opening;
  analysis->openingOffset = 0;
  analysis->closing = closing;
  analysis->open = 0;
  analysis->doubled = doubled;
  analysis->width = width;
  analysis->closingOffset = static_cast<int32_t>(encodedLength - static_cast<uint32_t>(width));
}

// Where the content of an enclosed field of length bytes lies (from its start: the bytes between
// the opening character and the closing one), cut to the field: an analysis that places either
// outside the field gives bytes of the field only.
inline void locateEnclosedContent(uint32_t length, const EnclosureAnalysis& analysis,
                                  uint32_t* from, uint32_t* contentLength) {
  const int32_t width = analysis.width > 0 ? analysis.width : 1;
  int64_t start = static_cast<int64_t>(analysis.openingOffset) + width;
  if (start < 0) start = 0;
  if (start > length) start = length;
  int64_t end = analysis.closingOffset;
  if (end < start) end = start;
  if (end > length) end = length;
  *from = static_cast<uint32_t>(start);
  *contentLength = static_cast<uint32_t>(end - start);
}

// The content of an enclosed field (information's enclosure analysis describes it) with each
// doubled closing character made single: in place when there is none, else copied into work.
// Answers 0, or 1 when work is too small (its length then says what is needed).
int decodeEnclosedField(const unsigned char* field, uint32_t length,
                        const ValueExtractionInformation& information, ValueSlice& work,
                        ValueSlice& value);
// value enclosed in opening and closing (width bytes each), each closing character inside it
// doubled, written into work; the information's enclosure analysis (when there is one) is
// rewritten to describe the new text. Answers 0, or 1 when work is too small (its length is then
// raised by what is needed).
int encodeEnclosedField(const unsigned char* value, uint32_t length, const char* opening,
                        const char* closing, int32_t width, ValueSlice& work, ValueSlice& encoded,
                        ValueExtractionInformation& information);
