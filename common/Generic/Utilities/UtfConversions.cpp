// UTF-8, UTF-16 and UTF-32 conversions. Each core loop converts one character per step and
// stops at the first incomplete or (in strict mode) illegal character, or when the target is
// full, leaving the source position before that character.
#include "common/Generic/Utilities/UtfConversions.h"

#include <string.h>

#include <memory>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"

namespace {

// U+FFFD stands in the target where a conversion replaces a value instead of stopping at it.
constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kMaxCodePoint = 0x10FFFF;
// The two surrogate ranges adjoin, so isSurrogate can test the whole span from kHighFirst to
// kLowLast with one pair of comparisons.
constexpr uint32_t kHighFirst = 0xD800, kHighLast = 0xDBFF;
constexpr uint32_t kLowFirst = 0xDC00, kLowLast = 0xDFFF;

// What the accumulated bytes of a sequence of 1-4 bytes exceed the code point by.
constexpr uint32_t kUtf8Offsets[4] = {0x00000000, 0x00003080, 0x000E2080, 0x03C82080};
// Indexed by the sequence length in bytes, unlike kUtf8Offsets, which is indexed by the number of
// trailing bytes. Length 3 gives the lead-byte bits 0xE0; length 1 adds no bits.
constexpr uint8_t kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

bool isSurrogate(uint32_t c) { return c >= kHighFirst && c <= kLowLast; }

// Declared ahead because fromUtf8 calls it before its definition further down.
inline bool isLegalSequence(const uint8_t* bytes, int length);

// Copies a run of ASCII bytes (eight at a time while whole words are ASCII) into 16- or 32-bit
// units as far as the target allows; returns the source position after the run.
template <typename Unit>
const uint8_t* copyAsciiRun(const uint8_t* source, const uint8_t* sourceEnd, Unit** targetStart,
                            Unit* targetEnd) {
  Unit* target = *targetStart;
  // A word step writes eight units without further checks, so both source and target need room for
  // eight. Shorter rests go through the single-byte loop below.
  while (sourceEnd - source >= 8 && targetEnd - target >= 8) {
    uint64_t word;
    // memcpy allows a source at any alignment. The mask picks the high bit of all eight bytes, so
    // byte order does not matter.
    memcpy(&word, source, sizeof word);
    if ((word & 0x8080808080808080ull) != 0) break;
    for (int i = 0; i < 8; ++i) target[i] = source[i];
    source += 8;
    target += 8;
  }
  while (source < sourceEnd && target < targetEnd && *source < 0x80) *target++ = *source++;
  *targetStart = target;
  return source;
}

// The decoding loop from UTF-8, with strict validity in both modes: ASCII runs go straight to
// the target, every other character is checked, decoded and handed to emit, whose answer may
// end the loop with the source position left before the character.
template <typename Emit>
UtfConversionResult fromUtf8(const uint8_t** sourceStart, const uint8_t* sourceEnd, Emit emit) {
  // The table gives the number of bytes that follow a lead byte; a whole character therefore takes
  // one more.
  const signed char* trailing = CharacterEncodingHelper::getUtf8TrailingByteCounts();
  const uint8_t* source = *sourceStart;
  UtfConversionResult result = kUtfConversionOk;
  while (source < sourceEnd) {
    if (*source < 0x80) {
      // The run may also end because the target is full. The source then still stands on an ASCII
      // byte, which goes through the general path below, where emit reports the full target.
      source = emit.copyAscii(source, sourceEnd);
      if (source == sourceEnd) break;
    }
    int extra = trailing[*source];
    // This must come before the legality test, which reads all extra + 1 bytes. With two bytes
    // left and a lead byte that announces two more, 2 >= 2 ends the loop as exhausted.
    if (extra >= sourceEnd - source) {
      result = kUtfSourceExhausted;
      break;
    }
    if (!isLegalSequence(source, extra + 1)) {
      result = kUtfSourceIllegal;
      break;
    }
    uint32_t c = 0;
    // The marker bits of lead and trailing bytes are summed in along with the payload and removed
    // by one subtraction. For C3 A9: (0xC3 << 6) + 0xA9 = 0x3169, less 0x3080 gives 0xE9.
    for (int i = 0; i < extra; ++i) c = (c + *source++) << 6;
    c += *source++;
    c -= kUtf8Offsets[extra];
    UtfConversionResult step = emit(c);
    if (step == kUtfTargetExhausted || (step == kUtfSourceIllegal && emit.stopsOnIllegal(c))) {
      // Decoding has already moved past the character, so step back over all its bytes to let the
      // caller resume at its start.
      source -= extra + 1;
      result = step;
      break;
    }
    // An illegal value that does not stop the loop is remembered here; later good characters do
    // not reset the result to Ok.
    if (step != kUtfConversionOk) result = step;
  }
  *sourceStart = source;
  return result;
}

// Writes one code point as UTF-8 if the whole sequence fits.
bool putUtf8(uint32_t c, uint8_t** targetStart, uint8_t* targetEnd) {
  // The smallest length that holds the value: 0x7F takes one byte, 0x80 two, 0x800 three and
  // 0x10000 four. Callers replace values above kMaxCodePoint first, so four bytes suffice.
  int bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  uint8_t* target = *targetStart;
  // Checked before the first write, so a full target never receives part of a character and
  // *targetStart stays put.
  if (targetEnd - target < bytes) return false;
  target += bytes;
  // Fills the sequence from its last byte backwards, six bits at a time; the fall-through runs one
  // case per byte. For 0x20AC the bytes written are 0xAC, then 0x82, then 0x02 | 0xE0 = 0xE2,
  // which reads E2 82 AC.
  switch (bytes) {
    case 4: *--target = static_cast<uint8_t>((c | 0x80) & 0xBF); c >>= 6; [[fallthrough]];
    case 3: *--target = static_cast<uint8_t>((c | 0x80) & 0xBF); c >>= 6; [[fallthrough]];
    case 2: *--target = static_cast<uint8_t>((c | 0x80) & 0xBF); c >>= 6; [[fallthrough]];
    case 1: *--target = static_cast<uint8_t>(c | kFirstByteMark[bytes]);
  }
  *targetStart += bytes;
  return true;
}

// Reads the code point at *source of UTF-16 text; see utf16_to_utf8.
UtfConversionResult readUtf16(const uint16_t** sourceStart, const uint16_t* sourceEnd,
                              UtfConversionMode mode, uint32_t* codePoint) {
  // Works on a local copy, so on failure neither *sourceStart nor *codePoint changes. The caller
  // must ensure that at least one unit is left.
  const uint16_t* source = *sourceStart;
  uint32_t c = *source++;
  if (c >= kHighFirst && c <= kHighLast) {
    // A high surrogate as the last unit counts as an incomplete pair in both modes, since its
    // partner may follow in the next piece of text.
    if (source == sourceEnd) return kUtfSourceExhausted;
    uint32_t low = *source;
    if (low >= kLowFirst && low <= kLowLast) {
      // Each half carries ten bits above the offset 0x10000. D83D DE00 gives (0x3D << 10) + 0x200
      // + 0x10000 = 0x1F600.
      c = ((c - kHighFirst) << 10) + (low - kLowFirst) + 0x10000;
      ++source;
    } else if (mode == kUtfStrict) {
      return kUtfSourceIllegal;
    }
  } else if (mode == kUtfStrict && c >= kLowFirst && c <= kLowLast) {
    return kUtfSourceIllegal;
  }
  *codePoint = c;
  *sourceStart = source;
  return kUtfConversionOk;
}

int entryResult(UtfConversionResult r) {
  switch (r) {
    case kUtfConversionOk: return 0;
    case kUtfSourceExhausted: return 257;
    case kUtfTargetExhausted: return 258;
    // Covers kUtfSourceIllegal.
    default: return 65281;
  }
}

// Runs a core conversion over byte buffers: whole source units only, the capacity rounded down
// to whole target units; misaligned buffers go through aligned copies.
template <typename From, typename To>
int convertBuffers(const void* source, uint32_t sourceLength, void* target,
                   uint32_t* targetLength,
                   UtfConversionResult (*convert)(const From**, const From*, To**, To*,
                                                  UtfConversionMode)) {
  // Empty input succeeds whatever the capacity, without touching either buffer.
  if (sourceLength == 0) {
    *targetLength = 0;
    return 0;
  }
  // Rounding down leaves out a partial last unit: a UTF-16 target of 7 bytes offers 3 units. A
  // non-empty source shorter than one unit has nothing to convert and is answered as illegal
  // below.
  size_t units = sourceLength / sizeof(From);
  size_t capacity = *targetLength / sizeof(To);
  if (units == 0) {
    *targetLength = 0;
    return 65281;
  }
  const From* in = static_cast<const From*>(source);
  To* out = static_cast<To*>(target);
  std::unique_ptr<From[]> alignedIn;
  std::unique_ptr<To[]> alignedOut;
  // The core loops read and write through typed pointers, which must be aligned. For byte buffers
  // alignof is 1, so no copy is ever made for UTF-8.
  if (reinterpret_cast<uintptr_t>(source) % alignof(From) != 0) {
    alignedIn.reset(new From[units]);
    memcpy(alignedIn.get(), source, units * sizeof(From));
    in = alignedIn.get();
  }
  if (reinterpret_cast<uintptr_t>(target) % alignof(To) != 0) {
    alignedOut.reset(new To[capacity > 0 ? capacity : 1]);
    out = alignedOut.get();
  }
  To* cursor = out;
  // The conversion advances in and cursor, while out keeps the start so that the length written
  // can be derived from their distance.
  UtfConversionResult r = convert(&in, in + units, &cursor, out + capacity, kUtfStrict);
  *targetLength = static_cast<uint32_t>((cursor - out) * sizeof(To));
  // Runs for failed conversions too: the characters converted before the stop are delivered, and
  // *targetLength counts them.
  if (alignedOut) memcpy(target, alignedOut.get(), *targetLength);
  return entryResult(r);
}

}  // namespace

