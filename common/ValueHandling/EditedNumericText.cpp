// Edited numeric options and the parse of edited numeric text; see EditedNumericText.h.
#include "common/ValueHandling/EditedNumericText.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/Generic/Utilities/ProcessLocale.h"

namespace {

// Takes the characters that punctuate a number from the process locale and splits edited numeric
// text into sign, integer digits and fraction digits. The two option classes hold that punctuation
// for reading and for writing, the latter together with a layout. Parsing works on the source text
// in place; only when a grouping character appears are the integer digits gathered into the work
// buffer. The resulting spans are therefore valid only as long as the text and that buffer stay
// unchanged. The normalized parse adds zero counts to the same result.
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

EditedNumericDecodingOptions::EditedNumericDecodingOptions() {
  const LocaleConventions* conventions = getProcessNumericConventions();
  decimalCharacter = '.';
  if (conventions == nullptr) return;
  setCharacters(conventions->decimalPoint, conventions->decimalPointLength,
                conventions->thousandsSeparator, conventions->thousandsSeparatorLength);
}

void EditedNumericDecodingOptions::setCharacters(const char* decimalPoint,
                                                 int32_t decimalPointLength,
                                                 const char* groupingSeparator,
                                                 int32_t groupingSeparatorLength) {
  // An empty point leaves the current character in place, while the encoding options report one as
  // an internal error.
  if (decimalPoint != nullptr && decimalPointLength > 0) decimalCharacter = decimalPoint[0];
  groupingEnabled = groupingSeparatorLength < 0 ? 0 : groupingSeparatorLength;
  if (groupingEnabled != 0) {
    if (groupingSeparator == nullptr) {
      reportInternalError("ValueHandling/implementation/EditedNumericDecodingOptions", 123);
    }
    groupingCharacter = groupingSeparator[0];
  }
}

EditedNumericEncodingOptions::EditedNumericEncodingOptions() {
  const LocaleConventions* conventions = getProcessNumericConventions();
  decimalCharacter = '.';
  if (conventions != nullptr) {
    setDecimalCharacterFrom(conventions->decimalPoint, conventions->decimalPointLength);
  }
  setFreeLayout(0, kNoWidth);
}

void EditedNumericEncodingOptions::setFreeLayout(int32_t rightJustifiedFlag,
                                                 uint32_t fieldWidth) {
  rightJustified = rightJustifiedFlag;
  width = fieldWidth;
  fixedLayout = false;
}

void EditedNumericEncodingOptions::setFixedLayout(uint32_t fieldWidth, int32_t integers,
                                                  int32_t fractions) {
  rightJustified = 1;
  fixedLayout = true;
  width = fieldWidth;
  integerDigits = integers;
  fractionDigits = fractions;
}

void EditedNumericEncodingOptions::setDecimalCharacterFrom(const char* text, int32_t length) {
  if (text == nullptr || length <= 0 || text[0] == '\0') {
    reportInternalError("ValueHandling/implementation/EditedNumericEncodingOptions", 89);
  }
  decimalCharacter = text[0];
}

ConversionStatus collectGroupedDigits(char decimalCharacter, char groupingCharacter,
                                      int32_t groupingEnabled, const char*& cursor,
                                      const char* end, char* buffer, uint32_t& capacity,
                                      uint32_t& count) {
  const char* start = cursor;
  const char* p = cursor;
  count = 0;
  for (; p < end; ++p) {
    const char c = *p;
    if (isDigit(c)) {
      // A zero is dropped only while no digit has been stored, so "0,012" gives "12" and leading
      // zeros use up no capacity.
      if (c == '0' && count == 0) continue;
      if (count == capacity) {
        // Every digit to be stored is one of the bytes from start to end, so this many is enough
        // for a second attempt. The cursor is left where it was.
        capacity = static_cast<uint32_t>(end - start);
        return ConversionNeedsBuffer;
      }
      buffer[count++] = c;
    } else if (groupingEnabled != 0 && c == groupingCharacter) {
      // Grouping characters are skipped wherever they stand, with no check for groups of three:
      // "1,2,34" gives "1234".
      continue;
    } else if (c == decimalCharacter) {
      break;
    } else {
      return ConversionInvalid;
    }
  }
  cursor = p;
  return ConversionOk;
}

ConversionStatus parseEditedNumeric(char decimalCharacter, char groupingCharacter,
                                    int32_t groupingEnabled, const char* text, uint32_t length,
                                    WorkBuffer& work, char& sign, const char*& integerDigits,
                                    uint32_t& integerCount, const char*& fractionDigits,
                                    uint32_t& fractionCount) {
  const char* end = text + length;
  for (;;) {
    const char* p = text;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    sign = '+';
    if (p < end && (*p == '+' || *p == '-')) sign = *p++;
    while (p < end && *p == '0') ++p;
    const char* first = p;
    while (p < end && isDigit(*p)) ++p;
    integerDigits = first;
    integerCount = static_cast<uint32_t>(p - first);
    fractionDigits = nullptr;
    fractionCount = 0;
    if (p == end) return ConversionOk;
    if (*p != decimalCharacter) {
      if (groupingEnabled == 0 || *p != groupingCharacter) return ConversionInvalid;
      // The digits before the first grouping character are collected again, so that the whole
      // integer part lies together in the buffer.
      const char* cursor = first;
      uint32_t capacity = work.getSize();
      uint32_t count = 0;
      char* buffer = reinterpret_cast<char*>(work.getData());
      ConversionStatus collected = collectGroupedDigits(
          decimalCharacter, groupingCharacter, groupingEnabled, cursor, end, buffer, capacity, count);
      if (collected == ConversionNeedsBuffer) {
        // When a digit did not fit, the reported need is above the old size. The other branch also
        // asks for more than the current size, so the parse is not repeated with the same room.
        const uint32_t larger = capacity > work.getSize() ? capacity : work.getSize() * 2 + 1;
        if (!work.resize(larger, false)) return ConversionInvalid;
        continue;  // parse again from the start into the larger buffer
      }
      if (collected != ConversionOk) return collected;
      integerDigits = buffer;
      integerCount = count;
      p = cursor;
      if (p == end) return ConversionOk;
    }
    // p is on the decimal character: every byte after it must be a digit.
    const char* fraction = ++p;
    // Neither grouping characters nor blanks are accepted from here on. "1." is valid and gives a
    // fraction of no digits.
    for (; p < end; ++p) {
      if (!isDigit(*p)) return ConversionInvalid;
    }
    fractionDigits = fraction;
    fractionCount = static_cast<uint32_t>(end - fraction);
    return ConversionOk;
  }
}

ConversionStatus parseEditedNumericNormalized(
    char decimalCharacter, char groupingCharacter, int32_t groupingEnabled, const char* text,
    uint32_t length, WorkBuffer& work, char& sign, const char*& integerDigits,
    uint32_t& integerCount, const char*& fractionDigits, uint32_t& fractionCount,
    uint32_t& integerTrailingZeros, uint32_t& fractionLeadingZeros, bool& isZero) {
  ConversionStatus status =
      parseEditedNumeric(decimalCharacter, groupingCharacter, groupingEnabled, text, length, work,
                         sign, integerDigits, integerCount, fractionDigits, fractionCount);
  if (status != ConversionOk) return status;
  while (fractionCount > 0 && fractionDigits[fractionCount - 1] == '0') --fractionCount;
  // These zeros are only counted and stay part of integerCount. "1200.0500" gives the integer
  // "1200" with 2 trailing zeros and the fraction "05" with 1 leading zero.
  integerTrailingZeros = 0;
  while (integerTrailingZeros < integerCount &&
         integerDigits[integerCount - 1 - integerTrailingZeros] == '0') {
    ++integerTrailingZeros;
  }
  fractionLeadingZeros = 0;
  while (fractionLeadingZeros < fractionCount && fractionDigits[fractionLeadingZeros] == '0') {
    ++fractionLeadingZeros;
  }
  // The parse has already removed the integer's leading zeros, so two empty spans mean zero. Empty
  // text, blanks or a sign alone also count as zero, and "-0" keeps its '-' in sign.
  isZero = integerCount == 0 && fractionCount == 0;
  return ConversionOk;
}
