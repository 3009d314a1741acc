// The select reader's direct conversions. Each step type has a constructor that takes what it
// needs of the converter's state once per call, write(), which fills one value's place, and
// run(slotLength, loop), which calls loop with the step or with a form of it specialised for its
// place and slots (so that a block of rows tests their kind once, not once a value); a value
// outside its quick
// cases goes through the converter's body (convertByBody), which also decides whether the value
// is clean. A step may have written part of the place before it hands a value to the body: the
// body writes the whole place. The columns of a block whose steps take their grouped forms
// (grouped(), the forms of the usual places) are converted up to three at a time in one loop
// over the rows.
#include "common/DatabaseIo/Oracle/OracleDirectConversion.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/Generic/Utilities/DigitPairs.h"
#include "common/Generic/Utilities/ShortByteCopy.h"
#include "common/ValueHandling/EditedNumericTargetConversion.h"
#include "common/ValueHandling/LenDescFormatToFixedFormatConverter.h"
#include "common/ValueHandling/OracleDateToVarnholtDateConverter.h"

namespace {

// A converter's body called for one value's place: clean when it converted without a problem
// and filled the whole place (the place's fill then adds nothing).
template <class Imp>
bool convertByBody(ValueFormatConversionInfo* info, const unsigned char* value, uint32_t length,
                   unsigned char* place, uint32_t placeLength) {
  uint32_t sourceLength = length;
  uint32_t targetLength = placeLength;
  return Imp::convert(value, sourceLength, place, targetLength, info) == ConversionOk &&
         targetLength == placeLength;
}

// Sixteen bytes as one value, compared and chosen byte by byte.
using Bytes16 = int8_t __attribute__((vector_size(16)));

// How a place of a length fixed for a block of rows is blanked: two overlapping stores of 8
// bytes (8-16), of 16 bytes (17-32), or a fill.
enum class Blanking { kWords, kVectors, kFill };

constexpr Blanking blankingOf(uint32_t length) {
  return length >= 8 && length <= 16   ? Blanking::kWords
         : length > 16 && length <= 32 ? Blanking::kVectors
                                       : Blanking::kFill;
}

template <Blanking How>
__attribute__((always_inline)) inline void blank(unsigned char* place, uint32_t length) {
  if constexpr (How == Blanking::kWords) {
    constexpr uint64_t kBlankWord = 0x2020202020202020;
    std::memcpy(place, &kBlankWord, 8);
    std::memcpy(place + length - 8, &kBlankWord, 8);
  } else if constexpr (How == Blanking::kVectors) {
    const Bytes16 blanks = Bytes16{} + static_cast<int8_t>(0x20);
    std::memcpy(place, &blanks, 16);
    std::memcpy(place + length - 16, &blanks, 16);
  } else {
    std::memset(place, ' ', length);
  }
}

// Each NUMBER mantissa byte's two digits as the two bytes of their text in memory, for a
// positive value (the byte less one) and within a negative one (101 less the byte), indexed by
// the byte; a byte outside its sign's digit range reads 0. The leading tables hold the same for a
// value's first byte, with a blank for the leading zero of 0-9.
struct MantissaPairs {
  static constexpr uint16_t pairOf(int digits) {
    const auto high = static_cast<uint16_t>(kDigitPairs.text[2 * digits]);
    const auto low = static_cast<uint16_t>(kDigitPairs.text[2 * digits + 1]);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return static_cast<uint16_t>(high | low << 8);
#else
    return static_cast<uint16_t>(high << 8 | low);
#endif
  }
  static constexpr uint16_t leadingOf(int digits) {
    const uint16_t pair = pairOf(digits);
    if (digits >= 10) return pair;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return static_cast<uint16_t>((pair & 0xFF00) | ' ');
#else
    return static_cast<uint16_t>((pair & 0x00FF) | ' ' << 8);
#endif
  }
  constexpr MantissaPairs() : positive(), negative(), leadingPositive(), leadingNegative() {
    for (int byte = 0; byte < 256; ++byte) {
      const int up = byte - 1;
      const int down = 101 - byte;
      if (up >= 0 && up <= 99) {
        positive[byte] = pairOf(up);
        leadingPositive[byte] = leadingOf(up);
      }
      if (down >= 0 && down <= 99) {
        negative[byte] = pairOf(down);
        leadingNegative[byte] = leadingOf(down);
      }
    }
  }
  uint16_t positive[256];
  uint16_t negative[256];
  uint16_t leadingPositive[256];
  uint16_t leadingNegative[256];
};

// A DATE byte's two digits as the two bytes of their text in memory, indexed by the byte: the
// byte itself below 100 (month, day), the byte less 100 for 100-199 (century and year of a year
// 1000-9999).
struct DatePairs {
  constexpr DatePairs() : pairs() {
    for (int byte = 0; byte < 200; ++byte) {
      pairs[byte] = MantissaPairs::pairOf(byte < 100 ? byte : byte - 100);
    }
  }
  uint16_t pairs[256];
};

// A DATE's month and day bytes (1-12, 1-31) as the four bytes of their text MMDD in memory,
// indexed by day and month, the two bytes as they lie side by side read as one number (month
// plus 256 times the day); 0 for a day past its month's end and for February 29, whose year
// decides. 32 KiB, of which a line a day is read.
struct MonthDays {
  constexpr MonthDays() : text() {
    constexpr int kEnds[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= kEnds[month - 1]; ++day) {
        const uint32_t monthPair = MantissaPairs::pairOf(month);
        const uint32_t dayPair = MantissaPairs::pairOf(day);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        text[day * 256 + month] = monthPair | dayPair << 16;
#else
        text[day * 256 + month] = monthPair << 16 | dayPair;
#endif
      }
    }
  }
  // The text of the month and day bytes of a DATE whose bytes are in their ranges.
  constexpr uint32_t of(const unsigned char* value) const {
    return text[value[2] | value[3] << 8];
  }
  uint32_t text[32 * 256];
};