bool is_legal_utf8_sequence(const uint8_t* bytes, int length) {
  return isLegalSequence(bytes, length);
}

namespace {

// The well-formedness test, kept inline for the conversion loops.
inline bool isLegalSequence(const uint8_t* bytes, int length) {
  // Also turns away table entries that announce more than four bytes, before the switch relies on
  // the length.
  if (length < 1 || length > 4) return false;
  // Walks from the last byte to the second, so that when case 2 is reached, a holds the second
  // byte, the one whose range depends on the lead byte.
  const uint8_t* p = bytes + length;
  uint8_t a;
  switch (length) {
    case 4:
      if ((a = *--p) < 0x80 || a > 0xBF) return false;
      [[fallthrough]];
    case 3:
      if ((a = *--p) < 0x80 || a > 0xBF) return false;
      [[fallthrough]];
    case 2:
      if ((a = *--p) < 0x80 || a > 0xBF) return false;
      // The narrower ranges rule out overlong forms after E0 and F0, surrogates after ED and
      // values above 0x10FFFF after F4. E0 9F BF would be 0x7FF, which fits two bytes; ED A0 80
      // would be 0xD800; F4 90 80 80 would be 0x110000.
      switch (bytes[0]) {
        case 0xE0: if (a < 0xA0) return false; break;
        case 0xED: if (a > 0x9F) return false; break;
        case 0xF0: if (a < 0x90) return false; break;
        case 0xF4: if (a > 0x8F) return false; break;
        default: break;
      }
      [[fallthrough]];
    case 1:
      // 80 to BF are trailing bytes and cannot start a character; C0 and C1 could only start
      // overlong forms, as C1 BF would be 0x7F.
      if (bytes[0] >= 0x80 && bytes[0] < 0xC2) return false;
  }
  if (bytes[0] > 0xF4) return false;
  // The first byte must announce exactly this length.
  const signed char* trailing = CharacterEncodingHelper::getUtf8TrailingByteCounts();
  // Without this, a lone C2 would pass as a one-byte character, because the checks above accept it
  // as a lead byte.
  return trailing[bytes[0]] + 1 == length;
}

}  // namespace

