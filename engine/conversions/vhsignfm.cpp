// Embedded signs of the zoned decimal codes; see vhsignfm.h.
#include "engine/conversions/vhsignfm.h"

#include <cstring>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhlocale.h"
#include "engine/conversions/vhfdspec.h"
#include "engine/conversions/vhgtssgn.h"
#include "engine/definitions/vhnumtxt.h"

namespace {

constexpr int32_t kReduceLimit = 256;  // longest numeric text the edit formats take

bool allDigits(const unsigned char* digits, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return false;
  }
  return true;
}

bool decodeForm1(unsigned char b, char* sign, char* digit) {
  if (b >= '0' && b <= '9') { *sign = '+'; *digit = static_cast<char>(b); return true; }
  if (b == '{' || b == '?' || b == '[') { *sign = '+'; *digit = '0'; return true; }
  // The letters run on from 1, because zero has its own characters: 'C' is '1' + 2 = '3' here, and
  // 'L' is a negative '3' below.
  if (b >= 'A' && b <= 'I') { *sign = '+'; *digit = static_cast<char>('1' + (b - 'A')); return true; }
  if (b == '}' || b == '!' || b == ':' || b == ']') { *sign = '-'; *digit = '0'; return true; }
  if (b >= 'J' && b <= 'R') { *sign = '-'; *digit = static_cast<char>('1' + (b - 'J')); return true; }
  return false;
}

bool decodeForm2(unsigned char b, char* sign, char* digit) {
  if (b >= '0' && b <= '9') { *sign = '+'; *digit = static_cast<char>(b); return true; }
  if (b >= 'p' && b <= 'y') { *sign = '-'; *digit = static_cast<char>('0' + (b - 'p')); return true; }
  return false;
}

}  // namespace

// The sign byte is decoded before the other bytes are checked, so sign and digit may already be
// written when the result is 0. With count 0 the digits pointer is not read, which lets vhmvesgn
// pass null.
int vh_decode_sign_form1(unsigned char signByte, const unsigned char* digits, int32_t count,
                         char* sign, char* digit) {
  return decodeForm1(signByte, sign, digit) && allDigits(digits, count) ? 1 : 0;
}

int vh_decode_sign_form2(unsigned char signByte, const unsigned char* digits, int32_t count,
                         char* sign, char* digit) {
  return decodeForm2(signByte, sign, digit) && allDigits(digits, count) ? 1 : 0;
}

// digit must be '0'-'9', since it indexes a ten-character string without a range check. When the
// sign character is none of the accepted ones, *out is not written.
int vh_encode_sign_form1(char sign, char digit, unsigned char* out) {
  int d = digit - '0';
  if (sign == ' ' || sign == '+') { *out = static_cast<unsigned char>("{ABCDEFGHI"[d]); return 1; }
  if (sign == '-') { *out = static_cast<unsigned char>("}JKLMNOPQR"[d]); return 1; }
  return 0;
}

int vh_encode_sign_form2(char sign, char digit, unsigned char* out) {
  int d = digit - '0';
  if (sign == ' ' || sign == '+') { *out = static_cast<unsigned char>(digit); return 1; }
  if (sign == '-') { *out = static_cast<unsigned char>("pqrstuvwxy"[d]); return 1; }
  return 0;
}

int32_t vh_numeric_text_reduce(const char* text, int32_t length, char* out) {
  if (length <= 0) {
    out[0] = '0';
    return 1;
  }
  const LocaleConventions* locale = vhlocale_conventions();
  unsigned char parsed[kReduceLimit + 3];
  int32_t scale = 0;
  int32_t parsedLength = 0;
  // The length test comes first, so an overlong text never reaches the parser, whose output buffer
  // is sized from the same limit.
  if (length > kReduceLimit ||
      vh_parse_number_text(text, length, parsed, &scale, locale, &parsedLength, 0, 0) != '*') {
    // The result is in place before the condition is raised, so out already holds "0" if execution
    // resumes.
    out[0] = '0';
    const int32_t position = 1;
    vhperr_raise_resumable(83, 3, kInsertText, text, length, kInsertText, "numeric text", 12,
                           kInsertInteger, &position, 4);
    return 1;
  }
  // Only the first byte of the decimal string is compared. The copy in the loop starts at that
  // byte, so a longer string is carried over whole together with the fraction.
  const char point = locale != nullptr && locale->decimalPointLength > 0 ? locale->decimalPoint[0] : '.';
  int32_t i = 0;
  while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
  int32_t n = 0;
  if (i < length && (text[i] == '+' || text[i] == '-')) out[n++] = text[i++];
  // With '.' as the point and ',' as grouping, "-1,234.50" keeps its sign, collects 1234 without
  // the comma and then takes ".50" as it stands, giving "-1234.50".
  for (; i < length; ++i) {
    if (text[i] == point) {
      std::memcpy(out + n, text + i, static_cast<size_t>(length - i));
      n += length - i;
      break;
    }
    if (text[i] >= '0' && text[i] <= '9') out[n++] = text[i];
  }
  if (n == 0) {
    out[0] = '0';
    return 1;
  }
  return n;
}

