// Comparison routines of key parts (see vhkeyrtn.h). They read only the two values and the
// part's parameter and keep no state, so concurrent sorts may share them; only a locale compare
// of a value of 1024 bytes or more takes a scratch buffer from the heap. Weight strings of a
// collating transform are produced as they are compared, never built.
#include "engine/definitions/vhkeyrtn.h"

#include <langinfo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/Generic/Utilities/EbcdicAsciiConverter.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/UnicodeComparator.h"
#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/ValueHandling/DatePartWriters.h"
#include "common/ValueHandling/DateTimeEdit.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhlocale.h"
#include "engine/conversions/vhcolseq.h"
#include "engine/conversions/vhedate.h"
#include "engine/conversions/vhsignfm.h"
#include "engine/conversions/IcuUtilityCreatorOfVarnholt.h"
#include "engine/execution/RunContext.h"
#include "engine/conversions/VHUnicode.h"
#include "engine/conversions/vhwideloc.h"
#include "engine/sort/vh2to2.h"

namespace {

int sign(int value) { return (value > 0) - (value < 0); }

// One edited number, cut into its sign and the raw ranges of its integer and fraction digits.
struct EditedNumber {
  bool negative;
  const unsigned char* integer;      // after the sign and leading zeros and separators
  const unsigned char* integerEnd;   // at the decimal character or the value's end
  const unsigned char* fraction;     // after the decimal character (== fractionEnd when none)
  const unsigned char* fractionEnd;  // at the first non-digit
  int32_t integerDigits;             // digits in [integer, integerEnd), separators not counted
};

// Length of the grouping separator at p (the grouping character, followed by the whole rest of a
// multi-character separator), 0 when none stands there.
int32_t separatorAt(const unsigned char* p, const unsigned char* end, const NumericTextWorkArea* t) {
  if (t->groupingCharacter == '0' || *p != t->groupingCharacter) return 0;
  if (t->separatorRest == nullptr) return 1;
  if (end - p - 1 < t->separatorRestLength) return 0;
  if (std::memcmp(p + 1, t->separatorRest, static_cast<size_t>(t->separatorRestLength)) != 0)
    return 0;
  return 1 + t->separatorRestLength;
}

EditedNumber cutEdited(const unsigned char* p, int32_t length, const NumericTextWorkArea* t) {
  const unsigned char* end = p + (length > 0 ? length : 0);
  while (p < end && t->skipFlags[*p] != 0) ++p;
  EditedNumber n{};
  if (p < end) {
    if (*p == '-' || (*p == '0' && t->groupingStyle != 0)) {
      n.negative = true;
      ++p;
    } else if (*p == '+') {
      ++p;
    }
  }
  // The value ends at any character that is not a digit, a separator or the decimal character,
  // and before a grouping character that does not begin a whole separator.
  const unsigned char* q = p;
  while (q < end) {
    if (t->digitFlags[*q] != 0 || *q == t->decimalCharacter) {
      ++q;
      continue;
    }
    int32_t s = separatorAt(q, end, t);
    if (s == 0) break;
    q += s;
  }
  end = q;
  for (;;) {
    if (p < end && *p == '0') {
      ++p;
      continue;
    }
    int32_t s = p < end ? separatorAt(p, end, t) : 0;
    if (s == 0) break;
    p += s;
  }
  n.integer = p;
  while (p < end && *p != t->decimalCharacter) {
    if (t->digitFlags[*p] != 0) {
      ++n.integerDigits;
      ++p;
    } else {
      int32_t s = separatorAt(p, end, t);
      p += s > 0 ? s : 1;
    }
  }
  n.integerEnd = p;
  if (p < end) ++p;  // the decimal character
  n.fraction = p;
  while (p < end && t->digitFlags[*p] != 0) ++p;
  n.fractionEnd = p;
  return n;
}

// The next integer digit at or after p, skipping separators; null at the end.
const unsigned char* nextDigit(const unsigned char* p, const unsigned char* end,
                               const NumericTextWorkArea* t) {
  while (p < end && t->digitFlags[*p] == 0) {
    int32_t s = separatorAt(p, end, t);
    p += s > 0 ? s : 1;
  }
  return p < end ? p : nullptr;
}

bool isZero(const EditedNumber& n) {
  // Leading zeros are gone: a zero has no integer digit and only '0's in its fraction.
  if (n.integerDigits != 0) return false;
  for (const unsigned char* p = n.fraction; p < n.fractionEnd; ++p)
    if (*p != '0') return false;
  return true;
}

// Magnitude comparison of two fractions walked in parallel: the first different digit decides;
// when one runs out, the one with a non-zero digit left is greater.
int compareFractions(const unsigned char* a, const unsigned char* aEnd, const unsigned char* b,
                     const unsigned char* bEnd, const NumericTextWorkArea* t) {
  while (a < aEnd && b < bEnd && t->digitFlags[*a] != 0 && t->digitFlags[*b] != 0) {
    if (*a != *b) return *a < *b ? -1 : 1;
    ++a;
    ++b;
  }
  while (a < aEnd && *a == '0') ++a;
  while (b < bEnd && *b == '0') ++b;
  bool aMore = a < aEnd && t->digitFlags[*a] != 0;
  bool bMore = b < bEnd && t->digitFlags[*b] != 0;
  return static_cast<int>(aMore) - static_cast<int>(bMore);
}

}  // namespace

void vh_numeric_text_area_init(NumericTextWorkArea* area, unsigned char decimalCharacter,
                               unsigned char groupingCharacter, int32_t groupingStyle) {
  std::memset(area, 0, sizeof *area);
  for (int c = '0'; c <= '9'; ++c) area->digitFlags[c] = 1;
  area->skipFlags[static_cast<unsigned char>(' ')] = 1;
  area->skipFlags[static_cast<unsigned char>('\t')] = 1;
  area->decimalCharacter = decimalCharacter;
  area->groupingCharacter = groupingCharacter;
  area->groupingStyle = groupingStyle;
}

int vh_compare_collated(const unsigned char* value1, const unsigned char* value2,
                        const int32_t* length1, const int32_t* length2, void** tableSlot) {
  const unsigned char* table = static_cast<const unsigned char*>(*tableSlot);
  int32_t n = *length1 < *length2 ? *length1 : *length2;
  for (int32_t k = 0; k < n; ++k) {
    if (table[value1[k]] != table[value2[k]]) return table[value1[k]] < table[value2[k]] ? -1 : 1;
  }
  return sign(*length1 - *length2);
}