// Alternates between skipping ASCII words and checking single characters. An empty text is legal.
bool is_legal_utf8_text(const uint8_t* bytes, long length) {
  const signed char* trailing = CharacterEncodingHelper::getUtf8TrailingByteCounts();
  long i = 0;
  while (i < length) {
    // ASCII, eight bytes at a time: each byte under 0x80 is a whole sequence.
    while (length - i >= 8) {
      uint64_t word;
      memcpy(&word, bytes + i, 8);
      if ((word & 0x8080808080808080ull) != 0) break;
      i += 8;
    }
    if (length - i < 8) {
      // A short end: ASCII when no byte has the high bit.
      uint8_t high = 0;
      for (long k = i; k < length; ++k) high |= bytes[k];
      if (high < 0x80) break;
    }
    if (i == length) break;
    // The word held a byte with its high bit set further on; ASCII bytes before it are stepped
    // over singly, and the word test is tried again from each new position.
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    int n = trailing[bytes[i]] + 1;
    // The length comparison must come first, as the sequence check reads n bytes. A character cut
    // off at the end makes the text illegal here, whereas the conversions report it as exhausted.
    if (n > length - i || !is_legal_utf8_sequence(bytes + i, n)) return false;
    i += n;
  }
  return true;
}

UtfConversionResult utf8_to_utf16(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                  uint16_t** targetStart, uint16_t* targetEnd,
                                  UtfConversionMode mode) {
  // fromUtf8 takes this object by value; it holds a pointer to the caller's target position, so
  // what it writes still advances that position.
  struct Emit {
    uint16_t** target;
    uint16_t* end;
    UtfConversionMode mode;
    const uint8_t* copyAscii(const uint8_t* source, const uint8_t* sourceEnd) {
      return copyAsciiRun(source, sourceEnd, target, end);
    }
    bool stopsOnIllegal(uint32_t) const { return mode == kUtfStrict; }
    UtfConversionResult operator()(uint32_t c) {
      if (*target >= end) return kUtfTargetExhausted;
      if (c <= 0xFFFF) {
        if (isSurrogate(c)) {
          if (mode == kUtfStrict) return kUtfSourceIllegal;
          c = kReplacement;
        }
        *(*target)++ = static_cast<uint16_t>(c);
      } else if (c > kMaxCodePoint) {
        if (mode == kUtfStrict) return kUtfSourceIllegal;
        *(*target)++ = kReplacement;
      } else {
        // Both halves or neither: with one free unit the character is left unread, so the target
        // never ends in half a pair.
        if (end - *target < 2) return kUtfTargetExhausted;
        // Twenty bits remain, ten for each half: 0x1F600 - 0x10000 = 0xF600, giving 0xD800 + 0x3D
        // and 0xDC00 + 0x200, that is D83D DE00.
        c -= 0x10000;
        *(*target)++ = static_cast<uint16_t>((c >> 10) + kHighFirst);
        *(*target)++ = static_cast<uint16_t>((c & 0x3FF) + kLowFirst);
      }
      return kUtfConversionOk;
    }
  } emit{targetStart, targetEnd, mode};
  return fromUtf8(sourceStart, sourceEnd, emit);
}

