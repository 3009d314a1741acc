// Edited numeric writing; see EditedNumericWriting.h.
#include "common/ValueHandling/EditedNumericWriting.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"

#include "common/ValueHandling/vhConvertDoubleFloatToEn.h"
#include "common/ValueHandling/vhProcessDoubleFloatToEn.h"

namespace {

// Turns a sign, integer digits and fraction digits into edited numeric text in a free or a fixed
// layout. The fitting functions narrow the digit spans by moving pointers and counts, fraction
// before integer, so that an overflow replaces an inexact status and not the reverse. Rounding is
// deferred: fitting only sets roundUp, and the unit is added once the cut digits stand in the
// target. The digit-text and scaled-integer writers end in the same encoder, while the large-float
// writer places its digits itself.
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Has static storage, so a digit span may be pointed at it and stay valid after the function that
// did so has returned.
const char kZeroDigit[] = "0";

// An empty run counts as zero and its pointer is not read, so a null fraction span with count 0 is
// fine.
bool allZero(const char* digits, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    if (digits[k] != '0') return false;
  }
  return true;
}

}  // namespace

// Cuts by shortening count; the digits themselves stay untouched. Keeping 2 of "1250" drops "50",
// so the status is inexact, roundUp is set by the '5' and "12" remains for the caller to raise to
// "13".
void truncateFraction(uint32_t k, const char*& digits, uint32_t& count, bool& roundUp,
                      ConversionStatus& status, bool keepTrailingZeros) {
  if (count < k) reportInternalError("ValueHandling/implementation/DisplayableDecimalArchitecture", 63);
  roundUp = false;
  if (!allZero(digits + k, count - k)) {
    status = ConversionInexact;
    // Reading digits[k] is in range here, because a non-zero dropped digit means that count is
    // greater than k.
    roundUp = digits[k] >= '5';
  }
  count = k;
  // Zeros must stay while a round-up is pending, since the unit belongs to the last kept position:
  // "1096" cut to 2 digits is "10" and has to become "11". Without one, "1000" cut to 2 digits
  // shrinks to "1".
  if (!keepTrailingZeros && !roundUp && k != 0) {
    while (count > 0 && digits[count - 1] == '0') --count;
  }
}

// Drops digits from the front by advancing the pointer. Keeping 3 of "12045" loses "12", which is
// an overflow, and leaves "045", which then shrinks to "45".
void truncateInteger(uint32_t k, const char*& digits, uint32_t& count, ConversionStatus& status) {
  if (count < k) reportInternalError("ValueHandling/implementation/DisplayableDecimalArchitecture", 122);
  if (!allZero(digits, count - k)) status = ConversionOverflow;
  digits += count - k;
  count = k;
  while (count > 1 && digits[0] == '0') {
    ++digits;
    --count;
  }
}

void normalizeNegativeZero(char& sign, const char* integerDigits, uint32_t integerCount,
                           const char* fractionDigits, uint32_t fractionCount) {
  if (sign == '-' && allZero(integerDigits, integerCount) &&
      allZero(fractionDigits, fractionCount)) {
    sign = '+';
  }
}

void normalizeNegativeZeroKeepingDigit(uint32_t room, char& sign, const char*& integerDigits,
                                       uint32_t& integerCount, const char* fractionDigits,
                                       uint32_t fractionCount) {
  const char before = sign;
  normalizeNegativeZero(sign, integerDigits, integerCount, fractionDigits, fractionCount);
  // An unchanged sign leaves an empty integer part empty, so callers that need a digit there must
  // supply it themselves.
  if (sign != before && integerCount == 0 && room != 0) {
    integerDigits = kZeroDigit;
    integerCount = 1;
  }
}

// Here positions includes the one for the decimal character, so 3 positions hold 2 digits, and 0
// or 1 position holds none. Limiting keep to count satisfies the precondition of truncateFraction.
void fitFractionDigits(uint32_t positions, const char*& digits, uint32_t& count, bool& roundUp,
                       ConversionStatus& status, bool keepTrailingZeros) {
  uint32_t keep = positions > 0 ? positions - 1 : 0;
  if (keep > count) keep = count;
  truncateFraction(keep, digits, count, roundUp, status, keepTrailingZeros);
}