// Byte masks of a text of n bytes in a place of 16-32, keep masks in the first 64 bytes and pad
// masks in the next: the 16 bytes at 32 - n are 0xFF for the places 0-15 below n, those at
// 64 + 32 - n blanks for the places from n on; at 16 + placeLength - n the same for the place's
// last 16 bytes.
struct TextMasks {
  constexpr TextMasks() : bytes() {
    for (int k = 0; k < 64; ++k) {
      bytes[k] = static_cast<int8_t>(k < 32 ? -1 : 0);
      bytes[64 + k] = static_cast<int8_t>(k < 32 ? 0 : 0x20);
    }
  }
  int8_t bytes[128];
};

// The tables of the steps in one object, so that a loop over a row's values reaches them all
// from one address.
constexpr struct Tables {
  MantissaPairs mantissa;
  DatePairs dates;
  MonthDays monthDays;
  TextMasks textMasks;
} kTables;
constexpr const MantissaPairs& kMantissaPairs = kTables.mantissa;
constexpr const DatePairs& kDatePairs = kTables.dates;
constexpr const MonthDays& kMonthDays = kTables.monthDays;
constexpr const TextMasks& kTextMasks = kTables.textMasks;

// The second byte of every digit pair the tables give, whose bit 0x10 a byte outside the digit
// range (which reads 0) clears.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr uint32_t kDigitBit = 0x1000;
#else
constexpr uint32_t kDigitBit = 0x0010;
#endif

// kTables's address as a value the compiler cannot see through, so that a row's steps read
// every table from one register instead of forming each table's address anew.
__attribute__((always_inline)) inline const Tables* heldTables() {
  const Tables* tables = &kTables;
  asm("" : "+r"(tables));
  return tables;
}

// An Oracle NUMBER (length byte, exponent byte, base-100 digits) into an edited numeric place:
// the converter writes the value's text right-justified. Whole numbers of 1-20 digits, positive
// or negative, whose text fits are written here from the last digit pair back; zero, fractions,
// malformed values and texts too long for the place go to the body.
class NumberStep {
 public:
  using Body = OracleVarNumToEditedNumericConversionImp<AlignmentType::Right>;
  NumberStep(ValueFormatConversionInfo* info, uint32_t placeLength)
      : info_(info), placeLength_(placeLength) {}

  bool write(const unsigned char* value, uint32_t length, unsigned char* place) const {
    switch (blankingOf(placeLength_)) {
      case Blanking::kWords:
        return Placed<Blanking::kWords>(this, placeLength_).write(value, length, place);
      case Blanking::kVectors:
        return Placed<Blanking::kVectors>(this, placeLength_).write(value, length, place);
      default:
        return Placed<Blanking::kFill>(this, placeLength_).write(value, length, place);
    }
  }

  template <Blanking How>
  struct Placed {
    Placed(const NumberStep* s, uint32_t length)
        : step(s), placeLength(length), pairsFit(std::min(length / 2, 20u)) {}
    template <bool = false>
    __attribute__((always_inline)) bool write(const unsigned char* value, uint32_t length,
                                              unsigned char* place) const {
      if (How == Blanking::kWords && placeLength - 8 > 8) __builtin_unreachable();
      if (How == Blanking::kWords && pairsFit - 4 > 4) __builtin_unreachable();
      return step->writeAs<How>(value, length, place, placeLength, pairsFit);
    }
    // The usual values in a place of 8-16 bytes (the grouped form); false for the others, which
    // may leave part of the place written.
    __attribute__((always_inline)) bool quick(const unsigned char* value, uint32_t,
                                              unsigned char* place) const {
      static_assert(How == Blanking::kWords);
      if (placeLength - 8 > 8) __builtin_unreachable();
      return quickInWords(value, place, placeLength);
    }
    const NumberStep* step;
    uint32_t placeLength;  // copies: the places written may alias the step
    uint32_t pairsFit;     // the digit pairs of a whole positive text the place holds
  };

  // The form a pass over several columns takes: places of 8-16 bytes.
  using Grouped = Placed<Blanking::kWords>;

  // The quick way of Grouped for the values of exactly Pairs pairs (1-8, as many as the
  // exponent), in a place that holds them (2 Pairs at most its length): a column of such values
  // is tested by its length and exponent bytes as one number, and its pairs are written at
  // places fixed for the block.
  template <uint32_t Pairs>
  struct Exactly {
    // The length and exponent bytes of such a value as they lie in memory.
    static constexpr uint16_t kHeader =
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        static_cast<uint16_t>((Pairs + 1) | (0xC0 + Pairs) << 8);
#else
        static_cast<uint16_t>((Pairs + 1) << 8 | (0xC0 + Pairs));
#endif
    __attribute__((always_inline)) bool quick(const unsigned char* value, uint32_t,
                                              unsigned char* place) const {
      uint16_t header;
      std::memcpy(&header, value, 2);
      if (header != kHeader) return false;
      if (placeLength - 8 > 8 || placeLength < 2 * Pairs) __builtin_unreachable();
      const MantissaPairs& tables = heldTables()->mantissa;
      // The bytes before the text blank: of 4 pairs or more the text covers the place's last 8
      // bytes, and the place's first 8 are all the others.
      if constexpr (Pairs >= 4) {
        constexpr uint64_t kBlankWord = 0x2020202020202020;
        std::memcpy(place, &kBlankWord, 8);
      } else {
        blank<Blanking::kWords>(place, placeLength);
      }
      unsigned char* const p = place + placeLength - 2 * Pairs;
      const uint32_t first = tables.leadingPositive[value[2]];
      uint32_t seen = first;
      const auto firstText = static_cast<uint16_t>(first);
      std::memcpy(p, &firstText, 2);
      [&]<size_t... K>(std::index_sequence<K...>) {
        const auto put = [&](size_t i) {
          const uint32_t pair = tables.positive[value[2 + i]];
          seen &= pair;
          const auto text = static_cast<uint16_t>(pair);
          std::memcpy(p + 2 * i, &text, 2);
        };
        (put(K + 1), ...);
      }(std::make_index_sequence<Pairs - 1>{});
      return (seen & kDigitBit) != 0;
    }
    uint32_t placeLength;
  };
  // The pairs of value when it is a usual value of Grouped's (1-8 pairs, as many as the exponent,
  // whose text the place holds, 2 pairs at most its length); 0 for any other value.
  static uint32_t usualPairs(const unsigned char* value, uint32_t placeLength) {
    const uint32_t lengthByte = value[0];
    if (value[1] - lengthByte != 0xBFu || 2 * lengthByte - 3 >= placeLength) return 0;
    return lengthByte - 1;
  }
  bool groups(uint32_t) const { return blankingOf(placeLength_) == Blanking::kWords; }
  Grouped grouped() const { return {this, placeLength_}; }