UtfConversionResult utf8_to_utf32(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                  uint32_t** targetStart, uint32_t* targetEnd,
                                  UtfConversionMode mode) {
  struct Emit {
    uint32_t** target;
    uint32_t* end;
    UtfConversionMode mode;
    const uint8_t* copyAscii(const uint8_t* source, const uint8_t* sourceEnd) {
      return copyAsciiRun(source, sourceEnd, target, end);
    }
    // A value above the last code point is replaced and reported without stopping.
    bool stopsOnIllegal(uint32_t c) const { return mode == kUtfStrict && c <= kMaxCodePoint; }
    UtfConversionResult operator()(uint32_t c) {
      if (*target >= end) return kUtfTargetExhausted;
      if (c > kMaxCodePoint) {
        *(*target)++ = kReplacement;
        return kUtfSourceIllegal;
      }
      if (isSurrogate(c)) {
        if (mode == kUtfStrict) return kUtfSourceIllegal;
        c = kReplacement;
      }
      *(*target)++ = c;
      return kUtfConversionOk;
    }
  } emit{targetStart, targetEnd, mode};
  return fromUtf8(sourceStart, sourceEnd, emit);
}

UtfConversionResult utf16_to_utf8(const uint16_t** sourceStart, const uint16_t* sourceEnd,
                                  uint8_t** targetStart, uint8_t* targetEnd,
                                  UtfConversionMode mode) {
  UtfConversionResult result = kUtfConversionOk;
  while (*sourceStart < sourceEnd) {
    // readUtf16 moves the source before it is known whether the character fits, so its start is
    // kept for going back when the target is full.
    const uint16_t* before = *sourceStart;
    uint32_t c;
    result = readUtf16(sourceStart, sourceEnd, mode, &c);
    if (result != kUtfConversionOk) break;
    if (c > kMaxCodePoint) c = kReplacement;
    if (!putUtf8(c, targetStart, targetEnd)) {
      *sourceStart = before;
      result = kUtfTargetExhausted;
      break;
    }
  }
  return result;
}