int vh_compare_bits(const unsigned char* value1, int32_t bitLength1, const unsigned char* value2,
                    int32_t bitLength2, int32_t bitOffset) {
  auto byteCount = [bitOffset](int32_t bits) {
    return bits > 0 ? (bitOffset + bits + 7) / 8 : 0;
  };
  auto byteAt = [bitOffset](const unsigned char* v, int32_t bits, int32_t count, int32_t k) {
    if (k >= count) return 0u;
    unsigned b = v[k];
    if (k == 0) b = (b << bitOffset) & 0xFFu;
    if (count == 1) return b & ((0xFFu << (8 - bits)) & 0xFFu);
    if (k == count - 1) {
      int32_t tail = (bitOffset + bits) % 8;
      if (tail != 0) b &= (0xFFu << (8 - tail)) & 0xFFu;
    }
    return b;
  };
  int32_t count1 = byteCount(bitLength1);
  int32_t count2 = byteCount(bitLength2);
  int32_t count = count1 > count2 ? count1 : count2;
  for (int32_t k = 0; k < count; ++k) {
    unsigned a = byteAt(value1, bitLength1, count1, k);
    unsigned b = byteAt(value2, bitLength2, count2, k);
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

int vh_compare_edited_numeric(const unsigned char* value1, const unsigned char* value2,
                              const int32_t* length1, const int32_t* length2, void** areaSlot) {
  const NumericTextWorkArea* t = static_cast<const NumericTextWorkArea*>(*areaSlot);
  EditedNumber a = cutEdited(value1, *length1, t);
  EditedNumber b = cutEdited(value2, *length2, t);
  if (a.negative != b.negative) {
    if (isZero(a) && isZero(b)) return 0;
    return a.negative ? -1 : 1;
  }
  int magnitude = 0;
  if (a.integerDigits != b.integerDigits) {
    magnitude = a.integerDigits < b.integerDigits ? -1 : 1;
  } else {
    const unsigned char* p = a.integer;
    const unsigned char* q = b.integer;
    for (;;) {
      p = nextDigit(p, a.integerEnd, t);
      q = nextDigit(q, b.integerEnd, t);
      if (p == nullptr || q == nullptr) break;
      if (*p != *q) {
        magnitude = *p < *q ? -1 : 1;
        break;
      }
      ++p;
      ++q;
    }
    if (magnitude == 0)
      magnitude = compareFractions(a.fraction, a.fractionEnd, b.fraction, b.fractionEnd, t);
  }
  return a.negative ? -magnitude : magnitude;
}

int32_t vh_edited_numeric_plain(const unsigned char* value, int32_t length,
                                const NumericTextWorkArea* area, char* out, int32_t room) {
  const EditedNumber n = cutEdited(value, length, area);
  int32_t at = 0;
  const auto put = [&](char c) {
    if (at < room) out[at] = c;
    ++at;
  };
  if (n.negative && !isZero(n)) put('-');
  if (n.integerDigits == 0) put('0');
  for (const unsigned char* p = nextDigit(n.integer, n.integerEnd, area); p != nullptr;
       p = nextDigit(p + 1, n.integerEnd, area)) {
    put(static_cast<char>(*p));
  }
  put('.');
  for (const unsigned char* p = n.fraction; p < n.fractionEnd && area->digitFlags[*p] != 0; ++p)
    put(static_cast<char>(*p));
  return at <= room ? at : -1;
}

int vh_compare_normalised_number(const unsigned char* value1, const unsigned char* value2,
                                 const int32_t* length1, const int32_t* length2,
                                 void** areaSlot) {
  const NumericTextWorkArea* t = static_cast<const NumericTextWorkArea*>(*areaSlot);
  // Each text is read within its own length and never past it.
  struct Parts {
    bool negative;
    const unsigned char* integer;
    int32_t integerLength;
    const unsigned char* fraction;
    const unsigned char* fractionEnd;
  };
  auto split = [t](const unsigned char* text, int32_t length) {
    Parts parts{};
    const unsigned char* end = text + (length > 0 ? length : 0);
    const unsigned char* p = text;
    parts.negative = p < end && (*p == '-' || *p == '0');
    if (parts.negative) ++p;
    parts.integer = p;
    while (p < end && t->digitFlags[*p] != 0) ++p;
    parts.integerLength = static_cast<int32_t>(p - parts.integer);
    parts.fraction = p;
    parts.fractionEnd = p;
    if (p < end && *p == t->decimalCharacter) {
      parts.fraction = ++p;
      while (p < end && t->digitFlags[*p] != 0) ++p;
      parts.fractionEnd = p;
    }
    return parts;
  };
  const Parts a = split(value1, *length1);
  const Parts b = split(value2, *length2);
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  int magnitude;
  if (a.integerLength != b.integerLength) {
    magnitude = a.integerLength < b.integerLength ? -1 : 1;
  } else {
    magnitude = a.integerLength == 0
                    ? 0
                    : sign(std::memcmp(a.integer, b.integer, static_cast<size_t>(a.integerLength)));
    if (magnitude == 0)
      magnitude = compareFractions(a.fraction, a.fractionEnd, b.fraction, b.fractionEnd, t);
  }
  return a.negative ? -magnitude : magnitude;
}

int vh_compare_number_text(const unsigned char* value1, const unsigned char* value2,
                           const int32_t* length1, const int32_t* length2, void** /*unusedSlot*/) {
  const int32_t l1 = *length1;
  const int32_t l2 = *length2;
  const int32_t n = l1 < l2 ? l1 : l2;
  int r = 0;
  for (int32_t k = 0; k < n && r == 0; ++k)
    if (value1[k] != value2[k]) r = value1[k] < value2[k] ? -1 : 1;
  for (int32_t k = n; k < l1 && r == 0; ++k)
    if (value1[k] != '0') r = value1[k] > '0' ? 1 : -1;
  for (int32_t k = n; k < l2 && r == 0; ++k)
    if (value2[k] != '0') r = value2[k] > '0' ? -1 : 1;
  if (l1 > 0 && l2 > 0 && value1[0] == 0 && value2[0] == 0) r = -r;
  return r;
}

namespace {

constexpr int32_t kLocaleStackBuffer = 1024;

// A NUL-terminated copy of a value: in the caller's stack buffer when it fits, else allocated.
class CollationText {
 public:
  CollationText(const unsigned char* value, int32_t length, char* stackBuffer, int32_t fillTo = 0,
                unsigned char fill = ' ')
      : length_(length > fillTo ? length : fillTo) {
    text_ = length_ + 1 <= kLocaleStackBuffer ? stackBuffer : new char[length_ + 1];
    if (length > 0) std::memcpy(text_, value, static_cast<size_t>(length));
    if (length_ > length) std::memset(text_ + length, fill, static_cast<size_t>(length_ - length));
    text_[length_] = '\0';
    heap_ = text_ != stackBuffer;
  }
  ~CollationText() {
    if (heap_) delete[] text_;
  }
  CollationText(const CollationText&) = delete;
  CollationText& operator=(const CollationText&) = delete;
  const char* text() const { return text_; }
  int32_t length() const { return length_; }

 private:
  char* text_;
  int32_t length_;
  bool heap_ = false;
};

// Collates two NUL-terminated copies segment by segment over their lengths.
int collateSegments(const CollationText& a, const CollationText& b) {
  const char* pa = a.text();
  const char* pb = b.text();
  const char* endA = pa + a.length();
  const char* endB = pb + b.length();
  for (;;) {
    int r = std::strcoll(pa, pb);
    if (r != 0) return r < 0 ? -1 : 1;
    const char* nextA = pa + std::strlen(pa);
    const char* nextB = pb + std::strlen(pb);
    bool moreA = nextA < endA;
    bool moreB = nextB < endB;
    if (!moreA && !moreB) return 0;
    pa = moreA ? nextA + 1 : endA;  // endA points at the terminating NUL: an empty text
    pb = moreB ? nextB + 1 : endB;
  }
}

unsigned char fillOf(void** slot) { return *reinterpret_cast<const unsigned char*>(slot); }

}  // namespace

int vh_locale_compare(const unsigned char* value1, const unsigned char* value2, int32_t length1,
                      int32_t length2) {
  char buffer1[kLocaleStackBuffer];
  char buffer2[kLocaleStackBuffer];
  CollationText a(value1, length1 > 0 ? length1 : 0, buffer1);
  CollationText b(value2, length2 > 0 ? length2 : 0, buffer2);
  return collateSegments(a, b);
}

int vh_locale_compare_lengths(const unsigned char* value1, const unsigned char* value2,
                              const int32_t* length1, const int32_t* length2,
                              void** /*unusedSlot*/) {
  return vh_locale_compare(value1, value2, *length1, *length2);
}

int vh_locale_compare_wide(const unsigned char* value1, const unsigned char* value2,
                           const int32_t* length1, const int32_t* length2, void** formSlot) {
  const auto* form = static_cast<const WideLocaleForm*>(*formSlot);
  thread_local std::vector<char> first;
  thread_local std::vector<char> second;
  const int32_t l1 = *length1 > 0 ? *length1 : 0;
  const int32_t l2 = *length2 > 0 ? *length2 : 0;
  const auto room1 = static_cast<size_t>(vh_wide_locale_room(l1, form->width));
  const auto room2 = static_cast<size_t>(vh_wide_locale_room(l2, form->width));
  if (first.size() < room1) first.resize(room1);
  if (second.size() < room2) second.resize(room2);
  const int32_t n1 = vh_wide_locale_text(*form, value1, l1, first.data());
  const int32_t n2 = vh_wide_locale_text(*form, value2, l2, second.data());
  return vh_locale_compare(reinterpret_cast<const unsigned char*>(first.data()),
                           reinterpret_cast<const unsigned char*>(second.data()), n1, n2);
}

int vh_locale_compare_padded(const unsigned char* value1, const unsigned char* value2,
                             const int32_t* length1, const int32_t* length2, void** fillSlot) {
  const int32_t l1 = *length1 > 0 ? *length1 : 0;
  const int32_t l2 = *length2 > 0 ? *length2 : 0;
  const int32_t longer = l1 > l2 ? l1 : l2;
  const unsigned char fill = fillOf(fillSlot);
  char buffer1[kLocaleStackBuffer];
  char buffer2[kLocaleStackBuffer];
  CollationText a(value1, l1, buffer1, longer, fill);
  CollationText b(value2, l2, buffer2, longer, fill);
  return collateSegments(a, b);
}

int vh_locale_compare_fill(const unsigned char* value1, const unsigned char* value2,
                           const int32_t* length1, const int32_t* length2, void** fillSlot) {
  const int32_t l1 = *length1 > 0 ? *length1 : 0;
  const int32_t l2 = *length2 > 0 ? *length2 : 0;
  const int32_t common = l1 < l2 ? l1 : l2;
  int r = vh_locale_compare(value1, value2, common, common);
  if (r != 0 || l1 == l2) return r;
  const unsigned char fill = fillOf(fillSlot);
  const bool firstLonger = l1 > l2;
  const unsigned char* rest = firstLonger ? value1 : value2;
  const int32_t restEnd = firstLonger ? l1 : l2;
  int32_t k = common;
  while (k < restEnd && rest[k] == fill) ++k;
  const char fillText[2] = {static_cast<char>(fill), '\0'};
  for (; k < restEnd; ++k) {
    const char one[2] = {static_cast<char>(rest[k]), '\0'};
    int c = std::strcoll(one, fillText);
    if (c != 0) {
      int longerResult = c < 0 ? -1 : 1;
      return firstLonger ? longerResult : -longerResult;
    }
  }
  return 0;
}

int vh_locale_collates_bytes() {
#if defined(__GLIBC__)
  // A locale without collating rules (C, POSIX, C.UTF-8) is one whose strcoll is strcmp. The
  // count is a word of the locale's data that nl_langinfo hands back in the pointer's place,
  // as the C library's own union of the two holds it (the rest of the pointer is not the
  // count's).
  union {
    const char* string;
    uint32_t word;
  } rules{};
  rules.string = nl_langinfo(_NL_COLLATE_NRULES);
  return rules.word == 0 ? 1 : 0;
#else
  return 0;
#endif
}

LocaleCompareRoutine vh_select_locale_compare(int padding) {
  if (padding == 0) return &vh_locale_compare_lengths;
  return MB_CUR_MAX == 1 ? &vh_locale_compare_fill : &vh_locale_compare_padded;
}

namespace {

// One side of a weight-string comparison: the weights of the value produced byte by byte, one
// level at a time. Ignored characters yield nothing; no fill is produced, so a value's ignored
// characters leave no trace whatever its length.
class WeightCursor {
 public:
  // A value of length bytes, read as if filled with the pad byte up to padTo bytes.
  WeightCursor(const CollationTable* table, const unsigned char* value, int32_t length,
               int32_t padTo = 0, unsigned char pad = ' ')
      : value_(value), length_(length > 0 ? length : 0), pad_(pad) {
    total_ = padTo > length_ ? padTo : length_;
    if (table->levelCount > 0) {
      levels_ = table->levels;
      levelCount_ = table->levelCount;
    } else {
      single_ = table;
      levels_ = &single_;
      levelCount_ = 1;
    }
  }

  // The next weight byte of the current level, or -1 at the level's end.
  int next() {
    while (at_ >= pending_) {
      if (input_ >= total_) return -1;
      refill();
    }
    return weights_[at_++];
  }

  // Moves to the next level; false when there is none.
  bool nextLevel() {
    input_ = 0;
    at_ = pending_ = 0;
    return ++level_ < levelCount_;
  }

 private:
  // The weights of the next input byte (or contracted pair) of the current level.
  void refill() {
    const CollationTable* t = levels_[level_];
    const unsigned char b = byteAt(input_);
    at_ = 0;
    pending_ = 0;
    switch (t->width) {
      case 1:
        if (t->lengths == nullptr || t->lengths[b] != 0) weights_[pending_++] = t->weights[b];
        ++input_;
        return;
      case 2: {
        const int k = t->lengths != nullptr ? t->lengths[b] : 1;
        if (k > 0) weights_[pending_++] = t->weights[2 * b];
        if (k > 1) weights_[pending_++] = t->weights[2 * b + 1];
        ++input_;
        return;
      }
      case 4: {
        const TwoToTwoTable* table = t->twoToTwo;
        const ContractionList* list = table->entries[b].list;
        if (list != nullptr && input_ + 1 < total_) {
          const unsigned char c = byteAt(input_ + 1);
          for (int32_t k = 0; k < list->count; ++k) {
            if (list->second[k] != c) continue;
            pending_ = list->lengths[k] & k2to2LengthMask;
            std::memcpy(weights_, list->weights[k], static_cast<size_t>(pending_));
            input_ += 2;
            return;
          }
        }
        pending_ = table->lengths[b] & k2to2LengthMask;
        std::memcpy(weights_, table->entries[b].weight, static_cast<size_t>(pending_));
        ++input_;
        return;
      }
      default:
        vhinterr("VHATBRK", 1);
    }
  }

  unsigned char byteAt(int32_t i) const { return i < length_ ? value_[i] : pad_; }

  const CollationTable* single_ = nullptr;
  const CollationTable* const* levels_;
  int32_t levelCount_;
  int32_t level_ = 0;
  const unsigned char* value_;
  int32_t length_;
  unsigned char pad_;
  int32_t total_;      // the length with the padding
  int32_t input_ = 0;  // next input byte of the level
  unsigned char weights_[8];
  int32_t pending_ = 0;
  int32_t at_ = 0;
};

// The value through a one-to-one table, ignored characters dropped; the output's length.
int32_t weighOneToOne(const CollationTable* t, const unsigned char* value, int32_t length,
                      unsigned char* output) {
  int32_t n = 0;
  for (int32_t k = 0; k < length; ++k) {
    const unsigned char b = value[k];
    if (t->lengths == nullptr || t->lengths[b] != 0) output[n++] = t->weights[b];
  }
  return n;
}

}  // namespace

namespace {

int compareCursors(WeightCursor& a, WeightCursor& b) {
  for (;;) {
    const int x = a.next();
    const int y = b.next();
    if (x != y) return x < y ? -1 : 1;  // a level that ends first (-1) orders first
    if (x >= 0) continue;
    if (!a.nextLevel()) return 0;
    b.nextLevel();
  }
}

// One weight byte per input byte, some bytes ignored (the usual NULLCHAR sequence): each side
// steps over its ignored bytes and the weights are compared in place.
int compareOneToOne(const CollationTable* t, const unsigned char* a, int32_t la,
                    const unsigned char* b, int32_t lb) {
  const uint8_t* weights = t->weights;
  const uint8_t* lengths = t->lengths;
  int32_t i = 0;
  int32_t j = 0;
  for (;;) {
    while (i < la && lengths[a[i]] == 0) ++i;
    while (j < lb && lengths[b[j]] == 0) ++j;
    if (i == la || j == lb) return (i < la) - (j < lb);  // the side with weights left is greater
    const uint8_t x = weights[a[i++]];
    const uint8_t y = weights[b[j++]];
    if (x != y) return x < y ? -1 : 1;
  }
}

}  // namespace

int vh_compare_weight_strings(const unsigned char* value1, const unsigned char* value2,
                              const int32_t* length1, const int32_t* length2, void** tableSlot) {
  const auto* table = static_cast<const CollationTable*>(*tableSlot);
  if (table->levelCount == 0 && table->width == 1 && table->lengths != nullptr)
    return compareOneToOne(table, value1, *length1 > 0 ? *length1 : 0, value2,
                           *length2 > 0 ? *length2 : 0);
  WeightCursor a(table, value1, *length1);
  WeightCursor b(table, value2, *length2);
  return compareCursors(a, b);
}

int32_t vh_first_level_weights(const CollationTable* table, const unsigned char* value,
                               int32_t length, unsigned char* out, int32_t room) {
  WeightCursor cursor(table, value, length);
  int32_t n = 0;
  for (int w; n < room && (w = cursor.next()) > 0;) out[n++] = static_cast<unsigned char>(w);
  return n;
}

int32_t vh_level_weights_room(const CollationTable* table, int32_t length) {
  return 2 * table->width * (length > 0 ? length : 0) + 4;
}

int32_t vh_level_weight_string(const CollationTable* table, const unsigned char* value,
                               int32_t length, unsigned char* out) {
  WeightCursor cursor(table, value, length);
  int32_t n = 0;
  for (;;) {
    // A weight of 0 or 1 takes two bytes, so that the 0 behind each level orders below them all.
    for (int w; (w = cursor.next()) >= 0;) {
      if (w <= 1) out[n++] = 1;
      out[n++] = static_cast<unsigned char>(w <= 1 ? w + 1 : w);
    }
    out[n++] = 0;
    if (!cursor.nextLevel()) return n;
  }
}

int vh_compare_weight_strings_padded(const unsigned char* value1, const unsigned char* value2,
                                     const int32_t* length1, const int32_t* length2,
                                     void** paddingSlot) {
  const auto* padding = static_cast<const CollatedPadding*>(*paddingSlot);
  int32_t longer = *length1 > *length2 ? *length1 : *length2;
  if (padding->length > longer) longer = padding->length;
  WeightCursor a(padding->table, value1, *length1, longer, padding->fill);
  WeightCursor b(padding->table, value2, *length2, longer, padding->fill);
  return compareCursors(a, b);
}

namespace {

// Weighs both values (each filled with the fill byte up to padTo bytes) and collates them.
int collateWeighed(const CollationTable* table, const unsigned char* value1, int32_t l1,
                   const unsigned char* value2, int32_t l2, int32_t padTo, unsigned char fill) {
  const int32_t room1 = l1 > padTo ? l1 : padTo;
  const int32_t room2 = l2 > padTo ? l2 : padTo;
  unsigned char stack1[kLocaleStackBuffer];
  unsigned char stack2[kLocaleStackBuffer];
  // A value too long for the stack buffer is weighed into the heap, as the locale compare copies.
  std::unique_ptr<unsigned char[]> heap1(room1 > kLocaleStackBuffer ? new unsigned char[room1]
                                                                    : nullptr);
  std::unique_ptr<unsigned char[]> heap2(room2 > kLocaleStackBuffer ? new unsigned char[room2]
                                                                    : nullptr);
  unsigned char* w1 = heap1 ? heap1.get() : stack1;
  unsigned char* w2 = heap2 ? heap2.get() : stack2;
  int32_t n1 = weighOneToOne(table, value1, l1, w1);
  int32_t n2 = weighOneToOne(table, value2, l2, w2);
  for (int32_t k = l1; k < padTo; ++k) n1 += weighOneToOne(table, &fill, 1, w1 + n1);
  for (int32_t k = l2; k < padTo; ++k) n2 += weighOneToOne(table, &fill, 1, w2 + n2);
  return vh_locale_compare(w1, w2, n1, n2);
}

}  // namespace

int vh_locale_compare_weighted(const unsigned char* value1, const unsigned char* value2,
                               const int32_t* length1, const int32_t* length2, void** tableSlot) {
  return collateWeighed(static_cast<const CollationTable*>(*tableSlot), value1,
                        *length1 > 0 ? *length1 : 0, value2, *length2 > 0 ? *length2 : 0, 0, ' ');
}

int vh_locale_compare_weighted_padded(const unsigned char* value1, const unsigned char* value2,
                                      const int32_t* length1, const int32_t* length2,
                                      void** paddingSlot) {
  const auto* padding = static_cast<const CollatedPadding*>(*paddingSlot);
  const int32_t l1 = *length1 > 0 ? *length1 : 0;
  const int32_t l2 = *length2 > 0 ? *length2 : 0;
  return collateWeighed(padding->table, value1, l1, value2, l2, l1 > l2 ? l1 : l2,
                        padding->fill);
}

int vh_compare_caller_sequence(const unsigned char* value1, const unsigned char* value2,
                               const int32_t* /*length1*/, const int32_t* /*length2*/,
                               void** routineSlot) {
  using CallerRoutine = int (*)(const void*, const void*);
  return reinterpret_cast<CallerRoutine>(*routineSlot)(value1, value2);
}

namespace {

// A thread's room for values handed to a caller's routine filled: every byte from written on
// is the fill (the fill byte, or the fill character's bytes in turn from the room's start), so
// that a value is filled to any length by writing its own bytes and refilling those the value
// before it took beyond them (a join hands the routine values filled to the longest record of
// its sides).
struct CallerRoom {
  std::vector<unsigned char> bytes;
  int32_t written = 0;
  int32_t width = 0;  // of the fill the room holds; 0 before the first value
  uint8_t character[4] = {};
};

// The padding's fill in bytes of room from..to, its characters' bytes counted from origin.
void fillRoom(const CallerPadding& padding, CallerRoom& room, size_t from, size_t to,
              size_t origin) {
  if (padding.width <= 1) {
    std::memset(room.bytes.data() + from, padding.fill, to - from);
    return;
  }
  const auto width = static_cast<size_t>(padding.width);
  for (size_t k = from; k < to; ++k) room.bytes[k] = padding.character[(k - origin) % width];
}

// A value of at least the padding's length: the value itself, else its bytes filled with the fill
// in room (grown to that length once in each thread that compares).
const unsigned char* paddedForCaller(const CallerPadding& padding, const unsigned char* value,
                                     int32_t length, CallerRoom& room) {
  if (length >= padding.length) return value;
  const auto need = static_cast<size_t>(padding.length);
  const int32_t width = padding.width > 1 ? padding.width : 1;
  const uint8_t* character = padding.width > 1 ? padding.character : &padding.fill;
  if (room.width != width || std::memcmp(room.character, character, width) != 0) {
    room.bytes.resize(std::max(need, room.bytes.size()));
    room.width = width;
    std::memcpy(room.character, character, width);
    fillRoom(padding, room, 0, room.bytes.size(), 0);
    room.written = 0;
  } else if (room.bytes.size() < need) {
    const size_t had = room.bytes.size();
    room.bytes.resize(need);
    fillRoom(padding, room, had, need, 0);
  }
  const int32_t given = length > 0 ? length : 0;
  if (given > 0) std::memcpy(room.bytes.data(), value, static_cast<size_t>(given));
  if (room.written > given) {
    fillRoom(padding, room, static_cast<size_t>(given), static_cast<size_t>(room.written), 0);
  }
  room.written = given;
  if (given % width != 0) {
    // A value ending inside a character: its fill starts at its end.
    fillRoom(padding, room, static_cast<size_t>(given), need, static_cast<size_t>(given));
    room.written = padding.length;
  }
  return room.bytes.data();
}

}  // namespace

void vh_caller_padded_pair(const CallerPadding& padding, const unsigned char* value1,
                           int32_t length1, const unsigned char* value2, int32_t length2,
                           const unsigned char** first, const unsigned char** second) {
  thread_local CallerRoom one;
  thread_local CallerRoom other;
  *first = paddedForCaller(padding, value1, length1, one);
  *second = paddedForCaller(padding, value2, length2, other);
}

namespace {

// The most collation weights one UTF-16 code unit gives at one level of the collator: its root
// order's longest expansion is 18 weights for one character, and a character of two units gives
// no more than one of one.
constexpr int64_t kWeightsOfAUnit = 32;
// Bytes of fill past the values' ends that take a comparator reading texts in chunks (at most
// 256 bytes each) past every chunk holding a byte of either value, the chunks of the two texts
// offset by two bytes wherever one chunk took a pair of surrogates whole.
constexpr int64_t kChunkedReach = 1024;

// A value's length without the padding's characters at its end.
int32_t unfilledLength(const CallerPadding& padding, const unsigned char* value, int32_t length) {
  const int32_t width = padding.width;
  while (length >= width &&
         std::memcmp(value + length - width, padding.character, static_cast<size_t>(width)) == 0)
    length -= width;
  return length;
}

}  // namespace

int vh_collate_filled_pair(const CallerPadding& padding,
                           int (*routine)(const void*, const void*, const uint32_t*,
                                          const uint32_t*, UnicodeComparisonContext**),
                           void* context, const unsigned char* value1, int32_t length1,
                           const unsigned char* value2, int32_t length2) {
  CallerPadding filled = padding;
  const int32_t width = padding.width;
  if (width > 1 && length1 < padding.length && length2 < padding.length &&
      length1 % width == 0 && length2 % width == 0) {
    // The collator weighs the fill after each value, the same blanks for both: the order of two
    // values filled further than the last place a weight of either can meet a blank's is theirs
    // filled to any greater length. Past that place each level compares blanks with blanks.
    length1 = unfilledLength(padding, value1, length1);
    length2 = unfilledLength(padding, value2, length2);
    const int64_t longer = std::max(length1, length2);
    const bool whole = routine == &unicode_compare_utf16;
    const int64_t fill = whole ? (kWeightsOfAUnit * (longer / 2) + 1) * width
                               : (kChunkedReach + width - 1) / width * width;
    filled.length = static_cast<int32_t>(std::min<int64_t>(padding.length, longer + fill));
  }
  const unsigned char* first = nullptr;
  const unsigned char* second = nullptr;
  vh_caller_padded_pair(filled, value1, length1, value2, length2, &first, &second);
  const auto n = static_cast<uint32_t>(filled.length);
  auto* comparison = static_cast<UnicodeComparisonContext*>(context);
  return routine(first, second, &n, &n, &comparison);
}

int vh_compare_caller_sequence_padded(const unsigned char* value1, const unsigned char* value2,
                                      const int32_t* length1, const int32_t* length2,
                                      void** paddingSlot) {
  const auto* padding = static_cast<const CallerPadding*>(*paddingSlot);
  const unsigned char* first = nullptr;
  const unsigned char* second = nullptr;
  vh_caller_padded_pair(*padding, value1, *length1, value2, *length2, &first, &second);
  return padding->routine(first, second);
}

int vh_compare_caller_kept_null(const unsigned char* value1, const unsigned char* value2,
                                const int32_t* length1, const int32_t* length2,
                                void** paddingSlot) {
  const bool null1 = *length1 < 1 || value1[0] == 0;
  const bool null2 = *length2 < 1 || value2[0] == 0;
  if (null1 || null2) return null1 == null2 ? 0 : (null1 ? -1 : 1);
  const int32_t rest1 = *length1 - 1;
  const int32_t rest2 = *length2 - 1;
  return vh_compare_caller_sequence_padded(value1 + 1, value2 + 1, &rest1, &rest2, paddingSlot);
}

namespace {

// A display decimal read where it lies: its sign, and its digits as the bytes of the value with
// the one digit an embedded sign carries replaced.
struct SignDecimal {
  const unsigned char* digits;  // the digit bytes, embedded index included
  int32_t count;
  int32_t embedded;             // index of the digit the sign byte carries, -1 none
  char embeddedDigit;
  bool negative;
};

bool readSignDecimal(int32_t type, const unsigned char* value, int32_t n, SignDecimal* out) {
  if (n < 1) return false;
  char sign = '+';
  char digit = '0';
  out->embedded = -1;
  switch (type) {
    case 2:  // leading separate
    case 4: {  // trailing separate
      const unsigned char s = type == 2 ? value[0] : value[n - 1];
      if (s != '+' && s != '-' && s != ' ') return false;
      sign = s == '-' ? '-' : '+';
      out->digits = type == 2 ? value + 1 : value;
      out->count = n - 1;
      for (int32_t i = 0; i < out->count; ++i)
        if (out->digits[i] < '0' || out->digits[i] > '9') return false;
      break;
    }
    case 3:   // leading embedded
    case 18:  // leading embedded, zoned form
      if ((type == 3 ? vh_decode_sign_form1(value[0], value + 1, n - 1, &sign, &digit)
                     : vh_decode_sign_form2(value[0], value + 1, n - 1, &sign, &digit)) == 0)
        return false;
      out->digits = value;
      out->count = n;
      out->embedded = 0;
      break;
    case 5:  // trailing embedded
    case 7:  // trailing embedded, zoned form
      if ((type == 5 ? vh_decode_sign_form1(value[n - 1], value, n - 1, &sign, &digit)
                     : vh_decode_sign_form2(value[n - 1], value, n - 1, &sign, &digit)) == 0)
        return false;
      out->digits = value;
      out->count = n;
      out->embedded = n - 1;
      break;
    default:
      return false;
  }
  out->embeddedDigit = digit;
  bool zero = true;
  for (int32_t i = 0; i < out->count && zero; ++i)
    zero = (i == out->embedded ? static_cast<unsigned char>(digit) : out->digits[i]) == '0';
  out->negative = sign == '-' && !zero;
  return true;
}

}  // namespace

void* vh_sign_decimal_parameter(int32_t dataType, int32_t length) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(length) << 8 |
                                 static_cast<uintptr_t>(dataType & 0xFF));
}