  template <class Loop>
  int32_t run(uint32_t, Loop&& loop) const {
    switch (blankingOf(placeLength_)) {
      case Blanking::kWords:
        return loop(Placed<Blanking::kWords>(this, placeLength_));
      case Blanking::kVectors:
        return loop(Placed<Blanking::kVectors>(this, placeLength_));
      default:
        return loop(Placed<Blanking::kFill>(this, placeLength_));
    }
  }

 private:
  template <Blanking How>
  __attribute__((always_inline)) bool writeAs(const unsigned char* value, uint32_t length,
                                              unsigned char* place, uint32_t placeLength,
                                              uint32_t pairsFit) const {
    // The usual value, whole and positive with its last pair not zero: as many pairs (1-20) as
    // the exponent, whose text fits the place (1 to pairsFit pairs, one unsigned test). Every
    // other value goes out of line, so that the loop keeps nothing for it at hand.
    if constexpr (How == Blanking::kWords) {
      if (quickInWords(value, place, placeLength)) return true;
      return writeOther<How>(value, length, place, placeLength);
    }
    const uint32_t pairs = value[0] - 1u;
    if (value[1] - 0xC0u == pairs && pairs - 1u < pairsFit) {
      if (writeDigits<How, true>(kMantissaPairs.positive, kMantissaPairs.leadingPositive,
                                 value + 2, pairs, pairs, false, place, placeLength)) {
        return true;
      }
      return writeByBody(value, length, place, placeLength);
    }
    return writeOther<How>(value, length, place, placeLength);
  }

  // writeAs's usual values in a place of 8-16 bytes, which holds at most 8 pairs: the pair
  // count is the length byte less one, and the text fits when it takes at most the place's bytes
  // (2 pairs - 1 below the place's length; a length byte of 0 or 1 wraps around). False for any
  // other value, the place then perhaps written in part; nothing here calls out, so that a loop
  // over rows keeps its values in registers.
  __attribute__((always_inline)) static bool quickInWords(const unsigned char* value,
                                                          unsigned char* place,
                                                          uint32_t placeLength) {
    const uint32_t lengthByte = value[0];
    if (value[1] - lengthByte != 0xBFu || 2 * lengthByte - 3 >= placeLength) return false;
    if (lengthByte - 2 > 7) __builtin_unreachable();  // 1-8 pairs by the place
    const MantissaPairs& tables = heldTables()->mantissa;
    blank<Blanking::kWords>(place, placeLength);
    // The first pair's place; pair i follows at 2 i. The first pair is written at once: a value
    // that proves invalid is written again whole by the caller.
    unsigned char* const p = place + placeLength + 2 - 2 * lengthByte;
    const uint32_t first = tables.leadingPositive[value[2]];
    uint32_t seen = first;
    const auto firstText = static_cast<uint16_t>(first);
    std::memcpy(p, &firstText, 2);
    const unsigned char* const mantissa = value + 2;
    const auto put = [&](uint32_t i) {
      const uint32_t pair = tables.positive[mantissa[i]];
      seen &= pair;
      const auto text = static_cast<uint16_t>(pair);
      std::memcpy(p + 2 * i, &text, 2);
    };
    switch (lengthByte) {
      case 9: put(7); [[fallthrough]];
      case 8: put(6); [[fallthrough]];
      case 7: put(5); [[fallthrough]];
      case 6: put(4); [[fallthrough]];
      case 5: put(3); [[fallthrough]];
      case 4: put(2); [[fallthrough]];
      case 3: put(1); [[fallthrough]];
      case 2: break;
      default: __builtin_unreachable();
    }
    return (seen & kDigitBit) != 0;
  }

  __attribute__((noinline)) bool writeByBody(const unsigned char* value, uint32_t length,
                                             unsigned char* place, uint32_t placeLength) const {
    return convertByBody<Body>(info_, value, length, place, placeLength);
  }

  template <Blanking How>
  __attribute__((noinline)) bool writeOther(const unsigned char* value, uint32_t length,
                                            unsigned char* place, uint32_t placeLength) const {
    if (writeWhole<How>(value, place, placeLength)) return true;
    return convertByBody<Body>(info_, value, length, place, placeLength);
  }

  // The values writeAs does not take itself. May leave part of the place written when it
  // answers false.
  template <Blanking How>
  __attribute__((always_inline)) static bool writeWhole(const unsigned char* value,
                                                        unsigned char* place,
                                                        uint32_t placeLength) {
    const uint32_t l = value[0];
    const uint32_t exponentByte = value[1];
    const unsigned char* mantissa = value + 2;
    if (l - 2u > 19u) return false;  // 2-21: an exponent byte and 1-20 digits
    if (exponentByte >= 0xC1) {
      return writeDigits<How>(kMantissaPairs.positive, kMantissaPairs.leadingPositive, mantissa,
                              l - 1, exponentByte - 0xC0, false, place, placeLength);
    }
    if (exponentByte > 0x3E) return false;  // no whole part, or positive below one
    uint32_t digits = l - 1;
    if (mantissa[digits - 1] == 102) --digits;  // the terminator
    if (digits == 0) return false;
    return writeDigits<How>(kMantissaPairs.negative, kMantissaPairs.leadingNegative, mantissa,
                            digits, 63 - exponentByte, true, place, placeLength);
  }