UtfConversionResult utf16_to_utf32(const uint16_t** sourceStart, const uint16_t* sourceEnd,
                                   uint32_t** targetStart, uint32_t* targetEnd,
                                   UtfConversionMode mode) {
  UtfConversionResult result = kUtfConversionOk;
  while (*sourceStart < sourceEnd) {
    const uint16_t* before = *sourceStart;
    uint32_t c;
    result = readUtf16(sourceStart, sourceEnd, mode, &c);
    if (result != kUtfConversionOk) break;
    // Tested after reading, so an incomplete or illegal character is reported in preference to a
    // full target.
    if (*targetStart >= targetEnd) {
      *sourceStart = before;
      result = kUtfTargetExhausted;
      break;
    }
    *(*targetStart)++ = c;
  }
  return result;
}

UtfConversionResult utf32_to_utf8(const uint32_t** sourceStart, const uint32_t* sourceEnd,
                                  uint8_t** targetStart, uint8_t* targetEnd,
                                  UtfConversionMode mode) {
  UtfConversionResult result = kUtfConversionOk;
  while (*sourceStart < sourceEnd) {
    uint32_t c = **sourceStart;
    // Lenient mode lets a surrogate through to putUtf8, which writes it as three bytes: 0xD800
    // becomes ED A0 80. Readers that check with isLegalSequence reject such text.
    if (mode == kUtfStrict && isSurrogate(c)) {
      result = kUtfSourceIllegal;
      break;
    }
    bool replaced = c > kMaxCodePoint;
    if (replaced) c = kReplacement;
    if (!putUtf8(c, targetStart, targetEnd)) {
      result = kUtfTargetExhausted;
      break;
    }
    // The source moves only after a successful write, so the breaks above need no step back.
    ++*sourceStart;
    // Conversion goes on after a replaced value. The result stays illegal through later good
    // characters, unless a surrogate or a full target ends the loop and sets it anew.
    if (replaced) result = kUtfSourceIllegal;
  }
  return result;
}