// A '-' uses up one of the positions: 4 positions for -12345 keep "345". The sign only affects the
// count and is not changed here.
void fitIntegerDigits(uint32_t positions, char sign, const char*& digits, uint32_t& count,
                      ConversionStatus& status) {
  const uint32_t keep = sign == '-' && positions > 0 ? positions - 1 : positions;
  if (count > keep) truncateInteger(keep, digits, count, status);
}

// Integer digits take precedence over the fraction. For -12.3456 in width 6 the sign and integer
// need 3 positions, the other 3 hold the point and "34", and the dropped "56" sets roundUp. If
// even the integer part does not fit, the whole fraction goes first.
void fitToWidth(uint32_t width, char& sign, const char*& integerDigits, uint32_t& integerCount,
                const char*& fractionDigits, uint32_t& fractionCount, ConversionStatus& status,
                bool& roundUp) {
  const uint32_t needed = (sign == '-' ? 1 : 0) + integerCount;
  uint32_t room;
  if (width < needed) {
    fitFractionDigits(0, fractionDigits, fractionCount, roundUp, status, false);
    fitIntegerDigits(width, sign, integerDigits, integerCount, status);
    room = width;
  } else {
    fitFractionDigits(width - needed, fractionDigits, fractionCount, roundUp, status, false);
    room = width - needed;
  }
  // With a round-up pending the digits are not final: -0.006 cut to -0.00 will still become -0.01,
  // so its sign must not be removed yet.
  if (!roundUp) {
    normalizeNegativeZeroKeepingDigit(room, sign, integerDigits, integerCount, fractionDigits,
                                      fractionCount);
  }
}

// With limit 2, " 9.99" becomes "10.00": each '9' turns to '0' until the walk meets the blank,
// which takes the new '1'. With limit 1 the same field overflows. The width check comes first
// because the overflow path writes to field[width - 1].
void propagateCarry(char* field, uint32_t width, int32_t limit, char decimalCharacter,
                    ConversionStatus& status) {
  if (width == 0) return;
  int32_t integerCount = 0;
  int64_t p = static_cast<int64_t>(width) - 1;
  for (; p >= 0; --p) {
    const char c = field[p];
    if (c == decimalCharacter) {
      // Nines to the right of the point are fraction digits and must not count against limit, so
      // the count restarts here.
      integerCount = 0;
      continue;
    }
    if (c == '9') {
      field[p] = '0';
      ++integerCount;
      continue;
    }
    if (c >= '0' && c <= '8') {
      ++field[p];
      return;
    }
    break;  // a blank, a sign or anything else ends the walk
  }
  // p is -1 when the carry ran off the left edge, so it is tested before the field is read. The 1
  // added to integerCount stands for the new leading digit.
  if (p >= 0 && isBlank(field[p]) && integerCount + 1 <= limit) {
    field[p] = '1';
    return;
  }
  // A sign directly before the digits moves one place left when a blank is there.
  if (p >= 1 && (field[p] == '-' || field[p] == '+') && isBlank(field[p - 1]) &&
      integerCount + 1 <= limit) {
    // For example " -9.9" becomes "-10.0".
    field[p - 1] = field[p];
    field[p] = '1';
    return;
  }
  status = ConversionOverflow;
  std::memset(field, ' ', width);
  field[width - 1] = '0';
}