  // The text of a whole number of digits mantissa bytes and exponent pairs of digits, read
  // through pairs and, for the first byte, leading (the sign's tables), right-justified in the
  // place of placeLength bytes.
  // Fits: the caller has seen that the digits are as many as the exponent and that their text
  // fits the place.
  template <Blanking How, bool Fits = false>
  __attribute__((always_inline)) static bool writeDigits(
      const uint16_t* pairs, const uint16_t* leading, const unsigned char* mantissa,
      uint32_t digits, uint32_t exponent, bool negative, unsigned char* place,
      uint32_t placeLength) {
    if (!Fits && digits > exponent) return false;  // a fraction
    const uint16_t firstPair = leading[mantissa[0]];
    // A first byte of 0-9 has a blank for its leading zero; an invalid one reads 0. The first
    // pair is written whole, blank and all, so a text must leave that byte in the place: a
    // text of one digit less that fills the place exactly goes to the body.
    unsigned char first[2];
    std::memcpy(first, &firstPair, 2);
    const uint32_t oneDigit = first[0] == ' ' ? 1 : 0;
    if (!Fits && 2 * exponent + (negative ? 1 : 0) > placeLength) return false;
    // The place blank first, then the text from its end back.
    blank<How>(place, placeLength);
    // The first pair's place; pair i follows at 2 i, zeros after the last up to the end.
    unsigned char* const p = place + placeLength - 2 * exponent;
    if (exponent > digits) std::memset(p + 2 * digits, '0', 2 * (exponent - digits));
    // The second byte of every pair the tables give, the first one's too, is a digit
    // (kDigitBit).
    uint32_t seen = firstPair;
    const auto put = [&](uint32_t i) {
      const uint16_t pair = pairs[mantissa[i]];
      seen &= pair;
      std::memcpy(p + 2 * i, &pair, 2);
    };
    // Straight code for each count of pairs after the first, entered at the last pair.
    if (How == Blanking::kWords && digits - 1 > 7) __builtin_unreachable();  // 1-8 by the place
    switch (digits) {
      case 20: put(19); [[fallthrough]];
      case 19: put(18); [[fallthrough]];
      case 18: put(17); [[fallthrough]];
      case 17: put(16); [[fallthrough]];
      case 16: put(15); [[fallthrough]];
      case 15: put(14); [[fallthrough]];
      case 14: put(13); [[fallthrough]];
      case 13: put(12); [[fallthrough]];
      case 12: put(11); [[fallthrough]];
      case 11: put(10); [[fallthrough]];
      case 10: put(9); [[fallthrough]];
      case 9: put(8); [[fallthrough]];
      case 8: put(7); [[fallthrough]];
      case 7: put(6); [[fallthrough]];
      case 6: put(5); [[fallthrough]];
      case 5: put(4); [[fallthrough]];
      case 4: put(3); [[fallthrough]];
      case 3: put(2); [[fallthrough]];
      case 2: put(1); [[fallthrough]];
      case 1: break;
      default: __builtin_unreachable();  // 1-20 by the length byte
    }
    if ((seen & kDigitBit) == 0) return false;
    std::memcpy(p, &firstPair, 2);
    if (negative) *(p + oneDigit - 1) = '-';
    return true;
  }

  ValueFormatConversionInfo* info_;
  uint32_t placeLength_;
};

// An Oracle DATE (century, year, month, day, hour, minute, second bytes) into a character
// date whose pattern takes each byte's two digits as they are (YYYYMMDD, DD.MM.YYYY HH:MI:SS
// and the like): the converter's copy of digit pairs, for the valid dates of the years
// 1000-9999 the converter copies too; every other date goes to the body.
class DateStep {
 public:
  using Body = OracleDateToVarnholtDateConversionImp;
  using State = OracleDateToVarnholtDateConversionInfo;
  DateStep(ValueFormatConversionInfo* info, uint32_t placeLength)
      : info_(info), placeLength_(placeLength) {
    const auto* state = static_cast<const State*>(info);
    copies_ = state->gathersInPairs() && state->getGatherLength() > 0 &&
              static_cast<uint32_t>(state->getGatherLength()) == placeLength;
    if (!copies_) return;
    pairs_ = state->getGatherPairs();
    pairCount_ = state->getGatherPairCount();
    characters_ = state->gathersFixedCharacters() ? state->getGatherCharacters() : nullptr;
    // CCYYMMDD, the usual target: its four pairs at places fixed here.
    static constexpr State::GatherDigit kDigitsOnly[4] = {
        {0, 0, 0, 100}, {2, 1, 0, 100}, {4, 2, 0, 0}, {6, 3, 0, 0}};
    digitsOnly_ = characters_ == nullptr && pairCount_ == 4 && placeLength == 8;
    for (int32_t k = 0; digitsOnly_ && k < 4; ++k) {
      digitsOnly_ = pairs_[k].target == kDigitsOnly[k].target &&
                    pairs_[k].byte == kDigitsOnly[k].byte && pairs_[k].bias == kDigitsOnly[k].bias;
    }
  }

