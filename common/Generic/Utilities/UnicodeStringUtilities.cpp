// Unicode string utilities: byte order and alignment around the wrapper's operations, and the
// UTF-32 forms done here (the wrapper knows only UTF-8 and UTF-16).
#include "common/Generic/Utilities/UnicodeStringUtilities.h"

#include <string.h>

#include <algorithm>

#include "common/Generic/Utilities/IcuWrapper.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {

// Cuts, trims, decodes and case-maps Unicode text given in either byte order. Substring, trim and
// decode first bring UTF-16 and UTF-32 input into host order, using the caller's text directly
// where possible and the object's single work buffer otherwise; results in the other byte order
// are swapped back in place. A returned piece may therefore lie in that buffer and holds until the
// next operation on the same object that needs it. The object owns the buffer but not the wrapper,
// which must be set before the UTF-8 and UTF-16 operations.
const char* const kSource = "UnicodeStringUtilities";

// Works with out equal to in, since the first byte is saved before it is overwritten; callers use
// this to swap results back. An odd last byte is not written.
void swapUnits16(uint8_t* out, const uint8_t* in, int32_t length) {
  for (int32_t i = 0; i + 1 < length; i += 2) {
    uint8_t first = in[i];
    out[i] = in[i + 1];
    out[i + 1] = first;
  }
}

// Saves the first two bytes before writing, so out may equal in. Bytes 00 00 00 41 become 41 00 00
// 00; an incomplete last unit is not written.
void reverseUnits32(uint8_t* out, const uint8_t* in, int32_t length) {
  for (int32_t i = 0; i + 3 < length; i += 4) {
    uint8_t b0 = in[i], b1 = in[i + 1];
    out[i] = in[i + 3];
    out[i + 1] = in[i + 2];
    out[i + 2] = b1;
    out[i + 3] = b0;
  }
}

// Copies instead of casting because prepareUtf32 hands native text through at whatever address it
// has.
uint32_t unitAt(const uint8_t* p) {
  uint32_t unit;
  memcpy(&unit, p, sizeof unit);
  return unit;
}

bool inSet(uint32_t c, const std::vector<uint32_t>& set) {
  return std::find(set.begin(), set.end(), c) != set.end();
}

// The wrapper operations need the wrapper: calling one before setWrapper is a broken invariant.
IcuWrapper* wrapperOf(IcuWrapper* wrapper, int line) {
  if (wrapper == nullptr) reportInternalError(kSource, line);
  return wrapper;
}

// Both range tests rely on the enum keeping the forms of one encoding in an unbroken run, so a
// value inserted between them would be taken for that encoding.
bool isUtf16(EncodingEnum id) { return id >= kEncodingUtf16 && id <= kEncodingUtf16LE; }
bool isUtf32(EncodingEnum id) { return id >= kEncodingUtf32 && id <= kEncodingUtf32LE; }

}  // namespace

UnicodeStringUtilities* newUnicodeStringUtilities() { return new UnicodeStringUtilities; }

// Allocates 32 bytes as uint32_t, which aligns the buffer for UTF-16 and UTF-32 units. workBuffer
// trusts bufferSize_, so its default must not exceed these 32 bytes.
UnicodeStringUtilities::UnicodeStringUtilities() : buffer_(new uint32_t[32 / 4]) {}

UnicodeStringUtilities::UnicodeStringUtilities(const UnicodeStringUtilities& other)
    : Cloneable(),
      wrapper_(other.wrapper_),
      errorText_(other.errorText_),
      bufferSize_(other.bufferSize_),
      mask_(other.mask_) {
  // The copy gets its own buffer of the same size, but not the contents: pieces returned earlier
  // still point into the original's buffer.
  if (other.buffer_) buffer_.reset(new uint32_t[(bufferSize_ + 3) / 4]);
}

UnicodeStringUtilities::~UnicodeStringUtilities() = default;

Cloneable* UnicodeStringUtilities::clone() const { return new UnicodeStringUtilities(*this); }

void UnicodeStringUtilities::setWrapper(IcuWrapper* wrapper) {
  if (wrapper_ != nullptr) reportInternalError(kSource, 77);
  wrapper_ = wrapper;
}

