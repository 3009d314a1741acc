// The Unicode-services driver over ICU: collation by the root collator (code-point order when
// no collator is given), an ISO 8859-1/UTF-16 converter (the "ASCII" side is the full byte
// range, as in the EBCDIC tables), full case mapping, and code-point-wise substrings, stepping
// and trimming.
// Every operation with a flag sets it: true on success, false with ICU's status name (a static
// string) as the error text on failure.
#include "common/Generic/Utilities/IcuWrapper.h"

#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <string.h>

#include <algorithm>

namespace {

// ICU's C calls are reached here through an interface of opaque handles and raw buffers. A handle
// is the ICU object itself under another pointer type, and uint16_t text is reread in place as
// UChar, which is why the two sizes must agree. Most UTF-16 lengths and offsets arrive in bytes,
// so methods halve them for ICU and double the answers; the two converter calls instead pass their
// counts through unchanged. Substrings and trims copy nothing and answer with a pointer into the
// caller's text.
static_assert(sizeof(UChar) == sizeof(uint16_t), "ICU's code unit is 16 bits");

UCollator* asCollator(IcuCollatorHandle* h) { return reinterpret_cast<UCollator*>(h); }
IcuCollatorHandle* asHandle(UCollator* c) { return reinterpret_cast<IcuCollatorHandle*>(c); }
UConverter* asConverter(IcuConverterHandle* h) { return reinterpret_cast<UConverter*>(h); }
IcuConverterHandle* asHandle(UConverter* c) { return reinterpret_cast<IcuConverterHandle*>(c); }
const UChar* units(const uint16_t* p) { return reinterpret_cast<const UChar*>(p); }
UChar* units(uint16_t* p) { return reinterpret_cast<UChar*>(p); }

// The sign test comes first because U8_NEXT and U8_PREV give a negative value for ill-formed
// bytes; cast to uint32_t, that could equal a large member of the set.
bool inSet(UChar32 c, const std::vector<uint32_t>& set) {
  return c >= 0 && std::find(set.begin(), set.end(), static_cast<uint32_t>(c)) != set.end();
}

// Code-point order of UTF-8 text is its byte order.
int compareBytes(const char* a, int32_t lengthA, const char* b, int32_t lengthB) {
  // memcmp compares bytes as unsigned, so a lead byte such as 0xC3 sorts after ASCII. When the
  // common part is equal the shorter text comes first: "ab" against "abc" compares 2 bytes, finds
  // them equal and gives -1.
  int32_t n = std::min(lengthA, lengthB);
  int c = memcmp(a, b, n);
  if (c != 0) return c < 0 ? -1 : 1;
  return lengthA < lengthB ? -1 : lengthA > lengthB ? 1 : 0;
}

// Reports a failed ICU status through the caller's flag and error text; true when it failed.
bool failed(UErrorCode status, bool* ok, const char** errorText) {
  // ICU warnings count as success and leave the flag untouched, so callers set it to true
  // beforehand. The open and clone calls pass a null flag, since their null handle already tells
  // of the failure.
  if (U_SUCCESS(status)) return false;
  if (ok) *ok = false;
  if (errorText) *errorText = u_errorName(status);
  return true;
}

// The answer of a conversion between ASCII and UTF-16: its length, or 0 when it failed; a target
// too small fails with the length the whole text needs (larger than the capacity), so that the
// caller can tell it from text that does not convert and convert again into more room.
int32_t converted(UErrorCode status, int32_t produced, bool* ok, const char** errorText) {
  // Five units written into room for five are complete and merely lack a terminating zero, so 5 is
  // returned as a success. Eight units for the same room return 8 with the flag false.
  if (status == U_STRING_NOT_TERMINATED_WARNING) status = U_ZERO_ERROR;
  if (!failed(status, ok, errorText)) return produced;
  return status == U_BUFFER_OVERFLOW_ERROR ? produced : 0;
}

// Code points [start, start + count) clipped to the text, for either code-unit width.
// Offsets are in code units.
template <typename Unit, typename Forward>
void substring(const Unit* text, int32_t unitLength, int32_t start, int32_t count,
               Forward forward, const Unit** piece, int32_t* pieceUnits) {
  // The sums are 64-bit because start + count can exceed int32_t. A negative start uses up part of
  // the count: start -2 with count 5 gives first 0 and last 3, so three code points remain. A
  // negative count gives an empty piece.
  int64_t first = start;
  int64_t last = static_cast<int64_t>(start) + (count > 0 ? count : 0);
  if (first < 0) first = 0;
  int32_t begin = 0;
  // A start beyond the text stops at its end and yields an empty piece there, because the step
  // macros may only be applied to an offset below the length.
  for (int64_t i = 0; i < first && begin < unitLength; ++i) forward(text, begin, unitLength);
  int32_t end = begin;
  // The second walk goes on from begin, so both ends fall between code points. For UTF-8 "a",
  // U+1F600, "b" with start 1 and count 1, begin is 1 and end is 5, a piece of 4 bytes.
  for (int64_t i = first; i < last && end < unitLength; ++i) forward(text, end, unitLength);
  *piece = text + begin;
  *pieceUnits = end - begin;
}

// Ill-formed bytes still move the offset by at least one, so the loops in substring come to an
// end.
void forward8(const char* text, int32_t& offset, int32_t length) {
  U8_FWD_1(reinterpret_cast<const uint8_t*>(text), offset, length);
}
// A surrogate pair is one step of two units; an unpaired surrogate is a step of one.
void forward16(const uint16_t* text, int32_t& offset, int32_t length) {
  U16_FWD_1(units(text), offset, length);
}

// Leading and trailing trims over code units; side 0 leading, 1 trailing, 2 both.
void trim8(const char* text, int32_t length, const std::vector<uint32_t>& set, int side,
           const char** piece, int32_t* pieceLength) {
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
  int32_t begin = 0, end = length;
  if (side != 1) {
    while (begin < end) {
      // The decoding moves a copy of the offset, so begin passes a character only once it is known
      // to be in the set. With a blank in the set, "  ab" takes begin to 1, then 2, and stops at
      // "a". Ill-formed bytes match nothing and also stop the trim.
      int32_t next = begin;
      UChar32 c;
      U8_NEXT(s, next, end, c);
      if (!inSet(c, set)) break;
      begin = next;
    }
  }
  if (side != 0) {
    // The backward scan is bounded by begin, not 0, so a text trimmed away entirely by the first
    // loop ends as an empty piece, never a negative length.
    while (end > begin) {
      int32_t previous = end;
      UChar32 c;
      U8_PREV(s, begin, previous, c);
      if (!inSet(c, set)) break;
      end = previous;
    }
  }
  *piece = text + begin;
  *pieceLength = end - begin;
}

void trim16(const uint16_t* text, int32_t length, const std::vector<uint32_t>& set, int side,
            const uint16_t** piece, int32_t* pieceLength) {
  const UChar* s = units(text);
  // The length is in bytes and the offsets below are in units; an odd last byte is left out, so 7
  // bytes are treated as 3 units.
  int32_t begin = 0, end = length / 2;
  if (side != 1) {
    while (begin < end) {
      int32_t next = begin;
      UChar32 c;
      // Surrogate pairs are joined before the lookup, so the set may hold code points above
      // 0xFFFF. An unpaired surrogate comes back as its own value and, unlike ill-formed UTF-8,
      // can match a set member.
      U16_NEXT(s, next, end, c);
      if (!inSet(c, set)) break;
      begin = next;
    }
  }
  if (side != 0) {
    while (end > begin) {
      int32_t previous = end;
      UChar32 c;
      U16_PREV(s, begin, previous, c);
      if (!inSet(c, set)) break;
      end = previous;
    }
  }
  *piece = text + begin;
  *pieceLength = (end - begin) * 2;
}

// The class has no fields; all state lives in the handles. Each handle opened or cloned belongs to
// the caller until passed to the matching close method. An ICU converter carries conversion state,
// so concurrent users need a clone each.
class IcuWrapperImp : public IcuWrapper {
 public:
  IcuCollatorHandle* openCollator(const char** errorText) override {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("", &status);
    if (failed(status, nullptr, errorText)) {
      if (collator) ucol_close(collator);
      return nullptr;
    }
    return asHandle(collator);
  }