namespace {

// Fits only when the full text is too long, then writes the sign, digits and point, and finally
// applies a pending round-up to the written text. Right-justified output fills the whole width w;
// left-justified output reports just the text length and ignores options.width.
ConversionStatus encodeFreeLayout(char sign, const char* integerDigits, uint32_t integerCount,
                                  const char* fractionDigits, uint32_t fractionCount,
                                  char* target, uint32_t& targetLength,
                                  const EditedNumericEncodingOptions& options) {
  ConversionStatus status = ConversionOk;
  bool roundUp = false;
  uint32_t w = targetLength;
  if (options.rightJustified != 0 && options.width < w) w = options.width;
  // An empty integer part is written as '0', so it takes its position in the fitting too.
  if (integerCount == 0) {
    integerDigits = kZeroDigit;
    integerCount = 1;
  }
  const uint64_t needed = (sign == '-' ? 1u : 0u) + static_cast<uint64_t>(integerCount) +
                          (fractionCount > 0 ? fractionCount + 1u : 0u);
  if (needed > w) {
    fitToWidth(w, sign, integerDigits, integerCount, fractionDigits, fractionCount, status,
               roundUp);
    if (integerCount == 0 && w > (sign == '-' ? 1u : 0u) + (fractionCount > 0 ? fractionCount + 1u : 0u)) {
      integerDigits = kZeroDigit;
      integerCount = 1;
    }
  }
  const uint32_t length = (sign == '-' ? 1 : 0) + integerCount +
                          (fractionCount > 0 ? fractionCount + 1 : 0);
  if (length > w) {
    // Only a width of 0 leaves nothing: there is no position for any digit.
    std::memset(target, ' ', w);
    targetLength = options.rightJustified != 0 ? w : 0;
    return ConversionOverflow;
  }
  char* out = target;
  if (options.rightJustified != 0) {
    std::memset(target, ' ', w - length);
    // Starting at w - length makes the text end exactly at the last position of the field.
    out = target + (w - length);
  }
  if (sign == '-') *out++ = '-';
  std::memcpy(out, integerDigits, integerCount);
  out += integerCount;
  if (fractionCount > 0) {
    *out++ = options.decimalCharacter;
    std::memcpy(out, fractionDigits, fractionCount);
  }
  uint32_t written = options.rightJustified != 0 ? w : length;
  if (roundUp) {
    // The digits were cut, not rounded, so the unit is added to the finished text. A true result
    // sets ConversionOverflow over the inexact status that the cut left; written is passed along
    // because it becomes targetLength.
    if (roundUpEditedNumericText(options.rightJustified == 0, target, w, written,
                                 options.decimalCharacter, static_cast<int32_t>(fractionCount))) {
      status = ConversionOverflow;
    }
  }
  targetLength = written;
  return status;
}

ConversionStatus encodeFixedLayout(char sign, const char* integerDigits, uint32_t integerCount,
                                   const char* fractionDigits, uint32_t fractionCount,
                                   char* target, uint32_t& targetLength,
                                   const EditedNumericEncodingOptions& options) {
  ConversionStatus status = ConversionOk;
  bool roundUp = false;
  const uint32_t w = options.width < targetLength ? options.width : targetLength;
  targetLength = w;
  const uint32_t f = options.fractionDigits > 0 ? static_cast<uint32_t>(options.fractionDigits) : 0;
  // The extra position belongs to the sign and is set aside for positive values too; the one added
  // to fractionField below is for the decimal character.
  uint64_t integerField = static_cast<uint64_t>(options.integerDigits > 0 ? options.integerDigits : 0) + 1;
  uint64_t fractionField = f > 0 ? f + 1u : 0u;
  // The fraction keeps its room and the integer part gives way. With 5 integer and 2 fraction
  // digits the parts want 6 and 3 positions; width 7 leaves 4 for the integer part, that is a sign
  // and 3 digits, and width 3 leaves none.
  if (w < integerField + fractionField) {
    if (fractionField < w) {
      integerField = w - fractionField;
    } else {
      fractionField = w;
      integerField = 0;
    }
  }
  const bool signReserved = integerField > 0;
  const uint32_t integerRoom = static_cast<uint32_t>(integerField - (signReserved ? 1 : 0));
  const uint32_t fractionRoom = fractionField > 0 ? static_cast<uint32_t>(fractionField - 1) : 0;
  if (fractionCount > fractionRoom) {
    fitFractionDigits(static_cast<uint32_t>(fractionField), fractionDigits, fractionCount, roundUp,
                      status, true);
  }
  if (integerCount > integerRoom) {
    // Passing '-' whatever the real sign makes the fitting hold back the sign position, so the
    // kept digits do not exceed integerRoom.
    fitIntegerDigits(static_cast<uint32_t>(integerField), signReserved ? '-' : sign,
                     integerDigits, integerCount, status);
    // Cutting can leave only zeros: -1000 in 3 integer digits becomes "000", then "0", and would
    // otherwise show as a negative zero.
    normalizeNegativeZeroKeepingDigit(static_cast<uint32_t>(integerField), sign, integerDigits,
                                      integerCount, fractionDigits, fractionCount);
  }
  // With no integer digits asked for, integerRoom is 0 and the text starts at the decimal
  // character, as in ".50".
  if (integerCount == 0 && integerRoom > 0) {
    integerDigits = kZeroDigit;
    integerCount = 1;
  }
  if (sign == '-' && !signReserved) {
    normalizeNegativeZero(sign, integerDigits, integerCount, fractionDigits, fractionCount);
    if (sign == '-' && !roundUp) {
      // The fraction takes every position: a negative value has nowhere for its sign.
      if (w > 0) {
        std::memset(target, ' ', w);
        target[w - 1] = '0';
      }
      return ConversionOverflow;
    }
  }
  std::memset(target, ' ', w);
  uint64_t end = w;
  if (fractionField > 0) {
    char* fraction = target + (w - fractionField);
    fraction[0] = options.decimalCharacter;
    // Zeros fill the places that the value has no digits for, so a fraction "5" with two places is
    // written as "50".
    std::memset(fraction + 1, '0', static_cast<size_t>(fractionField - 1));
    if (fractionCount > 0) std::memcpy(fraction + 1, fractionDigits, fractionCount);
    end = w - fractionField;
  }
  if (integerCount > 0) std::memcpy(target + (end - integerCount), integerDigits, integerCount);
  // The index stays inside the field because integerCount is at most integerField - 1 and both
  // parts together fit in w.
  if (sign == '-' && signReserved) target[end - integerCount - 1] = '-';
  if (roundUp && w > 0) {
    char& last = target[w - 1];
    if (last >= '0' && last <= '8') {
      ++last;
    } else {
      // Reached when the last character is not '0' to '8', so the carry has to move left. The
      // limit keeps it out of the sign position: with 1 integer digit " 9.99" overflows even
      // though a blank stands in front.
      propagateCarry(target, w, options.integerDigits, options.decimalCharacter, status);
    }
    if (!signReserved && sign == '-') {
      // A round-up from nothing in a fraction-only field still has no position for the sign.
      std::memset(target, ' ', w);
      target[w - 1] = '0';
      status = ConversionOverflow;
    }
  }
  return status;
}

}  // namespace