// Grows and does not shrink; growing discards the old contents and invalidates earlier pointers.
// With bufferSize_ 32, a length of 50 allocates 13 units, or 52 bytes. There is one buffer, so one
// prepared text at a time.
uint8_t* UnicodeStringUtilities::workBuffer(int32_t length) {
  if (!buffer_ || length > bufferSize_) {
    bufferSize_ = std::max(length, bufferSize_);
    buffer_.reset(new uint32_t[(bufferSize_ + 3) / 4]);
  }
  return reinterpret_cast<uint8_t*>(buffer_.get());
}

// length is in bytes. alignedKnown spares the address test for native text; it has no effect on
// swapped text, which is rewritten into the aligned buffer anyway.
const uint16_t* UnicodeStringUtilities::prepareUtf16(const void* text, int32_t length,
                                                     bool native, bool alignedKnown) {
  if (!native) {
    uint8_t* buffer = workBuffer(length);
    swapUnits16(buffer, static_cast<const uint8_t*>(text), length);
    return reinterpret_cast<const uint16_t*>(buffer);
  }
  if (!alignedKnown && !mask_.isAligned(text)) {
    uint8_t* buffer = workBuffer(length);
    memcpy(buffer, text, length);
    return reinterpret_cast<const uint16_t*>(buffer);
  }
  return static_cast<const uint16_t*>(text);
}

const uint8_t* UnicodeStringUtilities::prepareUtf32(const void* text, int32_t length,
                                                    bool native) {
  if (native) return static_cast<const uint8_t*>(text);
  uint8_t* buffer = workBuffer(length);
  reverseUnits32(buffer, static_cast<const uint8_t*>(text), length);
  return buffer;
}

void UnicodeStringUtilities::substringUtf8(const void* text, int32_t length, int32_t start,
                                           int32_t count, const void** piece,
                                           int32_t* pieceLength) {
  const char* result = nullptr;
  wrapperOf(wrapper_, 121)->substringUtf8(static_cast<const char*>(text), length, start, count, &result,
                          pieceLength);
  *piece = result;
}

void UnicodeStringUtilities::substringUtf16(const void* text, int32_t length, int32_t start,
                                            int32_t count, bool native, bool alignedKnown,
                                            const void** piece, int32_t* pieceLength) {
  const uint16_t* prepared = prepareUtf16(text, length, native, alignedKnown);
  const uint16_t* result = nullptr;
  wrapperOf(wrapper_, 131)->substringUtf16(prepared, length, start, count, &result, pieceLength);
  // Writing through the const result relies on it lying in the work buffer that prepareUtf16
  // filled. pieceLength is taken as a byte count.
  if (!native) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(const_cast<uint16_t*>(result));
    swapUnits16(bytes, bytes, *pieceLength);
  }
  *piece = result;
}

// side 0 trims the start, 1 the end and other values both. An id outside the three encoding
// families leaves piece and pieceLength untouched.
void UnicodeStringUtilities::trim(const void* text, int32_t length,
                                  const std::vector<uint32_t>& set, EncodingEnum id, bool native,
                                  bool alignedKnown, int side, const void** piece,
                                  int32_t* pieceLength) {
  if (id == kEncodingUtf8) {
    wrapperOf(wrapper_, 147);
    const char* t = static_cast<const char*>(text);
    const char* result = nullptr;
    if (side == 0) wrapper_->trimLeadingUtf8(t, length, set, &result, pieceLength);
    else if (side == 1) wrapper_->trimTrailingUtf8(t, length, set, &result, pieceLength);
    else wrapper_->trimBothUtf8(t, length, set, &result, pieceLength);
    *piece = result;
  } else if (isUtf16(id)) {
    wrapperOf(wrapper_, 154);
    const uint16_t* t = prepareUtf16(text, length, native, alignedKnown);
    const uint16_t* result = nullptr;
    if (side == 0) wrapper_->trimLeadingUtf16(t, length, set, &result, pieceLength);
    else if (side == 1) wrapper_->trimTrailingUtf16(t, length, set, &result, pieceLength);
    else wrapper_->trimBothUtf16(t, length, set, &result, pieceLength);
    if (!native) {
      uint8_t* bytes = reinterpret_cast<uint8_t*>(const_cast<uint16_t*>(result));
      swapUnits16(bytes, bytes, *pieceLength);
    }
    *piece = result;
  } else if (isUtf32(id)) {
    const uint8_t* t = prepareUtf32(text, length, native);
    // Rounds down to whole units. For length 14 with space, A, space and a set holding 0x20, end
    // starts at 12; trimming both sides gives begin 4 and end 8, so the piece is 4 bytes. If every
    // unit is in the set, begin meets end and the length is 0.
    int32_t begin = 0, end = length & ~3;
    if (side != 1)
      while (begin < end && inSet(unitAt(t + begin), set)) begin += 4;
    if (side != 0)
      while (end > begin && inSet(unitAt(t + end - 4), set)) end -= 4;
    uint8_t* result = const_cast<uint8_t*>(t) + begin;
    // Reverses just the kept units. This writes through the cast pointer only for non-native text,
    // when t is the work buffer and not the caller's const text.
    if (!native) reverseUnits32(result, result, end - begin);
    *piece = result;
    *pieceLength = end - begin;
  }
}