namespace {

// A null table means that bytes pass through unchanged; the same holds for the output side.
unsigned char throughInput(const DecimalTranslationRecord* record, unsigned char b) {
  return record->inputTable != nullptr ? record->inputTable[b] : b;
}

unsigned char throughOutput(const DecimalTranslationRecord* record, unsigned char b) {
  return record->outputTable != nullptr ? record->outputTable[b] : b;
}

}  // namespace

int vhmvesgn(unsigned char source, unsigned char* target, int32_t code,
             const DecimalTranslationRecord* record) {
  const bool form2 = code == 7 || code == 18;
  char sign = 0;
  // Zero, as opposed to the character '0', marks that no digit was found. The test after the
  // switch relies on it.
  char digit = 0;
  bool signValid = true;
  switch (record->inputMode) {
    case 1: {
      // Mode 1 holds the digit in the low half-byte and the sign in the high one. 0xD5 gives digit
      // '5' and passes 0xD to vhgtssgn; if that is read as minus, sign form 1 writes 'N'.
      const int low = source & 0x0F;
      if (low <= 9) digit = static_cast<char>('0' + low);
      const int kind = vhgtssgn(source >> 4, 4, record->signConvention);
      if (kind == 0) sign = '-';
      else if (kind == 1) sign = '+';
      else signValid = false;
      break;
    }
    case 2: {
      // The form read here follows the code alone, while writing form 2 also needs output mode 2.
      // For code 7, 'u' decodes to minus 5 and is written as 'u' in output mode 2, otherwise as
      // 'N'.
      const unsigned char c = throughInput(record, source);
      const int ok = form2 ? vh_decode_sign_form2(c, nullptr, 0, &sign, &digit)
                           : vh_decode_sign_form1(c, nullptr, 0, &sign, &digit);
      if (ok == 0) {
        *target = source;
        return 1;
      }
      break;
    }
    default:
      vhinterr("vhmvesgn", 1);
  }
  if (digit == 0) {
    *target = source;
    return 1;
  }
  int invalid = 0;
  if (!signValid) {
    // The encoders accept only ' ', '+' and '-'. Without this default they would write nothing and
    // encoded would stay 0.
    sign = '+';
    invalid = record->strict != 0 ? 1 : 0;
  }
  unsigned char encoded = 0;
  if (record->outputMode == 2 && form2) {
    vh_encode_sign_form2(sign, digit, &encoded);
  } else {
    vh_encode_sign_form1(sign, digit, &encoded);
  }
  *target = throughOutput(record, encoded);
  return invalid;
}

// An invalid byte does not stop the loop, so all count target bytes are written whatever the
// result. Each source byte is read before its own target byte is written and no position depends
// on another.
int vh_translate_digits(const unsigned char* source, int32_t count, unsigned char* target,
                        const DecimalTranslationRecord* record) {
  int invalid = 0;
  for (int32_t i = 0; i < count; ++i) {
    const unsigned char c = throughInput(record, source[i]);
    if (c >= '0' && c <= '9') {
      target[i] = throughOutput(record, c);
    } else if (record->lowHalfByteDigits != 0 && (source[i] & 0x0F) <= 9) {
      // The half-byte comes from the raw source byte, not from its input translation. 0xF7 gives
      // '7', which then goes through the output table.
      target[i] = throughOutput(record, static_cast<unsigned char>('0' + (source[i] & 0x0F)));
      if (record->strict != 0) invalid = 1;
    } else {
      // The raw byte is kept here, bypassing the output table.
      target[i] = source[i];
      invalid = 1;
    }
  }
  return invalid;
}
