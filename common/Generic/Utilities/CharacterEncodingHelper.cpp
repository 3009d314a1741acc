// Encoding ids: names, groups, byte orders, unit sizes, growth tables and character stepping.
// Everything here is constant data or a pure function of it, except the LOCAL steps, which
// follow the process's current C locale.
#include "common/Generic/Utilities/CharacterEncodingHelper.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "common/Generic/Utilities/InternalError.h"

namespace CharacterEncodingHelper {
namespace {

const char* const kSource = "CharacterEncodingHelper";

constexpr bool kHostIsBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

// Indexed by encoding id. The range tests below rely on this order: Unicode forms first, then
// LOCAL and the ASCII ids, EBCDIC and its code pages last.
const char* const kNames[kEncodingCount] = {
    "UTF-8",        "UTF-16",        "UTF-16BE",      "UTF-16LE",     "UTF-32",
    "UTF-32BE",     "UTF-32LE",      "LOCAL",         "ASCII",        "Default ASCII",
    "EBCDIC",       "CP37USA",       "CP297FRANCE",   "CP500GLOBAL",  "CP273GERMANY",
    "CP277DENMARK", "CP278SWEDEN",   "CP280ITALY",    "CP284SPAIN",   "CP285UK",
    "CP871ICELAND",
};

// Rows: source class, columns: target class (UTF-8, UTF-16, UTF-32, locale, single-byte).
const int kExpansionFactor[5][5] = {
    {1, 2, 4, 4, 1}, {2, 1, 2, 2, 1}, {1, 1, 1, 1, 1}, {4, 4, 4, 1, 1}, {4, 4, 4, 4, 1},
};

// Same rows and columns, but typical growth for one-byte characters, not an upper limit: UTF-16 to
// UTF-8 is 0.5 here and 2 above, since a 2-byte euro sign becomes 3 bytes.
const double kSizeRatio[5][5] = {
    {1.0, 2.0, 4.0, 1.0, 1.0},      {0.5, 1.0, 2.0, 0.5, 0.5},      {0.25, 0.5, 1.0, 0.25, 0.25},
    {1.0, 2.0, 4.0, 1.0, 1.0},      {1.0, 2.0, 4.0, 1.0, 1.0},
};

// Bytes that follow a UTF-8 lead byte: 0xE2 gives 2. Continuation bytes 0x80-0xBF give 0, so a
// stray one steps alone, and the old 5- and 6-byte leads are still counted.
constexpr signed char trailingBytes(int lead) {
  return lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : 5;
}

// Filled at compile time, so the table needs no initialization at run time.
struct TrailingTable {
  signed char counts[256];
  constexpr TrailingTable() : counts() {
    for (int i = 0; i < 256; ++i) counts[i] = trailingBytes(i);
  }
};
constexpr TrailingTable kTrailing;

void checkRange(EncodingEnum id, int line) {
  if (id < 0 || id >= kEncodingCount) reportInternalError(kSource, line);
}

// One 16-bit unit at p, in the byte order of the UTF-16 form id.
unsigned readUtf16Unit(EncodingEnum id, const unsigned char* p) {
  // Plain UTF-16 counts as native order too. An odd address or the other byte order goes through
  // the bytewise reads below.
  if (isNativeByteOrder(id) && (reinterpret_cast<uintptr_t>(p) & 1) == 0) {
    uint16_t unit;
    memcpy(&unit, p, sizeof unit);
    return unit;
  }
  if (id == kEncodingUtf16BE) return (p[0] << 8) | p[1];
  return p[0] | (p[1] << 8);
}

// The step of one LOCAL character; a NUL or an invalid sequence steps one byte.
int localStep(const char* p) {
  int n = mblen(p, MB_CUR_MAX);
  // At least 1, so that loops stepping through the text move on.
  return n > 0 ? n : 1;
}

}  // namespace

const char* getEncodingName(EncodingEnum id) {
  checkRange(id, 95);
  return kNames[id];
}

bool isValidEncoding(EncodingEnum id) {
  // Default ASCII has a name and lies in the range, yet is not accepted as an encoding.
  return id >= 0 && id < kEncodingCount && id != kEncodingDefaultAscii;
}

bool isUnicodeEncoding(EncodingEnum id) {
  checkRange(id, 105);
  return id <= kEncodingUtf32LE;
}

bool isEbcdicEncoding(EncodingEnum id) {
  checkRange(id, 110);
  // Covers plain EBCDIC and every code page after it.
  return id >= kEncodingEbcdic;
}

bool isNativeByteOrder(EncodingEnum id) {
  checkRange(id, 115);
  if (id == kEncodingUtf16BE || id == kEncodingUtf32BE) return kHostIsBigEndian;
  if (id == kEncodingUtf16LE || id == kEncodingUtf32LE) return !kHostIsBigEndian;
  // Byte-based encodings and the plain UTF-16 and UTF-32 forms count as native.
  return true;
}

int getByteOrder(EncodingEnum id) {
  if (id == kEncodingUtf16BE || id == kEncodingUtf32BE) return kByteOrderBigEndian;
  if (id == kEncodingUtf16LE || id == kEncodingUtf32LE) return kByteOrderLittleEndian;
  // No range check here: plain UTF-16 and UTF-32, byte-based encodings and unknown ids all end up
  // here.
  return kByteOrderNone;
}

EncodingEnum getNativeForm(EncodingEnum id) {
  // Plain UTF-16 is the only id accepted; UTF-32 is reported as an error too.
  if (id != kEncodingUtf16) reportInternalError(kSource, 129);
  return kHostIsBigEndian ? kEncodingUtf16BE : kEncodingUtf16LE;
}

bool isFixedWidth(EncodingEnum id) {
  checkRange(id, 134);
  // The variable-width encodings are UTF-8, the UTF-16 forms because of surrogate pairs, and
  // LOCAL.
  return !(id <= kEncodingUtf16LE || id == kEncodingLocal);
}

bool isGenericForm(EncodingEnum id) {
  return id == kEncodingUtf16 || id == kEncodingUtf32 || id == kEncodingDefaultAscii;
}

int getCodeUnitSize(EncodingEnum id) {
  checkRange(id, 143);
  if (id == kEncodingDefaultAscii) reportInternalError(kSource, 144);
  if (id >= kEncodingUtf16 && id <= kEncodingUtf16LE) return 2;
  if (id >= kEncodingUtf32 && id <= kEncodingUtf32LE) return 4;
  return 1;
}

int getEncodingClass(EncodingEnum id) {
  checkRange(id, 151);
  // The result indexes both 5 x 5 tables. The order of the tests matters, as each upper limit
  // relies on the lower ids being gone.
  if (id == kEncodingUtf8) return 0;
  if (id <= kEncodingUtf16LE) return 1;
  if (id <= kEncodingUtf32LE) return 2;
  if (id == kEncodingLocal) return 3;
  return 4;
}

int getMaximumExpansionFactor(EncodingEnum from, EncodingEnum to) {
  // UTF-8 to UTF-16 reads row 0, column 1, which is 2: 10 bytes need at most 20.
  return kExpansionFactor[getEncodingClass(from)][getEncodingClass(to)];
}

double getSizeRatio(EncodingEnum from, EncodingEnum to) {
  return kSizeRatio[getEncodingClass(from)][getEncodingClass(to)];
}

const signed char* getUtf8TrailingByteCounts() { return kTrailing.counts; }

void getNextCharacter(EncodingEnum id, const char* position, const char** next) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(position);
  switch (id) {
    // Only the lead byte is looked at, so next can lie beyond the end of a cut text; callers
    // compare it with their end.
    case kEncodingUtf8:
      *next = position + 1 + kTrailing.counts[*p];
      return;
    case kEncodingUtf16:
    case kEncodingUtf16BE:
    case kEncodingUtf16LE: {
      // A high surrogate takes the unit behind it along unchecked: U+1F600 is D83D DE00 and steps
      // 4 bytes.
      unsigned unit = readUtf16Unit(id, p);
      *next = position + (unit >= 0xD800 && unit <= 0xDBFF ? 4 : 2);
      return;
    }
    case kEncodingUtf32:
    case kEncodingUtf32BE:
    case kEncodingUtf32LE:
      *next = position + 4;
      return;
    case kEncodingLocal:
      *next = position + localStep(position);
      return;
    case kEncodingAscii:
    case kEncodingEbcdic:
      *next = position + 1;
      return;
    default:
      // Single code pages such as CP37USA and Default ASCII arrive here; callers pass the plain
      // ASCII or EBCDIC id.
      reportInternalError(kSource, 199);
  }
}