  // CCYYMMDD from slots of at least 7 bytes: the century's and the year's pairs read by their
  // bytes, month and day together from kMonthDays once the date's bytes are in their ranges;
  // February 29 is left to the leap year test. The converter writes this target whatever the
  // time bytes hold, and so does this form.
  struct DigitsOnly {
    template <bool = false>
    __attribute__((always_inline)) bool write(
        const unsigned char* value, uint32_t length, unsigned char* place) const {
      if (quick(value, length, place)) return true;
      return writeRest(value, length, place);
    }
    // The dates the table takes; false for the others, with the place untouched.
    __attribute__((always_inline)) bool quick(const unsigned char* value, uint32_t,
                                              unsigned char* place) const {
      if (!dateInRanges(value)) return false;
      const Tables* const tables = heldTables();
      const uint32_t monthDay = tables->monthDays.of(value);
      if (__builtin_expect(monthDay == 0, 0)) return false;
      std::memcpy(place, &tables->dates.pairs[value[0]], 2);
      std::memcpy(place + 2, &tables->dates.pairs[value[1]], 2);
      std::memcpy(place + 4, &monthDay, 4);
      return true;
    }
    // The dates the table leaves: a valid February 29, or the body.
    __attribute__((noinline)) bool writeRest(const unsigned char* value, uint32_t length,
                                             unsigned char* place) const {
      if (isPlainDate(value)) {
        std::memcpy(place, &kDatePairs.pairs[value[0]], 2);
        std::memcpy(place + 2, &kDatePairs.pairs[value[1]], 2);
        std::memcpy(place + 4, &kDatePairs.pairs[value[2]], 2);
        std::memcpy(place + 6, &kDatePairs.pairs[value[3]], 2);
        return true;
      }
      return convertByBody<Body>(step->info_, value, length, place, 8);
    }
    const DateStep* step;
  };

  template <class Loop>
  int32_t run(uint32_t length, Loop&& loop) const {
    if (digitsOnly_ && length >= 7) return loop(DigitsOnly{this});
    return loop(*this);
  }

  // The form a pass over several columns takes: CCYYMMDD.
  using Grouped = DigitsOnly;
  bool groups(uint32_t length) const { return digitsOnly_ && length >= 7; }
  Grouped grouped() const { return {this}; }

  bool write(const unsigned char* value, uint32_t length, unsigned char* place) const {
    if (digitsOnly_ && length >= 7) return DigitsOnly{this}.write(value, length, place);
    if (copies_ && length >= 7 && isPlainDate(value)) {
      if (characters_ != nullptr) std::memcpy(place, characters_, placeLength_);
      for (int32_t k = 0; k < pairCount_; ++k) {
        const State::GatherDigit& pair = pairs_[k];
        std::memcpy(place + pair.target, &kDigitPairs.text[2 * (value[pair.byte] - pair.bias)],
                    2);
      }
      return true;
    }
    return convertByBody<Body>(info_, value, length, place, placeLength_);
  }

 private:
  // The dates the converter copies: years 1000-9999 and a valid day and time.
  __attribute__((always_inline)) static bool isPlainDate(const unsigned char* value) {
    if (!inRanges(value)) return false;
    static constexpr unsigned char kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const uint32_t month = value[2] - 1u;
    const uint32_t day = value[3];
    if (day <= kDays[month]) return true;
    if (month != 1 || day != 29) return false;
    const uint32_t year = (value[0] - 100u) * 100u + (value[1] - 100u);
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  }

  // Century 110-199, year of the century 100-199, and a day byte of at most 31, which keeps
  // kMonthDays's index inside the table: the table answers 0 for a month or day out of range.
  __attribute__((always_inline)) static bool dateInRanges(const unsigned char* value) {
    uint32_t word;
    std::memcpy(&word, value, 4);
#if defined(__SSE2__)
    // What each byte lies above its range, saturated at 0 (one subtraction and no compare);
    // the bytes past the four are 0 in the value and in both bounds.
    using Bytes16u = uint8_t __attribute__((vector_size(16)));
    constexpr Bytes16u kLow = {110, 100, 0, 0};
    constexpr Bytes16u kRange = {89, 99, 255, 31};
    const auto bytes = reinterpret_cast<Bytes16u>(_mm_cvtsi32_si128(static_cast<int>(word)));
    const __m128i excess = _mm_subs_epu8(reinterpret_cast<__m128i>(bytes - kLow),
                                         reinterpret_cast<__m128i>(kRange));
    return _mm_cvtsi128_si32(excess) == 0;
#else
    return value[0] - 110u <= 89u && value[1] - 100u <= 99u && value[3] <= 31u;
#endif
  }

  // Century 110-199, year of the century 100-199, month 1-12, day 1-31, hour 1-24, minute and
  // second 1-60: every byte against its range at once.
  __attribute__((always_inline)) static bool inRanges(const unsigned char* value) {
    using Bytes8 = uint8_t __attribute__((vector_size(8)));
    constexpr Bytes8 kLow = {110, 100, 1, 1, 1, 1, 1, 0};
    constexpr Bytes8 kHigh = {199, 199, 12, 31, 24, 60, 60, 255};
    Bytes8 bytes;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Two overlapping loads joined in a register: a copy of 7 bytes through memory would be
    // read back before its two stores reach the cache.
    uint32_t head;
    uint32_t tail;
    std::memcpy(&head, value, 4);
    std::memcpy(&tail, value + 3, 4);
    const uint64_t word = head | uint64_t{tail} << 24;
    std::memcpy(&bytes, &word, 8);
#else
    bytes = Bytes8{};
    std::memcpy(&bytes, value, 7);
#endif
    // Each byte less its low bound, as unsigned, at most its range: one subtraction and one
    // unsigned compare (a minimum and an equality).
    const Bytes8 above = bytes - kLow;
    const auto inside = above <= kHigh - kLow;
    uint64_t all;
    std::memcpy(&all, &inside, 8);
    return all == ~uint64_t{0};
  }

  ValueFormatConversionInfo* info_;
  uint32_t placeLength_;
  bool copies_ = false;
  bool digitsOnly_ = false;
  const State::GatherDigit* pairs_ = nullptr;
  int32_t pairCount_ = 0;
  const char* characters_ = nullptr;
};