ConversionStatus encodeEditedNumeric(char sign, const char* integerDigits, uint32_t integerCount,
                                     const char* fractionDigits, uint32_t fractionCount,
                                     char* target, uint32_t& targetLength,
                                     const EditedNumericEncodingOptions& options) {
  if (options.fixedLayout) {
    return encodeFixedLayout(sign, integerDigits, integerCount, fractionDigits, fractionCount,
                             target, targetLength, options);
  }
  return encodeFreeLayout(sign, integerDigits, integerCount, fractionDigits, fractionCount, target,
                          targetLength, options);
}

// For "-007.50" with 2 fraction digits and a 1-byte separator the integer part ends at offset 4,
// giving "007" and then "7". The length must cover sign, separator and fraction, since the
// subtractions are unsigned. Without fraction digits separatorLength is not used.
ConversionStatus encodeDigitText(const char* text, uint32_t length, uint32_t separatorLength,
                                 uint32_t fractionCount, char* target, uint32_t& targetLength,
                                 const EditedNumericEncodingOptions& options) {
  char sign = '+';
  uint32_t p = 0;
  if (length > 0 && text[0] == '-') {
    sign = '-';
    p = 1;
  }
  uint32_t integerEnd = length;
  if (fractionCount > 0) integerEnd = length - fractionCount - separatorLength;
  const char* integerDigits = text + p;
  uint32_t integerCount = integerEnd - p;
  // Leading zeros would take up positions in the fitting and push out fraction digits. All of them
  // may go, because the layouts put back a '0' where they have room for one.
  while (integerCount > 0 && integerDigits[0] == '0') {
    ++integerDigits;
    --integerCount;
  }
  return encodeEditedNumeric(sign, integerDigits, integerCount, text + length - fractionCount,
                             fractionCount, target, targetLength, options);
}