int vh_compare_sign_decimal(const unsigned char* value1, const unsigned char* value2,
                            const int32_t* length1, const int32_t* length2, void** parameterSlot) {
  const auto word = reinterpret_cast<uintptr_t>(*parameterSlot);
  const auto type = static_cast<int32_t>(word & 0xFF);
  const auto n = static_cast<int32_t>(word >> 8);
  const bool whole1 = *length1 >= n;
  const bool whole2 = *length2 >= n;
  if (!whole1 || !whole2) return whole1 == whole2 ? 0 : (whole1 ? 1 : -1);
  SignDecimal a{};
  SignDecimal b{};
  const bool number1 = readSignDecimal(type, value1, n, &a);
  const bool number2 = readSignDecimal(type, value2, n, &b);
  if (!number1 || !number2) {
    if (number1 != number2) return number1 ? 1 : -1;
    const int r = std::memcmp(value1, value2, static_cast<size_t>(n));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  int r = 0;
  for (int32_t i = 0; i < a.count && r == 0; ++i) {
    const auto x = i == a.embedded ? static_cast<unsigned char>(a.embeddedDigit) : a.digits[i];
    const auto y = i == b.embedded ? static_cast<unsigned char>(b.embeddedDigit) : b.digits[i];
    if (x != y) r = x < y ? -1 : 1;
  }
  return a.negative ? -r : r;
}

void* vh_big_endian_parameter(int32_t isSigned, int32_t length) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(length) << 1 |
                                 static_cast<uintptr_t>(isSigned != 0 ? 1 : 0));
}