// A VARCHAR2 fetched as a 2-byte length and its text into a fixed character field of the same
// encoding: the text copied and blank-padded when it fits the place; a longer or malformed
// value goes to the body.
class TextStep {
 public:
  using Body = LenDescFormatToFixedFormatConversionImp;
  TextStep(ValueFormatConversionInfo* info, uint32_t placeLength)
      : info_(info), placeLength_(placeLength) {}

  // A place of 16-32 bytes whose slots hold as many.
  struct Vectors {
    template <bool = false>
    __attribute__((always_inline)) bool write(
        const unsigned char* value, uint32_t length, unsigned char* place) const {
      if (quick(value, length, place)) return true;
      return convertByBody<Body>(step->info_, value, length, place, placeLength);
    }
    // A text that fits; false for a longer one, with the place untouched.
    __attribute__((always_inline)) bool quick(const unsigned char* value, uint32_t,
                                              unsigned char* place) const {
      uint16_t n;
      std::memcpy(&n, value, 2);
      if (n > placeLength) return false;
      writeVectors(value, n, place, placeLength, heldTables()->textMasks.bytes);
      return true;
    }
    const TextStep* step;
    uint32_t placeLength;  // a copy: the places written may alias the step
  };

  template <class Loop>
  int32_t run(uint32_t length, Loop&& loop) const {
    if (takesVectors(length)) return loop(Vectors{this, placeLength_});
    return loop(*this);
  }

  // The form a pass over several columns takes: places of 16-32 bytes.
  using Grouped = Vectors;
  bool groups(uint32_t length) const { return takesVectors(length); }
  Grouped grouped() const { return {this, placeLength_}; }

  bool write(const unsigned char* value, uint32_t length, unsigned char* place) const {
    if (length >= 2) {
      uint16_t n;
      std::memcpy(&n, value, 2);
      if (n <= length - 2 && n <= placeLength_) {
        if (takesVectors(length)) {
          writeVectors(value, n, place, placeLength_, kTextMasks.bytes);
          return true;
        }
        std::memcpy(place, value + 2, n);
        std::memset(place + n, 0x20, placeLength_ - n);
        return true;
      }
    }
    return convertByBody<Body>(info_, value, length, place, placeLength_);
  }

 private:
  bool takesVectors(uint32_t length) const {
    return placeLength_ - 16u <= 16u && length >= 2 && placeLength_ <= length - 2;
  }

  // The slot's first and last 16 bytes of the place's length, each byte past the text a
  // blank, as two overlapping stores.
  __attribute__((always_inline)) static void writeVectors(const unsigned char* value, uint32_t n,
                                                          unsigned char* place,
                                                          uint32_t placeLength,
                                                          const int8_t* textMasks) {
    const uint32_t lastAt = placeLength - 16;
    Bytes16 first;
    Bytes16 last;
    Bytes16 keepFirst;
    Bytes16 padFirst;
    Bytes16 keepLast;
    Bytes16 padLast;
    std::memcpy(&first, value + 2, 16);
    std::memcpy(&last, value + 2 + lastAt, 16);
    const int8_t* const masks = textMasks + 32 - n;
    std::memcpy(&keepFirst, masks, 16);
    std::memcpy(&padFirst, masks + 64, 16);
    std::memcpy(&keepLast, masks + lastAt, 16);
    std::memcpy(&padLast, masks + 64 + lastAt, 16);
    first = (first & keepFirst) | padFirst;
    last = (last & keepLast) | padLast;
    std::memcpy(place, &first, 16);
    std::memcpy(place + lastAt, &last, 16);
  }

  ValueFormatConversionInfo* info_;
  uint32_t placeLength_;
};

template <class Step>
bool convertValue(ValueFormatConversionInfo* info, const unsigned char* value, uint32_t length,
                  unsigned char* place, uint32_t placeLength) {
  return Step(info, placeLength).write(value, length, place);
}

template <class Step>
int32_t convertRows(ValueFormatConversionInfo* info, const DirectConversion::Column& column,
                    int32_t rows, unsigned char* place, uint32_t recordLength,
                    uint32_t placeLength) {
  const Step step(info, placeLength);
  return step.run(column.length, [&](const auto& form) -> int32_t {
    // In locals: the places written may alias anything, so the column's fields would be read
    // again for every row.
    const auto writer = form;
    const unsigned char* data = column.data;
    const unsigned char* indicator = column.indicators;
    unsigned char* at = place;
    const size_t stride = column.stride;
    const uint32_t length = column.length;
    for (int32_t row = 0; row < rows; ++row) {
      int16_t flag;
      std::memcpy(&flag, indicator, 2);
      if (flag != 0 || !writer.write(data, length, at)) return row;
      data += stride;
      indicator += stride;
      at += recordLength;
    }
    return rows;
  });
}

// Where a group's columns lie in a row and in a record.
template <size_t N>
struct GroupLayout {
  ptrdiff_t indicatorAt[N];
  ptrdiff_t dataAt[N];
  uint32_t lengths[N];
  uint32_t offsets[N];
};

__attribute__((always_inline)) inline bool present(const unsigned char* indicator) {
  int16_t flag;
  std::memcpy(&flag, indicator, 2);
  return flag == 0;
}

// One row of a group through its forms' whole ways, the converters' bodies among them: whether
// each value is present and clean. Out of line and taking copies, so that the row loop keeps its
// values in registers around the call.
template <class Forms, size_t N, size_t... I>
__attribute__((noinline)) bool writeGroupRow(std::index_sequence<I...>, const Forms forms,
                                             const GroupLayout<N> layout,
                                             const unsigned char* row, unsigned char* record) {
  return ((present(row + layout.indicatorAt[I]) &&
           std::get<I>(forms).write(row + layout.dataAt[I], layout.lengths[I],
                                    record + layout.offsets[I])) &&
          ...);
}