namespace {

// Splits blanks, an optional '-', integer digits and fraction digits of a laid-out text.
void splitLaidOutText(const char* text, uint32_t length, char decimalCharacter, char& sign,
                      const char*& integerDigits, uint32_t& integerCount,
                      const char*& fractionDigits, uint32_t& fractionCount) {
  uint32_t p = 0;
  while (p < length && isBlank(text[p])) ++p;
  sign = '+';
  if (p < length && text[p] == '-') {
    sign = '-';
    ++p;
  }
  const uint32_t start = p;
  while (p < length && text[p] != decimalCharacter) ++p;
  // The spans point into text, so it has to stay unchanged while they are in use. Characters are
  // not checked for being digits: whatever stands before the decimal character is taken as the
  // integer part, and the rest as the fraction.
  integerDigits = text + start;
  integerCount = p - start;
  fractionDigits = nullptr;
  fractionCount = 0;
  if (p < length) {
    fractionDigits = text + p + 1;
    fractionCount = length - p - 1;
  }
  if (integerCount == 0) {
    integerDigits = kZeroDigit;
    integerCount = 1;
  }
}

}  // namespace

// The target must not overlap text, because the encoder writes to it while still reading digits
// from text.
ConversionStatus layoutText(const char* text, uint32_t length, char* target,
                            uint32_t& targetLength, char decimalCharacter, bool leftJustified) {
  char sign;
  const char* integerDigits;
  uint32_t integerCount;
  const char* fractionDigits;
  uint32_t fractionCount;
  splitLaidOutText(text, length, decimalCharacter, sign, integerDigits, integerCount,
                   fractionDigits, fractionCount);
  EditedNumericEncodingOptions options;
  options.decimalCharacter = decimalCharacter;
  options.setFreeLayout(leftJustified ? 0 : 1, EditedNumericEncodingOptions::kNoWidth);
  return encodeEditedNumeric(sign, integerDigits, integerCount, fractionDigits, fractionCount,
                             target, targetLength, options);
}

void relayoutEditedNumeric(char* text, uint32_t& length,
                           const EditedNumericEncodingOptions& options) {
  if (!options.fixedLayout) {
    normalizeEditedNumericText(text, length, options.rightJustified == 0,
                               options.decimalCharacter);
    return;
  }
  // The fixed layout blanks the target before it copies the digits, and the target is text itself,
  // so the spans have to point into a copy.
  char copy[512];
  const uint32_t n = length < sizeof copy ? length : static_cast<uint32_t>(sizeof copy);
  std::memcpy(copy, text, n);
  char sign;
  const char* integerDigits;
  uint32_t integerCount;
  const char* fractionDigits;
  uint32_t fractionCount;
  splitLaidOutText(copy, n, options.decimalCharacter, sign, integerDigits, integerCount,
                   fractionDigits, fractionCount);
  // The fixed encoder drops the sign of a zero only when it cuts integer digits or has no sign
  // position, so "-0.00" is settled here beforehand.
  normalizeNegativeZero(sign, integerDigits, integerCount, fractionDigits, fractionCount);
  EditedNumericEncodingOptions fixed = options;
  fixed.width = EditedNumericEncodingOptions::kNoWidth;
  uint32_t written = length;
  encodeEditedNumeric(sign, integerDigits, integerCount, fractionDigits, fractionCount, text,
                      written, fixed);
}