// Appends to codePoints without clearing it, so earlier contents stay in front.
void UnicodeStringUtilities::decodeCodePoints(const void* text, int32_t length, EncodingEnum id,
                                              bool native, bool alignedKnown,
                                              std::vector<uint32_t>* codePoints) {
  if (id == kEncodingUtf8 || id == kEncodingDefaultAscii) {
    wrapperOf(wrapper_, 182);
    const char* t = static_cast<const char*>(text);
    int32_t offset = 0;
    while (offset < length) {
      int32_t before = offset;
      int32_t c = wrapper_->nextCodePointUtf8(t, length, &offset);
      // A negative result adds nothing, but the walk goes on as long as the offset advances.
      if (c >= 0) codePoints->push_back(c);
      if (offset <= before) break;  // a wrapper that does not advance ends the walk
    }
  } else if (isUtf16(id)) {
    wrapperOf(wrapper_, 191);
    const uint16_t* t = prepareUtf16(text, length, native, alignedKnown);
    int32_t offset = 0;
    while (offset < length) {
      int32_t before = offset;
      codePoints->push_back(static_cast<uint32_t>(wrapper_->nextCodePointUtf16(t, length, &offset)));
      if (offset <= before) break;
    }
  } else if (isUtf32(id)) {
    const uint8_t* t = prepareUtf32(text, length, native);
    // Units are taken as they are, without a range check; one to three trailing bytes are ignored.
    for (int32_t i = 0; i + 3 < length; i += 4) codePoints->push_back(unitAt(t + i));
  }
}

// source and target are cast directly, without prepareUtf16, so both must be aligned and in host
// order. targetLength passes the capacity in and receives the wrapper's result, on failure as
// well.
bool unicode_to_upper_utf16(UnicodeStringUtilities* utilities, const void* source,
                            int32_t sourceLength, void* target, int32_t* targetLength) {
  bool ok = true;
  const char* text = "";
  *targetLength = wrapperOf(utilities->wrapper_, 208)->toUpperUtf16(static_cast<const uint16_t*>(source),
                                                    sourceLength, static_cast<uint16_t*>(target),
                                                    *targetLength, &ok, &text);
  utilities->errorText_ = text;
  return ok;
}

// Follows the same contract as the upper-case form, and likewise replaces errorText_ whether or
// not the call succeeds.
bool unicode_to_lower_utf16(UnicodeStringUtilities* utilities, const void* source,
                            int32_t sourceLength, void* target, int32_t* targetLength) {
  bool ok = true;
  const char* text = "";
  *targetLength = wrapperOf(utilities->wrapper_, 220)->toLowerUtf16(static_cast<const uint16_t*>(source),
                                                    sourceLength, static_cast<uint16_t*>(target),
                                                    *targetLength, &ok, &text);
  utilities->errorText_ = text;
  return ok;
}

// Looks back over at most 4 bytes for the last byte that can start a character, and cuts before
// that character if it is incomplete. For 41 E2 82, E2 at index 1 needs 3 bytes but 2 are there,
// so the prefix is 1; for E2 82 AC it is 3. Earlier bytes are not validated.
bool utf8_complete_prefix_length(const void* text, uint32_t length, uint32_t* prefixLength) {
  const uint8_t* bytes = static_cast<const uint8_t*>(text);
  uint32_t first = length > 4 ? length - 4 : 0;
  // Testing before the decrement lets the unsigned index reach first, even 0, without wrapping.
  for (uint32_t i = length; i-- > first;) {
    uint8_t b = bytes[i];
    uint32_t size = b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3
                  : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
    // Continuation bytes and values that cannot start a character are passed over.
    if (size == 0) continue;
    *prefixLength = i + size <= length ? i + size : i;
    return true;
  }
  // Reached for an empty text or when the last 4 bytes hold no starting byte; prefixLength is then
  // left unset.
  return false;
}