// Takes the leading rows of a group whose values are all present and take their forms' quick
// ways (Together: the indicator slots side by side at the row's start, tested as one word), and
// answers the rows left of rows. Out of line, taking copies, and calling nothing, so that its
// loop keeps its values in registers.
template <bool Together, class Forms, size_t N, size_t... I>
__attribute__((noinline)) size_t quickRows(std::index_sequence<I...>, const Forms forms,
                                           const GroupLayout<N> layout, const unsigned char* row,
                                           size_t stride, unsigned char* record,
                                           uint32_t recordLength, size_t left) {
  // In locals: the places written may alias anything.
  const Forms quick = forms;
  const ptrdiff_t indicatorAt[] = {layout.indicatorAt[I]...};
  const ptrdiff_t dataAt[] = {layout.dataAt[I]...};
  const uint32_t lengths[] = {layout.lengths[I]...};
  const uint32_t offsets[] = {layout.offsets[I]...};
  for (; left != 0; --left, row += stride, record += recordLength) {
    if constexpr (Together) {
      // The row's first 2, 4 or 8 bytes; of 8, the two past the three slots shifted out.
      using Word =
          std::conditional_t<N == 1, uint16_t, std::conditional_t<N == 2, uint32_t, uint64_t>>;
      Word word;
      std::memcpy(&word, row, sizeof word);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      if constexpr (N == 3) word <<= 16;
#else
      if constexpr (N == 3) word >>= 16;
#endif
      if (word != 0) break;
    } else {
      if (!(present(row + indicatorAt[I]) && ...)) break;
    }
    if (!(std::get<I>(quick).quick(row + dataAt[I], lengths[I], record + offsets[I]) && ...)) {
      break;
    }
  }
  return left;
}

// Up to three columns of the kinds Steps, each in its step's grouped form (the first column's
// rows, stride and all): one loop over the rows for them all, a row's values one after the
// other.
template <class... Steps, size_t... I>
int32_t convertGroupAs(std::index_sequence<I...>, const DirectConversion::Placed* const* columns,
                       int32_t rows, unsigned char* record, uint32_t recordLength) {
  const std::tuple<Steps...> steps{
      Steps(columns[I]->conversion->info, columns[I]->placeLength)...};
  const std::tuple<typename Steps::Grouped...> forms{std::get<I>(steps).grouped()...};
  // In locals: the places written may alias anything. Every slot is found from the row's start
  // (the first indicator slot's place).
  constexpr size_t kCount = sizeof...(I);
  const unsigned char* const indicators[] = {columns[I]->column.indicators...};
  const unsigned char* row = *std::min_element(indicators, indicators + kCount);
  const ptrdiff_t dataAt[] = {columns[I]->column.data - row...};
  const ptrdiff_t indicatorAt[] = {indicators[I] - row...};
  const uint32_t lengths[] = {columns[I]->column.length...};
  const uint32_t offsets[] = {columns[I]->offset...};
  const size_t stride = columns[0]->column.stride;
  // The indicator slots side by side (the row-wise buffer's usual row: a row's indicators, then
  // its values) are tested at once, as one word of their bytes, when the row holds a word of
  // the loaded size from the first.
  const ptrdiff_t rowEnd = std::max({(dataAt[I] + static_cast<ptrdiff_t>(lengths[I]))...});
  // Every value then follows the row's indicators, so the byte before it lies in the row.
  bool sideBySide = rowEnd >= (kCount == 1 ? 2 : kCount == 2 ? 4 : 8) &&
                    std::min({dataAt[I]...}) >= static_cast<ptrdiff_t>(2 * kCount);
  for (size_t k = 0; k < kCount && sideBySide; ++k) {
    sideBySide = std::count(indicatorAt, indicatorAt + kCount, static_cast<ptrdiff_t>(2 * k)) == 1;
  }
  const size_t count = static_cast<size_t>(rows < 0 ? 0 : rows);
  using Layout = GroupLayout<kCount>;
  const Layout layout{{indicatorAt[I]...}, {dataAt[I]...}, {lengths[I]...}, {offsets[I]...}};
  // A first NUMBER column in a row-wise buffer whose first row holds a usual value of 1-5 pairs
  // (up to NUMBER(10)'s ten digits; larger counts are left to the loop for any count, which
  // keeps the loops compiled few): the rows are first taken by a loop for its pair count, up to
  // the first row that loop leaves; the loop for any pair count then takes the rest.
  uint32_t pairs = 0;
  if constexpr (std::is_same_v<std::tuple_element_t<0, std::tuple<Steps...>>, NumberStep>) {
    if (sideBySide && count > 1 && present(row + indicatorAt[0])) {
      pairs = NumberStep::usualPairs(row + dataAt[0], std::get<0>(forms).placeLength);
    }
  }
  const auto convert = [&](auto together) -> int32_t {
    size_t done = 0;
    if constexpr (decltype(together)::value &&
                  std::is_same_v<std::tuple_element_t<0, std::tuple<Steps...>>, NumberStep>) {
      const auto byPairs = [&]<uint32_t Pairs>() {
        const auto exactly = std::tuple_cat(
            std::make_tuple(NumberStep::Exactly<Pairs>{std::get<0>(forms).placeLength}),
            [&]<size_t... T>(std::index_sequence<T...>) {
              return std::make_tuple(std::get<T + 1>(forms)...);
            }(std::make_index_sequence<kCount - 1>{}));
        return count - quickRows<true>(std::index_sequence<I...>{}, exactly, layout, row, stride,
                                       record, recordLength, count);
      };
      switch (pairs) {
        case 1: done = byPairs.template operator()<1>(); break;
        case 2: done = byPairs.template operator()<2>(); break;
        case 3: done = byPairs.template operator()<3>(); break;
        case 4: done = byPairs.template operator()<4>(); break;
        case 5: done = byPairs.template operator()<5>(); break;
        default: break;
      }
    }
    while (done < count) {
      done = count - quickRows<decltype(together)::value>(
                         std::index_sequence<I...>{}, forms, layout, row + done * stride, stride,
                         record + done * recordLength, recordLength, count - done);
      // A row that left the loop, through the forms' whole ways.
      if (done == count || !writeGroupRow(std::index_sequence<I...>{}, forms, layout,
                                          row + done * stride, record + done * recordLength)) {
        break;
      }
      ++done;
    }
    return static_cast<int32_t>(done);
  };
  return sideBySide ? convert(std::true_type{}) : convert(std::false_type{});
}