// Builds the plain decimal text first and then fits it to the target. 12345 with scale 2 gives
// "123.45", 45 with scale 4 gives "0.0045", and 12 with scale -3 gives "12000".
ConversionStatus fitScaledDigitText(uint64_t magnitude, char* target, uint32_t targetLength,
                                    uint32_t& textStart, int32_t scale, char decimalCharacter) {
  char digits[24];
  uint32_t count = 0;
  {
    char reversed[24];
    uint64_t m = magnitude;
    // Digits come out last first and are reversed below. The loop body runs at least once, so 0
    // yields "0"; a 64-bit value has at most 20 digits, which fits the buffers.
    do {
      reversed[count++] = static_cast<char>('0' + m % 10);
      m /= 10;
    } while (m != 0);
    for (uint32_t k = 0; k < count; ++k) digits[k] = reversed[count - 1 - k];
  }
  // The text: integer digits ('0' when none), and the non-zero fraction behind the point. A
  // scale beyond 160 leaves only zeros within any width this is fitted to.
  char text[200];
  uint32_t length = 0;
  ConversionStatus status = ConversionOk;
  if (scale <= 0 || magnitude == 0) {
    std::memcpy(text, digits, count);
    length = count;
    if (magnitude != 0) {
      for (int64_t z = 0; z < -static_cast<int64_t>(scale) && length < 64; ++z) text[length++] = '0';
      // The loop above stops at 64 characters, so more zeros than fit beside the digits means an
      // overflow. Widening scale before negating it keeps the smallest int32_t value valid.
      if (-static_cast<int64_t>(scale) > 64 - static_cast<int64_t>(count)) status = ConversionOverflow;
    }
  } else if (scale > 160) {
    text[length++] = '0';
    status = ConversionInexact;
  } else {
    const uint32_t s = static_cast<uint32_t>(scale);
    uint32_t fractionStart;
    if (count > s) {
      std::memcpy(text, digits, count - s);
      length = count - s;
      fractionStart = count - s;
    } else {
      text[length++] = '0';
      fractionStart = 0;
    }
    char fraction[200];
    uint32_t f = 0;
    // These are the zeros between the point and the first digit: 45 with scale 4 has 2 digits, so
    // two zeros go in front of them.
    for (uint32_t z = count; z < s; ++z) fraction[f++] = '0';
    for (uint32_t k = fractionStart; k < count; ++k) fraction[f++] = digits[k];
    while (f > 0 && fraction[f - 1] == '0') --f;
    // No decimal character is written when the fraction was all zeros, so 5000 with scale 3
    // becomes "5".
    if (f > 0) {
      text[length++] = decimalCharacter;
      std::memcpy(text + length, fraction, f);
      length += f;
    }
  }
  // Only a long fraction gets here, since zeros for a negative scale stop at 64. The text is cut
  // to 64 positions in a separate area, because layoutText must not write over its own source.
  if (length > 64) {
    char area[64];
    uint32_t areaLength = sizeof area;
    ConversionStatus first = layoutText(text, length, area, areaLength, decimalCharacter, true);
    // Keeps the more serious result of the steps, which relies on the order of the
    // ConversionStatus values.
    if (first > status) status = first;
    std::memcpy(text, area, areaLength);
    length = areaLength;
  }
  uint32_t written = targetLength;
  ConversionStatus fitted = layoutText(text, length, target, written, decimalCharacter, false);
  if (fitted > status) status = fitted;
  // If the target holds nothing but blanks, textStart ends up equal to targetLength.
  textStart = 0;
  while (textStart < targetLength && isBlank(target[textStart])) ++textStart;
  return status;
}

// The sign is always written, and digits are lost from the front. With targetLength 6, "-123"
// becomes "-00123", while "1234567" becomes "+34567" with ConversionOverflow.
ConversionStatus writeLargeFloatDigits(int32_t significantDigits, char* target,
                                       uint32_t targetLength, double value) {
  char text[400];
  int32_t fraction = 0;
  int32_t length = 0;
  ConversionStatus status = static_cast<ConversionStatus>(
      vhConvertDoubleFloatToEn(&fraction, significantDigits, text, ".", 1, &length, value));
  // Has to precede the writes below: there would be no byte for the sign, and targetLength - 1
  // would wrap around.
  if (targetLength == 0) return ConversionOverflow;
  const bool negative = length > 0 && text[0] == '-';
  const char* digits = text + (negative ? 1 : 0);
  const uint32_t d = static_cast<uint32_t>(length - (negative ? 1 : 0));
  target[0] = negative ? '-' : '+';
  const uint32_t room = targetLength - 1;
  const uint32_t copied = d < room ? d : room;
  std::memset(target + 1, '0', room - copied);
  std::memcpy(target + targetLength - copied, digits + (d - copied), copied);
  return d > room ? ConversionOverflow : status;
}