  IcuCollatorHandle* cloneCollator(IcuCollatorHandle* collator, const char** errorText) override {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* copy = ucol_clone(asCollator(collator), &status);
    if (failed(status, nullptr, errorText)) {
      if (copy) ucol_close(copy);
      return nullptr;
    }
    return asHandle(copy);
  }

  int collateUtf16(IcuCollatorHandle* collator, const uint16_t* a, int32_t lengthA,
                   const uint16_t* b, int32_t lengthB) override {
    // The last argument asks for code-point order, which differs from unit order above the
    // surrogates: U+FF5E sorts before U+10000, although the latter starts with the smaller unit
    // 0xD800. Callers should use only the sign of the result.
    if (collator == nullptr) return u_strCompare(units(a), lengthA / 2, units(b), lengthB / 2, true);
    return ucol_strcoll(asCollator(collator), units(a), lengthA / 2, units(b), lengthB / 2);
  }

  int collateUtf8(IcuCollatorHandle* collator, const char* a, int32_t lengthA, const char* b,
                  int32_t lengthB, bool* ok, const char** errorText) override {
    *ok = true;
    if (collator == nullptr) return compareBytes(a, lengthA, b, lengthB);
    UErrorCode status = U_ZERO_ERROR;
    int result = ucol_strcollUTF8(asCollator(collator), a, lengthA, b, lengthB, &status);
    // The 0 returned on failure is also the answer for equal texts, so the flag has to be tested
    // first.
    if (failed(status, ok, errorText)) return 0;
    return result;
  }