long wholeCharacterPrefix(const char* text, long byteLength, long limit, EncodingEnum id) {
  if (byteLength <= limit) return byteLength;
  switch (getEncodingClass(id)) {
    // Rounds down to whole 4-byte units: a limit of 10 keeps 8.
    case 2: return limit - limit % 4;
    case 4: return limit;
    default: break;
  }
  long kept = 0;
  // Steps from the start, because a cut point alone does not show where a character begins. For
  // "a" and a 3-byte euro sign with limit 3, the second step would reach 4, so 1 byte is kept.
  while (kept < limit) {
    const char* next = nullptr;
    getNextCharacter(id, text + kept, &next);
    const long step = next - (text + kept);
    if (step <= 0 || kept + step > limit) break;
    kept += step;
  }
  return kept;
}

long countCharacters(const char* text, long byteLength, EncodingEnum id) {
  const char* end = text + byteLength;
  switch (id) {
    case kEncodingUtf8: {
      long count = 0;
      const char* p = text;
      while (p < end) {
        p += 1 + kTrailing.counts[static_cast<unsigned char>(*p)];
        ++count;
      }
      // A last character cut short carries p past the end, and the text counts as malformed.
      return p == end ? count : -1;
    }
    case kEncodingUtf16:
    case kEncodingUtf16BE:
    case kEncodingUtf16LE: {
      long count = 0;
      const char* p = text;
      // Stops at a single odd byte as well; that byte, or a surrogate pair cut in half, leaves p
      // different from end and gives -1.
      while (end - p > 1) {
        getNextCharacter(id, p, &p);
        ++count;
      }
      return p == end ? count : -1;
    }
    case kEncodingUtf32:
    case kEncodingUtf32BE:
    case kEncodingUtf32LE:
      return byteLength % 4 == 0 ? byteLength / 4 : -1;
    case kEncodingLocal: {
      // Resets the shift state that mblen keeps between calls, so that counting starts fresh.
      mblen(nullptr, 0);
      long count = 0;
      const char* p = text;
      while (p < end) {
        int n = mblen(p, end - p);
        // A NUL ends the count early, and the characters before it are the result.
        if (n == 0) return count;
        if (n < 0) return -1;
        ++count;
        p += n;
      }
      return count;
    }
    case kEncodingAscii:
    case kEncodingEbcdic:
      return byteLength;
    default:
      reportInternalError(kSource, 248);
  }
}