UtfConversionResult utf32_to_utf16(const uint32_t** sourceStart, const uint32_t* sourceEnd,
                                   uint16_t** targetStart, uint16_t* targetEnd,
                                   UtfConversionMode mode) {
  UtfConversionResult result = kUtfConversionOk;
  while (*sourceStart < sourceEnd) {
    // Tested before the value is looked at, so a full target is reported even if the next value is
    // illegal.
    if (*targetStart >= targetEnd) {
      result = kUtfTargetExhausted;
      break;
    }
    uint32_t c = **sourceStart;
    if (c <= 0xFFFF) {
      if (isSurrogate(c)) {
        if (mode == kUtfStrict) {
          result = kUtfSourceIllegal;
          break;
        }
        c = kReplacement;
      }
      *(*targetStart)++ = static_cast<uint16_t>(c);
    } else if (c > kMaxCodePoint) {
      result = kUtfSourceIllegal;
      if (mode == kUtfLenient) *(*targetStart)++ = kReplacement;
    } else {
      // The test at the top of the loop guarantees one free unit only; a value above 0xFFFF needs
      // two.
      if (targetEnd - *targetStart < 2) {
        result = kUtfTargetExhausted;
        break;
      }
      c -= 0x10000;
      *(*targetStart)++ = static_cast<uint16_t>((c >> 10) + kHighFirst);
      *(*targetStart)++ = static_cast<uint16_t>((c & 0x3FF) + kLowFirst);
    }
    ++*sourceStart;
  }
  return result;
}

// A target of twice the source length in bytes always suffices: one ASCII byte becomes one
// two-byte unit, and longer sequences need less in proportion.
int convert_utf8_to_utf16(const void* source, uint32_t sourceLength, void* target,
                          uint32_t* targetLength) {
  return convertBuffers<uint8_t, uint16_t>(source, sourceLength, target, targetLength,
                                           utf8_to_utf16);
}

// The worst case is ASCII, where each source byte becomes a four-byte unit, so four times the
// source length suffices.
int convert_utf8_to_utf32(const void* source, uint32_t sourceLength, void* target,
                          uint32_t* targetLength) {
  return convertBuffers<uint8_t, uint32_t>(source, sourceLength, target, targetLength,
                                           utf8_to_utf32);
}

// A single unit takes up to three bytes and a surrogate pair four, so three target bytes per two
// source bytes suffice.
int convert_utf16_to_utf8(const void* source, uint32_t sourceLength, void* target,
                          uint32_t* targetLength) {
  return convertBuffers<uint16_t, uint8_t>(source, sourceLength, target, targetLength,
                                           utf16_to_utf8);
}

// Twice the source length suffices: a single unit doubles in size, while a pair keeps its four
// bytes.
int convert_utf16_to_utf32(const void* source, uint32_t sourceLength, void* target,
                           uint32_t* targetLength) {
  return convertBuffers<uint16_t, uint32_t>(source, sourceLength, target, targetLength,
                                            utf16_to_utf32);
}

// A target as long as the source suffices, since no character takes more than four bytes in UTF-8.
int convert_utf32_to_utf8(const void* source, uint32_t sourceLength, void* target,
                          uint32_t* targetLength) {
  return convertBuffers<uint32_t, uint8_t>(source, sourceLength, target, targetLength,
                                           utf32_to_utf8);
}

// A target as long as the source suffices, since a four-byte unit becomes at most one surrogate
// pair.
int convert_utf32_to_utf16(const void* source, uint32_t sourceLength, void* target,
                           uint32_t* targetLength) {
  return convertBuffers<uint32_t, uint16_t>(source, sourceLength, target, targetLength,
                                            utf32_to_utf16);
}

// The length is passed by address and is read even for an empty text, for which the answer is
// true.
bool check_utf8_text(const void* bytes, const uint32_t* length) {
  return is_legal_utf8_text(static_cast<const uint8_t*>(bytes), *length);
}