namespace {

// Two binary integers of one length by value, the most significant byte first or last; a value
// shorter than the field orders before every whole one.
int compareIntegers(const unsigned char* value1, const unsigned char* value2,
                    const int32_t* length1, const int32_t* length2, void** parameterSlot,
                    bool bigEndian) {
  const auto word = reinterpret_cast<uintptr_t>(*parameterSlot);
  const bool isSigned = (word & 1) != 0;
  const auto n = static_cast<int32_t>(word >> 1);
  const bool whole1 = *length1 >= n;
  const bool whole2 = *length2 >= n;
  if (!whole1 || !whole2) return whole1 == whole2 ? 0 : (whole1 ? 1 : -1);
  if (n <= 0) return 0;
  // A signed value's sign bit flipped orders it unsigned.
  const unsigned flip = isSigned ? 0x80u : 0u;
  const int32_t top = bigEndian ? 0 : n - 1;
  const unsigned a = value1[top] ^ flip;
  const unsigned b = value2[top] ^ flip;
  if (a != b) return a < b ? -1 : 1;
  if (bigEndian) {
    const int r = std::memcmp(value1 + 1, value2 + 1, static_cast<size_t>(n - 1));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  for (int32_t i = n - 2; i >= 0; --i) {
    if (value1[i] != value2[i]) return value1[i] < value2[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace

int vh_compare_big_endian_integer(const unsigned char* value1, const unsigned char* value2,
                                  const int32_t* length1, const int32_t* length2,
                                  void** parameterSlot) {
  return compareIntegers(value1, value2, length1, length2, parameterSlot, true);
}

int vh_compare_little_endian_integer(const unsigned char* value1, const unsigned char* value2,
                                     const int32_t* length1, const int32_t* length2,
                                     void** parameterSlot) {
  return compareIntegers(value1, value2, length1, length2, parameterSlot, false);
}

namespace {

// A number of a mask read where it stands: its place in the text, its width and its bounds (the
// digits packed most significant first, as the compiled mask holds them).
struct DatetimeFixedNumber {
  int32_t offset;
  int32_t width;
  uint32_t low;
  uint32_t high;
};

// A datetime key's reader: the field's mask compiled for reading, and how many bytes of the
// canonical text the key compares. A mask of fixed-width numbers (four-digit year, month, day,
// 24-hour clock, minute, second) and literals alone puts every part at a fixed place of the
// text: such values are checked and compared where they stand, part by part in the canonical
// order, without building the canonical text.
struct DatetimeKeyReader {
  DateTimeEdit edit;
  int32_t compared;
  int32_t numberCount;           // 0: every value is read by the mask's general reader
  int32_t textLength;            // the text the mask covers
  DatetimeFixedNumber numbers[16];
  int32_t partCount;             // the parts compared, in the canonical order
  int32_t partOffset[6];
  int32_t partWidth[6];
  WideLocaleForm wide;           // width 0: values are one-byte text; else the records' text of
                                 // two or four bytes a character, read as the locale's characters
};

// A value as the reader's mask reads it: as it stands, or the records' characters of two or four
// bytes written as the locale's into room (stackRoom bytes on the caller's stack; a longer value
// into the thread's spare room for side 0 or 1, which only grows).
struct DatetimeText {
  const unsigned char* data;
  int32_t length;
};

constexpr int32_t kDatetimeStackRoom = 512;

DatetimeText datetimeText(const DatetimeKeyReader* reader, const unsigned char* value,
                          int32_t length, char* stackRoom, int side) {
  if (reader->wide.width <= 1) return DatetimeText{value, length};
  const int32_t l = length > 0 ? length : 0;
  const int32_t room = vh_wide_locale_room(l, reader->wide.width);
  char* out = stackRoom;
  if (room > kDatetimeStackRoom) {
    thread_local std::vector<char> spare[2];
    const auto need = static_cast<size_t>(room);
    if (spare[side].size() < need) spare[side].resize(need);
    out = spare[side].data();
  }
  const int32_t n = vh_wide_locale_text(reader->wide, value, l, out);
  return DatetimeText{reinterpret_cast<const unsigned char*>(out), n};
}

// Bytes of the canonical text up to the last part of each period: none, year (4), month (6),
// day (8), hour (10), minute (12), second without its fraction (14).
constexpr int32_t kCanonicalPrefix[] = {VHCanonicalDateTime::kLength, 4, 6, 8, 10, 12, 14};

// The canonical part (0 year ... 5 second) of a fixed-width number's element code, -1 for the
// others (two-digit years, the 12-hour clock, the day of the year).
int canonicalPart(int32_t token) {
  switch (token) {
    case 12: return 0;  // YEAR
    case 7: return 1;   // MM0
    case 1: return 2;   // DD0
    case 14: return 3;  // HH0
    case 18: return 4;  // MI0
    case 20: return 5;  // SE0
    default: return -1;
  }
}

// Plans the fixed places of a mask of fixed-width numbers and literals; leaves numberCount 0
// for any other mask.
void planFixedPlaces(DatetimeKeyReader* reader, int32_t periodKind) {
  const CompiledDateMask* mask = reader->edit.source;
  int32_t where[6] = {-1, -1, -1, -1, -1, -1};
  int32_t width[6] = {0, 0, 0, 0, 0, 0};
  int32_t at = 0;
  int32_t count = 0;
  for (int32_t i = 0; i < mask->entryCount; ++i) {
    const DateMatchEntry& e = mask->entries[i];
    if (e.kind == 8) {
      at += e.literalLength;
      continue;
    }
    const int part = e.kind == 0 ? canonicalPart(e.token) : -1;
    if (part < 0 || count == 16) return;
    if (where[part] < 0) {
      where[part] = at;
      width[part] = e.width;
    }
    reader->numbers[count++] = DatetimeFixedNumber{at, e.width, e.low, e.high};
    at += e.width;
  }
  if (count == 0) return;
  const int32_t last = periodKind == 0 ? 6 : periodKind;
  for (int32_t part = 0; part < last; ++part) {
    if (where[part] < 0) continue;
    reader->partOffset[reader->partCount] = where[part];
    reader->partWidth[reader->partCount] = width[part];
    ++reader->partCount;
  }
  reader->numberCount = count;
  reader->textLength = at;
}

// A value of a fixed-place mask: 1 a date, 0 no date of the mask, -1 for the general reader (a
// text shorter than the mask, or one that begins with a blank the mask skips).
int fixedValue(const DatetimeKeyReader* reader, const unsigned char* value, int32_t length) {
  if (length < reader->textLength) return -1;
  if (value[0] == ' ' && reader->edit.source->skipLeadingBlanks != 0) return -1;
  for (int32_t i = 0; i < reader->numberCount; ++i) {
    const DatetimeFixedNumber& n = reader->numbers[i];
    uint32_t packed = 0;
    for (int32_t k = 0; k < n.width; ++k) {
      const unsigned char c = value[n.offset + k];
      if (c < '0' || c > '9') return 0;
      packed = packed << 8 | c;
    }
    if (packed < n.low || packed > n.high) return 0;
  }
  return 1;
}

// The canonical text of a value by the mask's general reader; all zero bytes for no date.
void canonicalText(const DatetimeKeyReader* reader, const unsigned char* value, int32_t length,
                   char* text) {
  int status = 0;
  int match = 0;
  if (parseDateToNumericStrings(reinterpret_cast<const char*>(value), length, &reader->edit,
                                text, VHCanonicalDateTime::kLength, &status, &match) == 0)
    std::memset(text, 0, VHCanonicalDateTime::kLength);
}

}  // namespace

void* vh_datetime_key_parameter(const DateMaskElement* mask, int32_t periodKind) {
  if (mask == nullptr || periodKind < 0 || periodKind > 6)
    vhinterr("vh_datetime_key_parameter", 1);
  GarbageCollectedMemoryAllocator* allocator = runcontext_get_memory_allocator();
  if (allocator == nullptr) vhinterr("vh_datetime_key_parameter", 2);
  auto* reader = static_cast<DatetimeKeyReader*>(vhgtmef(sizeof(DatetimeKeyReader)));
  std::memset(static_cast<void*>(reader), 0, sizeof(DatetimeKeyReader));
  setUpDateTimeEdit(allocator, &reader->edit, mask, canonicalDateMask(allocator, 255),
                    false, false, 0, vhlocale_conventions(), vhdtops_get_century_window(), nullptr,
                    false);
  reader->compared = kCanonicalPrefix[periodKind];
  planFixedPlaces(reader, periodKind);
  return reader;
}

void vh_datetime_key_reads_wide(void* parameter, int32_t width, const uint8_t blank[4]) {
  if (parameter == nullptr || (width != 2 && width != 4))
    vhinterr("vh_datetime_key_reads_wide", 1);
  static_cast<DatetimeKeyReader*>(parameter)->wide = vh_wide_locale_form(width, blank);
}

int vh_compare_datetime_key(const unsigned char* value1, const unsigned char* value2,
                            const int32_t* length1, const int32_t* length2,
                            void** parameterSlot) {
  const auto* reader = static_cast<const DatetimeKeyReader*>(*parameterSlot);
  char room1[kDatetimeStackRoom];
  char room2[kDatetimeStackRoom];
  const DatetimeText t1 = datetimeText(reader, value1, *length1, room1, 0);
  const DatetimeText t2 = datetimeText(reader, value2, *length2, room2, 1);
  value1 = t1.data;
  value2 = t2.data;
  length1 = &t1.length;
  length2 = &t2.length;
  if (reader->numberCount > 0) {
    const int a = fixedValue(reader, value1, *length1);
    const int b = fixedValue(reader, value2, *length2);
    if (a >= 0 && b >= 0) {
      // No date orders before every date; two dates by their parts where they stand.
      if (a != b) return a < b ? -1 : 1;
      for (int32_t i = 0; a == 1 && i < reader->partCount; ++i) {
        const int32_t at = reader->partOffset[i];
        const int r = std::memcmp(value1 + at, value2 + at,
                                  static_cast<size_t>(reader->partWidth[i]));
        if (r != 0) return r < 0 ? -1 : 1;
      }
      return 0;
    }
  }
  // A value the mask does not read stays all zero bytes: before every date, whose digits are
  // above zero bytes (a part the mask lacks is zero bytes in every value alike).
  char a[VHCanonicalDateTime::kLength];
  char b[VHCanonicalDateTime::kLength];
  canonicalText(reader, value1, *length1, a);
  canonicalText(reader, value2, *length2, b);
  const int r = std::memcmp(a, b, static_cast<size_t>(reader->compared));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int vh_compare_datetimes_of_two_masks(const unsigned char* value1, int32_t length1,
                                      const void* reader1, const unsigned char* value2,
                                      int32_t length2, const void* reader2) {
  const auto* first = static_cast<const DatetimeKeyReader*>(reader1);
  const auto* second = static_cast<const DatetimeKeyReader*>(reader2);
  char room1[kDatetimeStackRoom];
  char room2[kDatetimeStackRoom];
  const DatetimeText t1 = datetimeText(first, value1, length1, room1, 0);
  const DatetimeText t2 = datetimeText(second, value2, length2, room2, 1);
  char a[VHCanonicalDateTime::kLength];
  char b[VHCanonicalDateTime::kLength];
  canonicalText(first, t1.data, t1.length, a);
  canonicalText(second, t2.data, t2.length, b);
  const int32_t compared = first->compared < second->compared ? first->compared : second->compared;
  const int r = std::memcmp(a, b, static_cast<size_t>(compared));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int vh_datetime_canonical_text(const unsigned char* value, int32_t length, const void* parameter,
                               char* text) {
  int status = 0;
  int match = 0;
  const auto* reader = static_cast<const DatetimeKeyReader*>(parameter);
  char room[kDatetimeStackRoom];
  const DatetimeText t = datetimeText(reader, value, length, room, 0);
  if (parseDateToNumericStrings(reinterpret_cast<const char*>(t.data), t.length, &reader->edit,
                                text, VHCanonicalDateTime::kLength, &status, &match) != 0)
    return 1;
  std::memset(text, 0, VHCanonicalDateTime::kLength);
  return 0;
}

int vh_datetime_value_reads(const unsigned char* value, int32_t length, const void* parameter) {
  const auto* reader = static_cast<const DatetimeKeyReader*>(parameter);
  char room[kDatetimeStackRoom];
  const DatetimeText t = datetimeText(reader, value, length, room, 0);
  value = t.data;
  length = t.length;
  if (reader->numberCount > 0) {
    const int fixed = fixedValue(reader, value, length);
    if (fixed >= 0) return fixed;
  }
  char text[VHCanonicalDateTime::kLength];
  int status = 0;
  int match = 0;
  return parseDateToNumericStrings(reinterpret_cast<const char*>(value), length, &reader->edit,
                                   text, VHCanonicalDateTime::kLength, &status, &match) != 0
             ? 1
             : 0;
}

UnicodeComparisonContext* vh_unicode_compare_context(int kind) {
  InvocationContext* ctx = vhctx();
  if (kind < 0 || kind > 2 || ctx->runContext == nullptr || ctx->icuUtility == nullptr)
    vhinterr("vh_unicode_compare_context", 1);
  void*& slot = ctx->runContext->unicodeCompareContexts[kind];
  if (slot == nullptr) {
    auto* utility = static_cast<ICUUtility*>(ctx->icuUtility);
    slot = kind == 0   ? icu_utility_create_comparator(utility)
           : kind == 1 ? icu_utility_create_default_comparator(utility)
                       : icu_utility_create_search_comparator(utility);
  }
  return static_cast<UnicodeComparisonContext*>(slot);
}

int vh_unicode_compare_routine(const FieldEncodingDescriptor* encoding, void** routine,
                               void** parameter) {
  const int32_t charset = encoding != nullptr ? encoding->code : 0;
  if (charset < 13 || charset > 15) vhinterr("vh_unicode_compare_routine", 1);
  if (isUnicodeCollationEnabled()) {
    const EncodingEnum form = charset == 13   ? kEncodingUtf8
                              : charset == 14 ? kEncodingUtf16
                                              : kEncodingUtf32;
    *routine = reinterpret_cast<void*>(
        getUnicodeCompareFunction(form, encoding->characterByteOrder));
    *parameter = vh_unicode_compare_context(0);
    return 1;
  }
  if (isBinaryComparableEncoding(0, encoding)) return 0;
  *routine = reinterpret_cast<void*>(getFieldCompareFunction(0, encoding));
  *parameter = vh_unicode_compare_context(1);
  return 1;
}

bool vh_is_number_text_type(int32_t dataType) {
  switch (dataType) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 18:
    case 16:  // edited numeric
      return true;
    default: return false;
  }
}

ForeignNumberText* vh_foreign_number_text(int32_t encoding,
                                          int (*routine)(const unsigned char*, const unsigned char*,
                                                         const int32_t*, const int32_t*, void**),
                                          void* parameter) {
  ForeignNumberText form{routine, parameter, nullptr, 1, 1};
  switch (encoding) {
    case kEncodingUtf16:
    case kEncodingUtf16BE: form.unit = 2; break;
    case kEncodingUtf16LE:
      form.unit = 2;
      form.bigEndian = 0;
      break;
    case kEncodingUtf32:
    case kEncodingUtf32BE: form.unit = 4; break;
    case kEncodingUtf32LE:
      form.unit = 4;
      form.bigEndian = 0;
      break;
    default:
      if (!isEbcdicCodePage(encoding)) return nullptr;
      form.table = ebcdicAsciiTable(static_cast<EncodingEnum>(encoding), true);
      break;
  }
  auto* made = static_cast<ForeignNumberText*>(vhgtmef(sizeof(ForeignNumberText)));
  *made = form;
  return made;
}

namespace {

// The value's characters as ASCII bytes in out; answers their count. A value of more characters
// than out holds has its leading blanks passed first, then is cut.
int32_t toAscii(const ForeignNumberText* form, const unsigned char* value, int32_t length,
                unsigned char* out) {
  const int32_t total = length / form->unit;
  auto codeAt = [form, value](int32_t i) -> uint32_t {
    if (form->table != nullptr) return form->table[value[i]];
    const unsigned char* c = value + static_cast<ptrdiff_t>(i) * form->unit;
    uint32_t code = 0;
    for (int32_t b = 0; b < form->unit; ++b) {
      const unsigned char byte = form->bigEndian != 0 ? c[b] : c[form->unit - 1 - b];
      code = code << 8 | byte;
    }
    return code;
  };
  int32_t first = 0;
  while (total - first > kLongestForeignNumberText && codeAt(first) == ' ') ++first;
  const int32_t count = std::min(total - first, kLongestForeignNumberText);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t code = codeAt(first + i);
    out[i] = code < 0x80 ? static_cast<unsigned char>(code) : 0xFF;
  }
  return count;
}

}  // namespace

int vh_compare_foreign_number_text(const unsigned char* value1, const unsigned char* value2,
                                   const int32_t* length1, const int32_t* length2,
                                   void** parameterSlot) {
  const auto* form = static_cast<const ForeignNumberText*>(*parameterSlot);
  unsigned char text1[kLongestForeignNumberText];
  unsigned char text2[kLongestForeignNumberText];
  const int32_t count1 = toAscii(form, value1, *length1, text1);
  const int32_t count2 = toAscii(form, value2, *length2, text2);
  void* parameter = form->parameter;
  return form->routine(text1, text2, &count1, &count2, &parameter);
}

int32_t vh_foreign_number_ascii(const ForeignNumberText* form, const unsigned char* value,
                                int32_t length, unsigned char* out) {
  return toAscii(form, value, length, out);
}

namespace {

// A number in scientific notation as its significant digits (first nonzero to last nonzero,
// read through the mantissa's digits with the decimal point skipped) and the power of ten of the
// place before the first one: the value is 0.d1d2... x 10^scale.
struct ScientificNumber {
  bool valid = false;
  bool negative = false;
  bool zero = true;
  int64_t scale = 0;
  const unsigned char* mantissa = nullptr;  // the mantissa's characters, digits and one '.'
  int32_t first = 0;                         // index of the first significant digit in them
  int32_t last = -1;                         // index of the last significant digit
};

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

ScientificNumber readScientific(const unsigned char* text, int32_t length) {
  ScientificNumber n;
  int32_t at = 0;
  while (at < length && text[at] == ' ') ++at;
  int32_t end = length;
  while (end > at && text[end - 1] == ' ') --end;
  if (at < end && (text[at] == '+' || text[at] == '-')) n.negative = text[at++] == '-';
  const int32_t start = at;
  int32_t point = -1;
  int32_t digits = 0;
  int32_t integerDigits = 0;
  int32_t firstNonZero = -1;
  for (; at < end; ++at) {
    if (text[at] == '.' && point < 0) {
      point = at;
      continue;
    }
    if (!isDigit(text[at])) break;
    if (text[at] != '0') {
      if (firstNonZero < 0) firstNonZero = at;
      n.last = at - start;
    }
    if (point < 0) ++integerDigits;
    ++digits;
  }
  if (digits == 0) return n;
  int64_t exponent = 0;
  if (at < end && (text[at] == 'E' || text[at] == 'e')) {
    ++at;
    bool negativeExponent = false;
    if (at < end && (text[at] == '+' || text[at] == '-')) negativeExponent = text[at++] == '-';
    if (at >= end || !isDigit(text[at])) return n;
    for (; at < end && isDigit(text[at]); ++at) {
      // Exponents beyond any field's digits only need to stay in order.
      if (exponent < 1000000000) exponent = exponent * 10 + (text[at] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (at != end) return n;
  n.valid = true;
  n.mantissa = text + start;
  if (firstNonZero < 0) return n;
  n.zero = false;
  n.first = firstNonZero - start;
  // Integer digits before the first significant one count against the scale; fraction zeros
  // between the point and it lower it.
  int64_t before = 0;  // digits before the first significant digit
  for (int32_t i = 0; i < n.first; ++i) before += n.mantissa[i] != '.' ? 1 : 0;
  n.scale = integerDigits - before + exponent;
  return n;
}

// The magnitudes of two nonzero numbers: -1, 0 or 1.
int compareMagnitudes(const ScientificNumber& a, const ScientificNumber& b) {
  if (a.scale != b.scale) return a.scale < b.scale ? -1 : 1;
  int32_t i = a.first;
  int32_t j = b.first;
  for (;;) {
    while (i <= a.last && a.mantissa[i] == '.') ++i;
    while (j <= b.last && b.mantissa[j] == '.') ++j;
    const bool aMore = i <= a.last;
    const bool bMore = j <= b.last;
    if (!aMore || !bMore) return aMore ? 1 : bMore ? -1 : 0;
    if (a.mantissa[i] != b.mantissa[j]) return a.mantissa[i] < b.mantissa[j] ? -1 : 1;
    ++i;
    ++j;
  }
}

}  // namespace

int vh_compare_scientific_key(const unsigned char* value1, const unsigned char* value2,
                              const int32_t* length1, const int32_t* length2, void**) {
  const ScientificNumber a = readScientific(value1, *length1);
  const ScientificNumber b = readScientific(value2, *length2);
  if (!a.valid || !b.valid) return a.valid == b.valid ? 0 : a.valid ? 1 : -1;
  // Zero has no sign: -0 equals 0.
  const int signA = a.zero ? 0 : a.negative ? -1 : 1;
  const int signB = b.zero ? 0 : b.negative ? -1 : 1;
  if (signA != signB) return signA < signB ? -1 : 1;
  if (signA == 0) return 0;
  const int magnitude = compareMagnitudes(a, b);
  return signA > 0 ? magnitude : -magnitude;
}