  bool containsUtf16(const uint16_t* a, int32_t lengthA, const uint16_t* b,
                     int32_t lengthB) override {
    if (lengthB / 2 == 0) return true;
    // This is a match of code units without the collator, so case and composed against decomposed
    // forms make a difference. ICU does not report a match that would split a surrogate pair.
    return u_strFindFirst(units(a), lengthA / 2, units(b), lengthB / 2) != nullptr;
  }

  void closeCollator(IcuCollatorHandle* collator) override { ucol_close(asCollator(collator)); }

  IcuConverterHandle* openConverter(const char** errorText) override {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("ISO-8859-1", &status);
    // Both callback calls share the status of the open, so one check covers all three steps and a
    // converter that could not be set up is closed. With the stop callback, U+20AC, which ISO
    // 8859-1 lacks, makes utf16ToAscii return 0 with the flag false.
    if (U_SUCCESS(status)) {
      // Unmappable characters fail the call rather than becoming substitution bytes.
      ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &status);
      ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    if (failed(status, nullptr, errorText)) {
      if (converter) ucnv_close(converter);
      return nullptr;
    }
    return asHandle(converter);
  }

  IcuConverterHandle* cloneConverter(IcuConverterHandle* converter,
                                     const char** errorText) override {
    UErrorCode status = U_ZERO_ERROR;
    // The clone takes over the callbacks of its source, so they are not set again.
    UConverter* copy = ucnv_clone(asConverter(converter), &status);
    if (failed(status, nullptr, errorText)) {
      if (copy) ucnv_close(copy);
      return nullptr;
    }
    return asHandle(copy);
  }

  int32_t asciiToUtf16(IcuConverterHandle* converter, const char* source, int32_t length,
                       uint16_t* target, int32_t capacity, bool* ok,
                       const char** errorText) override {
    *ok = true;
    if (length <= 0) return 0;  // ICU refuses an absent empty source
    UErrorCode status = U_ZERO_ERROR;
    // The capacity and the result count UTF-16 units here, not bytes.
    int32_t produced =
        ucnv_toUChars(asConverter(converter), units(target), capacity, source, length, &status);
    return converted(status, produced, ok, errorText);
  }

  int32_t utf16ToAscii(IcuConverterHandle* converter, const uint16_t* source, int32_t length,
                       char* target, int32_t capacity, bool* ok,
                       const char** errorText) override {
    *ok = true;
    if (length <= 0) return 0;  // ICU refuses an absent empty source
    UErrorCode status = U_ZERO_ERROR;
    // The source length is in UTF-16 units, the capacity and the result in bytes.
    int32_t produced =
        ucnv_fromUChars(asConverter(converter), target, capacity, units(source), length, &status);
    return converted(status, produced, ok, errorText);
  }

