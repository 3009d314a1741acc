// Edited numeric text: blanks, an optional sign, integer digits (grouping characters allowed
// among them when grouping is on), optionally the decimal character and fraction digits. The
// options through which a format hands its characters and layout to converters, and the parse
// that every edited-numeric source uses.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/ValueHandling/ValueFormatConverter.h"

// What a converter reading edited numeric text needs of its source format.
class EditedNumericDecodingOptions : public ValueDecodingOptions {
 public:
  // The process locale's decimal point and thousands separator.
  EditedNumericDecodingOptions();
  // Takes the first byte of each string; grouping is on when the separator is not empty.
  void setCharacters(const char* decimalPoint, int32_t decimalPointLength,
                     const char* groupingSeparator, int32_t groupingSeparatorLength);

  char decimalCharacter;
  char groupingCharacter = 0;   // meaningful only when grouping is enabled
  int32_t groupingEnabled = 0;  // the separator's length; non-zero: enabled
};

// How a converter writes edited numeric text into its target.
class EditedNumericEncodingOptions : public ValueEncodingOptions {
 public:
  static constexpr uint32_t kNoWidth = 0xFFFFFFFFu;

  // Free layout, left-justified, no width limit, the process decimal point.
  EditedNumericEncodingOptions();
  // Free layout: right-justified in width positions when the flag is set, else from the start.
  void setFreeLayout(int32_t rightJustifiedFlag, uint32_t fieldWidth);
  // Fixed layout of I integer and F fraction digits, right-justified in width positions.
  void setFixedLayout(uint32_t fieldWidth, int32_t integers, int32_t fractions);
  // The first byte of text (an empty text is a programming error).
  void setDecimalCharacterFrom(const char* text, int32_t length);

  int32_t rightJustified = 0;
  uint32_t width = kNoWidth;  // kNoWidth: no limit
  bool fixedLayout = false;
  int32_t integerDigits = 0;
  int32_t fractionDigits = 0;
  char decimalCharacter;
};

// Splits text into sign ('+' or '-'), integer digits (no leading '0') and fraction digits.
// The spans point into text, except grouped integer digits, which are copied into work (grown
// when needed; it must have no maximum). 0, or ConversionInvalid outside the grammar.
ConversionStatus parseEditedNumeric(char decimalCharacter, char groupingCharacter,
                                    int32_t groupingEnabled, const char* text, uint32_t length,
                                    WorkBuffer& work, char& sign, const char*& integerDigits,
                                    uint32_t& integerCount, const char*& fractionDigits,
                                    uint32_t& fractionCount);

// The parse, then the fraction's trailing zeros dropped, the integer's trailing zeros and the
// remaining fraction's leading zeros counted, and whether no digit remains.
ConversionStatus parseEditedNumericNormalized(
    char decimalCharacter, char groupingCharacter, int32_t groupingEnabled, const char* text,
    uint32_t length, WorkBuffer& work, char& sign, const char*& integerDigits,
    uint32_t& integerCount, const char*& fractionDigits, uint32_t& fractionCount,
    uint32_t& integerTrailingZeros, uint32_t& fractionLeadingZeros, bool& isZero);

// Copies the digits of a grouped integer part from cursor up to the decimal character (cursor
// left on it) or end into buffer, leading zeros and grouping characters skipped. 0; 65282 for
// another byte; 65281 when capacity digits did not suffice (capacity then receives the bytes
// from the start cursor to end).
ConversionStatus collectGroupedDigits(char decimalCharacter, char groupingCharacter,
                                      int32_t groupingEnabled, const char*& cursor,
                                      const char* end, char* buffer, uint32_t& capacity,
                                      uint32_t& count);