const char* skipCharacters(long n, const char* text, long byteLength, EncodingEnum id) {
  const char* p = text;
  // n counts from 1: n = 1 returns text itself, n = 3 steps twice. byteLength does not bound the
  // steps, so the text must hold at least n - 1 characters.
  for (long i = 1; i < n; ++i) getNextCharacter(id, p, &p);
  return p;
}

int getCharsetCode(EncodingEnum id) {
  checkRange(id, 259);
  if (id == kEncodingDefaultAscii) return 0;
  if (id == kEncodingAscii) return 1;
  // Ids 10 to 20 become codes 2 to 12; getEncodingOfCharset adds the 8 back.
  if (id >= kEncodingEbcdic) return id - 8;
  if (id == kEncodingUtf8) return 13;
  // All three UTF-16 forms share one code, as do those of UTF-32. The byte order is lost, which is
  // why the way back needs nativeOrder.
  if (id <= kEncodingUtf16LE) return 14;
  if (id <= kEncodingUtf32LE) return 15;
  return 16;
}

EncodingEnum getEncodingOfCharset(int charsetCode, bool nativeOrder) {
  if (charsetCode == 1) return kEncodingAscii;
  if (charsetCode >= 2 && charsetCode <= 12) return charsetCode + 8;
  if (charsetCode == 13) return kEncodingUtf8;
  // On a little-endian host nativeOrder true differs from kHostIsBigEndian and picks LE, false
  // equals it and picks BE.
  if (charsetCode == 14)
    return nativeOrder == kHostIsBigEndian ? kEncodingUtf16BE : kEncodingUtf16LE;
  if (charsetCode == 15)
    return nativeOrder == kHostIsBigEndian ? kEncodingUtf32BE : kEncodingUtf32LE;
  if (charsetCode == 16) return kEncodingLocal;
  // Code 0 and unknown codes become Default ASCII, matching the 0 that getCharsetCode returns for
  // it.
  return kEncodingDefaultAscii;
}

EncodingEnum getGenericEncodingOfCharset(int charsetCode) {
  switch (charsetCode) {
    case 1: return kEncodingAscii;
    case 13: return kEncodingUtf8;
    case 14: return kEncodingUtf16;
    case 15: return kEncodingUtf32;
    case 16: return kEncodingLocal;
    // Unlike getEncodingOfCharset, this refuses code 0 and the EBCDIC codes 2 to 12.
    default: reportInternalError(kSource, 292);
  }
}

}  // namespace CharacterEncodingHelper

// These forms take and return plain int, with 1 or 0 for yes or no; ids are checked only where the
// called function does so.
int character_encoding_is_native_order(int id) {
  return CharacterEncodingHelper::isNativeByteOrder(id);
}
int character_encoding_is_unicode(int id) { return CharacterEncodingHelper::isUnicodeEncoding(id); }
int character_encoding_is_ebcdic(int id) { return CharacterEncodingHelper::isEbcdicEncoding(id); }
int character_encoding_get_expansion_factor(int from, int to) {
  return CharacterEncodingHelper::getMaximumExpansionFactor(from, to);
}
double character_encoding_get_size_ratio(int from, int to) {
  return CharacterEncodingHelper::getSizeRatio(from, to);
}
const char* character_encoding_get_name(int id) {
  return CharacterEncodingHelper::getEncodingName(id);
}
int character_encoding_get_byte_order(int id) { return CharacterEncodingHelper::getByteOrder(id); }
int character_encoding_is_valid(int id) { return CharacterEncodingHelper::isValidEncoding(id); }
int character_encoding_get_code_unit_size(int id) {
  return CharacterEncodingHelper::getCodeUnitSize(id);
}