  int32_t toUpperUtf16(const uint16_t* source, int32_t length, uint16_t* target,
                       int32_t capacity, bool* ok, const char** errorText) override {
    *ok = true;
    if (length <= 0) return 0;  // ICU refuses an absent empty source
    UErrorCode status = U_ZERO_ERROR;
    // Case mapping can lengthen text: U+00DF becomes "SS", 2 bytes in and 4 out. A target too
    // small returns 0 here, not the length needed as the converter calls do.
    int32_t produced =
        u_strToUpper(units(target), capacity / 2, units(source), length / 2, "", &status);
    if (status == U_STRING_NOT_TERMINATED_WARNING) status = U_ZERO_ERROR;
    if (failed(status, ok, errorText)) return 0;
    return produced * 2;
  }

  int32_t toLowerUtf16(const uint16_t* source, int32_t length, uint16_t* target,
                       int32_t capacity, bool* ok, const char** errorText) override {
    *ok = true;
    if (length <= 0) return 0;  // ICU refuses an absent empty source
    UErrorCode status = U_ZERO_ERROR;
    // Lowercasing looks at context, for example a capital sigma at the end of a word, so a text
    // mapped in pieces can differ from one mapped whole.
    int32_t produced =
        u_strToLower(units(target), capacity / 2, units(source), length / 2, "", &status);
    if (status == U_STRING_NOT_TERMINATED_WARNING) status = U_ZERO_ERROR;
    if (failed(status, ok, errorText)) return 0;
    return produced * 2;
  }

  void closeConverter(IcuConverterHandle* converter) override {
    ucnv_close(asConverter(converter));
  }

  void substringUtf8(const char* text, int32_t length, int32_t start, int32_t count,
                     const char** piece, int32_t* pieceLength) override {
    substring(text, length, start, count, forward8, piece, pieceLength);
  }

  void substringUtf16(const uint16_t* text, int32_t length, int32_t start, int32_t count,
                      const uint16_t** piece, int32_t* pieceLength) override {
    int32_t pieceUnits = 0;
    substring(text, length / 2, start, count, forward16, piece, &pieceUnits);
    *pieceLength = pieceUnits * 2;
  }

  int32_t nextCodePointUtf8(const char* text, int32_t length, int32_t* offset) override {
    UChar32 c;
    // The offset must be below the length on entry. Ill-formed bytes return a negative value, yet
    // the offset still advances.
    U8_NEXT(reinterpret_cast<const uint8_t*>(text), *offset, length, c);
    return c;
  }

  int32_t nextCodePointUtf16(const uint16_t* text, int32_t length, int32_t* offset) override {
    // The caller's offset is in bytes: at offset 2, a surrogate pair moves unit from 1 to 3 and
    // the offset to 6.
    int32_t unit = *offset / 2;
    UChar32 c;
    U16_NEXT(units(text), unit, length / 2, c);
    *offset = unit * 2;
    return c;
  }

  void trimLeadingUtf8(const char* text, int32_t length, const std::vector<uint32_t>& set,
                       const char** piece, int32_t* pieceLength) override {
    trim8(text, length, set, 0, piece, pieceLength);
  }
  void trimTrailingUtf8(const char* text, int32_t length, const std::vector<uint32_t>& set,
                        const char** piece, int32_t* pieceLength) override {
    trim8(text, length, set, 1, piece, pieceLength);
  }
  void trimBothUtf8(const char* text, int32_t length, const std::vector<uint32_t>& set,
                    const char** piece, int32_t* pieceLength) override {
    trim8(text, length, set, 2, piece, pieceLength);
  }
  void trimLeadingUtf16(const uint16_t* text, int32_t length, const std::vector<uint32_t>& set,
                        const uint16_t** piece, int32_t* pieceLength) override {
    trim16(text, length, set, 0, piece, pieceLength);
  }
  void trimTrailingUtf16(const uint16_t* text, int32_t length, const std::vector<uint32_t>& set,
                         const uint16_t** piece, int32_t* pieceLength) override {
    trim16(text, length, set, 1, piece, pieceLength);
  }
  void trimBothUtf16(const uint16_t* text, int32_t length, const std::vector<uint32_t>& set,
                     const uint16_t** piece, int32_t* pieceLength) override {
    trim16(text, length, set, 2, piece, pieceLength);
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) IcuWrapper* getIcuWrapperObject() {
  return new IcuWrapperImp;
}

extern "C" __attribute__((visibility("default"))) void deleteIcuWrapperObject(IcuWrapper* wrapper) {
  // Handles still open are not closed by this, as the wrapper keeps no record of them.
  delete wrapper;
}
