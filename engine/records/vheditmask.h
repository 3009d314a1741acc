// Numeric edit masks: a number shown through a picture of digit positions (always shown, zero
// suppressed or protected by asterisks), a fixed or floating sign ("+", "-", "CR", "DB",
// parentheses), a fixed or floating currency symbol, a decimal point and insertion texts.
//
// The edit set-up parses a mask once into a NumericEditMask and installs vheditmask_format as
// the text routine of the value's last step; the formatter then runs for every record on the
// value's sign and digits. It allocates nothing and keeps no state between calls.
#pragma once

#include <cstdint>

struct MaskHolder;
struct ValueResultFormat;

// Element types of a mask, left to right as written.
constexpr int32_t kMaskInsertion = 1;      // insertion text; length = its length
constexpr int32_t kMaskDigits = 2;         // digit positions always shown ("9")
constexpr int32_t kMaskSuppressed = 3;     // leading zeros suppressed ("Z")
constexpr int32_t kMaskProtected = 4;      // leading zeros replaced by '*'
constexpr int32_t kMaskSign = 5;           // a sign; length = its sign kind
constexpr int32_t kMaskFloatingSign = 6;   // a sign floating over its positions
constexpr int32_t kMaskCurrency = 7;       // the currency symbol
constexpr int32_t kMaskFloatingCurrency = 8;
constexpr int32_t kMaskDecimalPoint = 9;

// Sign kinds: 1 '+' or '-', 2 '-' or blank, 3 "CR" or blanks, 4 "DB" or blanks, 5 parentheses
// around the value (blanks when it is not negative).
struct EditMaskElement {
  int32_t type;
  int32_t length;    // positions, text length, or the sign kind of a fixed sign
  int32_t signKind;  // floating sign only
  char* text;        // insertion text only; owned by the mask
};

struct NumericEditMask {
  int32_t fillKind;        // of the leftmost digit element: 1 "9", 2 "Z", 3 "*", 4 floating
                           // sign, 5 floating currency
  int32_t outputLength;    // every position the elements can write
  int32_t integerDigits;
  int32_t fractionDigits;
  int32_t minimumDigits;   // digits shown even for zero
  int32_t parenthesisFirst;  // 1: a parenthesis sign comes before every digit element
  const char* decimalPoint;
  int32_t decimalPointLength;
  const char* currency;    // the locale's currency symbol, or one blank
  int32_t currencyLength;
  int32_t elementCount;
  EditMaskElement* elements;
};

// Builds the mask record of a parsed edit mask with the locale's decimal point and currency
// symbol (a blank when the locale has none), from the invocation's permanent area. A mask
// without elements is an internal error.
NumericEditMask* vheditmask_new(const MaskHolder* mask, const char* decimalPoint,
                                int32_t decimalPointLength, const char* currency,
                                int32_t currencyLength);

// Writes the value, a sign character ('+' when the value is not negative, anything else counts
// as negative) followed by its decimal digits, most significant first, right-aligned through
// the mask into output (outputLength bytes; every byte is written). *areaOut and *lengthOut
// receive output and outputLength; context is not used. Returns 42, or 561 (an edited
// conversion overflow) when the value has significant digits that find no digit position:
// those are not written, so the text shown would be a smaller number.
int vheditmask_format(const unsigned char* digits, int32_t digitsLength, void* mask,
                      ValueResultFormat* context, unsigned char* output, int32_t outputLength,
                      const unsigned char** areaOut, int32_t* lengthOut);