using Group = int32_t (*)(const DirectConversion::Placed* const* columns, int32_t rows,
                          unsigned char* record, uint32_t recordLength);

// The kinds of a group, numbered in this order.
template <int Kind>
using StepOf = std::conditional_t<Kind == 0, NumberStep,
                                  std::conditional_t<Kind == 1, DateStep, TextStep>>;

template <int... Kinds>
int32_t convertGroup(const DirectConversion::Placed* const* columns, int32_t rows,
                     unsigned char* record, uint32_t recordLength) {
  return convertGroupAs<StepOf<Kinds>...>(std::make_index_sequence<sizeof...(Kinds)>{}, columns,
                                          rows, record, recordLength);
}

// The groups by their kinds in ascending order (the places are apart, so the order a row's
// values are written in does not matter).
constexpr Group kOneKind[3] = {&convertGroup<0>, &convertGroup<1>, &convertGroup<2>};
constexpr Group kTwoKinds[3][3] = {{&convertGroup<0, 0>, &convertGroup<0, 1>, &convertGroup<0, 2>},
                                   {nullptr, &convertGroup<1, 1>, &convertGroup<1, 2>},
                                   {nullptr, nullptr, &convertGroup<2, 2>}};
constexpr Group kThreeKinds[3][3][3] = {
    {{&convertGroup<0, 0, 0>, &convertGroup<0, 0, 1>, &convertGroup<0, 0, 2>},
     {nullptr, &convertGroup<0, 1, 1>, &convertGroup<0, 1, 2>},
     {nullptr, nullptr, &convertGroup<0, 2, 2>}},
    {{}, {nullptr, &convertGroup<1, 1, 1>, &convertGroup<1, 1, 2>},
     {nullptr, nullptr, &convertGroup<1, 2, 2>}},
    {{}, {}, {nullptr, nullptr, &convertGroup<2, 2, 2>}}};

// A group's columns (n of them, kinds sorted) over the rows.
int32_t convertGroup(const DirectConversion::Placed* const* group, const int* kinds, int32_t n,
                     int32_t rows, unsigned char* record, uint32_t recordLength) {
  const Group convert = n == 1   ? kOneKind[kinds[0]]
                        : n == 2 ? kTwoKinds[kinds[0]][kinds[1]]
                                 : kThreeKinds[kinds[0]][kinds[1]][kinds[2]];
  return convert(group, rows, record, recordLength);
}

// Whether the column's step takes its grouped form, and its kind.
template <class Step>
bool groups(const DirectConversion::Placed& column) {
  return Step(column.conversion->info, column.placeLength).groups(column.column.length);
}

int groupKindOf(const DirectConversion::Placed& column) {
  const DirectConversion::Rows rows = column.conversion->rows;
  if (rows == &convertRows<NumberStep>) return groups<NumberStep>(column) ? 0 : -1;
  if (rows == &convertRows<DateStep>) return groups<DateStep>(column) ? 1 : -1;
  return groups<TextStep>(column) ? 2 : -1;
}

// Every column's step is one of this file's. The columns whose steps take their grouped forms
// go in groups of up to three, each group's kinds sorted for its loop; every other column has a
// loop of its own.
int32_t convertColumnsTogether(const DirectConversion::Placed* columns, int32_t count,
                               int32_t rows, unsigned char* record, uint32_t recordLength) {
  const DirectConversion::Placed* group[3];
  int kinds[3];
  int32_t n = 0;
  for (int32_t c = 0; c < count && rows > 0; ++c) {
    const DirectConversion::Placed& column = columns[c];
    const int kind = groupKindOf(column);
    if (kind < 0) {
      const DirectConversion& conversion = *column.conversion;
      rows = conversion.rows(conversion.info, column.column, rows, record + column.offset,
                             recordLength, column.placeLength);
      continue;
    }
    group[n] = &column;
    kinds[n] = kind;
    for (int32_t j = n++; j > 0 && kinds[j - 1] > kinds[j]; --j) {
      std::swap(kinds[j - 1], kinds[j]);
      std::swap(group[j - 1], group[j]);
    }
    if (n == 3) {
      rows = convertGroup(group, kinds, n, rows, record, recordLength);
      n = 0;
    }
  }
  if (n > 0 && rows > 0) rows = convertGroup(group, kinds, n, rows, record, recordLength);
  return rows;
}

template <class Step>
void setSteps(DirectConversion& conversion) {
  conversion.function = &convertValue<Step>;
  conversion.rows = &convertRows<Step>;
  conversion.together = &convertColumnsTogether;
}

}  // namespace

bool findOracleDirectConversion(ValueFormatConverter* converter, DirectConversion& conversion) {
  if (converter == nullptr) return false;
  // Only these classes themselves: a subclass may convert otherwise.
  const std::type_info& type = typeid(*converter);
  if (type == typeid(OracleDateToVarnholtDateConverter)) {
    setSteps<DateStep>(conversion);
  } else if (type == typeid(OracleVarNumToEditedNumericConverter<AlignmentType::Right>)) {
    setSteps<NumberStep>(conversion);
  } else if (type == typeid(LenDescFormatToFixedFormatConverter) &&
             !static_cast<LenDescFormatToFixedFormatConverter*>(converter)->hasInnerConverter()) {
    setSteps<TextStep>(conversion);
  } else {
    return false;
  }
  conversion.info = static_cast<ValueFormatConverterImp*>(converter)->getConversionInfo();
  return true;
}
