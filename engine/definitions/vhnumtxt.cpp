// The engine's normalised number text and protected conversions.
#include "engine/definitions/vhnumtxt.h"

#include <cstring>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True when the text at position at starts with the separator (of the given length > 0).
bool startsWith(const char* text, int32_t length, int32_t at, const char* separator,
                int32_t separatorLength) {
  return separatorLength > 0 && at + separatorLength <= length &&
         std::memcmp(text + at, separator, static_cast<size_t>(separatorLength)) == 0;
}

// The output is a complete zero of 3 bytes even on failure, so a caller that ignores the 'S' still
// has well-formed number text. The column in the message counts from 1.
int invalid(const char* text, int32_t length, int32_t position, unsigned char* out,
            int32_t* outScale, int32_t* outLength, int errorMode) {
  out[0] = 1;
  out[1] = 0;
  out[2] = 0;
  *outScale = 0;
  *outLength = 3;
  if (errorMode != 0) {
    static const char kNumber[] = "number";
    int32_t column = position + 1;
    vhperr_raise(83, 1024, 3, kInsertText, text, length, kInsertText, kNumber,
                 static_cast<int>(sizeof kNumber - 1), kInsertInteger, &column, 4);
  }
  return 'S';
}

}  // namespace

// The result is a sign byte (0 negative, 1 otherwise), a two-byte count of integer digits with the
// high byte first, then the digits without a decimal mark. "-012.50" gives 0, 0, 2, "1250" with
// scale 2 and length 7 when zeros are not stripped. Every digit written uses up an input
// character, so out needs at most length + 3 bytes.
int vh_parse_number_text(const char* text, int32_t length, unsigned char* out, int32_t* outScale,
                         const LocaleConventions* conventions, int32_t* outLength,
                         int stripTrailingZeros, int errorMode) {
  const char* decimal = conventions != nullptr ? conventions->decimalPoint : ".";
  int32_t decimalLength = conventions != nullptr ? conventions->decimalPointLength : 1;
  const char* grouping = conventions != nullptr ? conventions->thousandsSeparator : "";
  int32_t groupingLength = conventions != nullptr ? conventions->thousandsSeparatorLength : 0;

  // Blanks are skipped only here, before the sign; one anywhere later makes the text invalid
  // unless it belongs to a separator. An empty or all-blank text passes as zero with length 3.
  int32_t at = 0;
  while (at < length && isBlank(text[at])) ++at;
  bool negative = false;
  if (at < length && (text[at] == '-' || text[at] == '+')) {
    negative = text[at] == '-';
    ++at;
  }
  int32_t written = 3;
  int32_t integerDigits = 0;
  bool nonZero = false;
  bool fraction = false;
  while (at < length) {
    char c = text[at];
    if (isDigit(c)) {
      // Leading zeros are dropped and not counted: "007" keeps "7", and "0" writes no digit at
      // all.
      if (c != '0' || integerDigits > 0) {
        out[written++] = static_cast<unsigned char>(c);
        ++integerDigits;
        nonZero = nonZero || c != '0';
      }
      ++at;
    } else if (startsWith(text, length, at, decimal, decimalLength)) {
      at += decimalLength;
      fraction = true;
      // The decimal mark is tested before the grouping separator, so it wins if both start alike.
      // Past it only digits are accepted, and a grouping separator there is an error.
      break;
    } else if (startsWith(text, length, at, grouping, groupingLength)) {
      at += groupingLength;
    } else {
      return invalid(text, length, at, out, outScale, outLength, errorMode);
    }
  }
  int32_t scale = 0;
  if (fraction) {
    for (; at < length; ++at) {
      if (!isDigit(text[at])) return invalid(text, length, at, out, outScale, outLength, errorMode);
      out[written++] = static_cast<unsigned char>(text[at]);
      nonZero = nonZero || text[at] != '0';
      ++scale;
    }
    if (stripTrailingZeros != 0) {
      int32_t kept = scale;
      // The loop is bounded by the fraction digits, so zeros of the integer part survive: "100.00"
      // is cut to "100".
      while (kept > 0 && out[written - 1] == '0') {
        --written;
        --kept;
      }
    }
  }
  // A negative zero such as "-0.00" is stored with the positive sign, so zero has one sign only.
  out[0] = negative && nonZero ? 0 : 1;
  // A count of 300 integer digits is stored as 1 and 44.
  out[1] = static_cast<unsigned char>((integerDigits >> 8) & 0xff);
  out[2] = static_cast<unsigned char>(integerDigits & 0xff);
  *outScale = scale;
  *outLength = written;
  return '*';
}

int32_t vh_format_number_text(const unsigned char* normalised, int32_t length, char* out,
                              const LocaleConventions* conventions) {
  int32_t written = 0;
  // No digits after the 3-byte head means zero, whatever the sign byte says.
  if (length <= 3) {
    out[written++] = '0';
    out[written] = '\0';
    return written;
  }
  int32_t integerDigits = (normalised[1] << 8) | normalised[2];
  if (normalised[0] == 0) out[written++] = '-';
  const unsigned char* digits = normalised + 3;
  int32_t digitCount = length - 3;
  // The count comes from the data, so it is limited to the digits present; otherwise the loop
  // below would read past the end of the text.
  if (integerDigits > digitCount) integerDigits = digitCount;
  for (int32_t i = 0; i < integerDigits; ++i) out[written++] = static_cast<char>(digits[i]);
  if (digitCount > integerDigits) {
    // A pure fraction gets a zero before the mark: the digits "25" with an integer count of 0
    // become "0.25". No grouping separators are written. For text with digits, out needs room for
    // length plus the decimal mark's length, the closing null included.
    if (integerDigits == 0) out[written++] = '0';
    const char* decimal = conventions != nullptr ? conventions->decimalPoint : ".";
    int32_t decimalLength = conventions != nullptr ? conventions->decimalPointLength : 1;
    std::memcpy(out + written, decimal, static_cast<size_t>(decimalLength));
    written += decimalLength;
    for (int32_t i = integerDigits; i < digitCount; ++i) out[written++] = static_cast<char>(digits[i]);
  }
  out[written] = '\0';
  return written;
}

namespace {

// Jumps for the conversion messages that only mean "the value does not convert".
int conversionFrameHandler(ErrorFrame*, int*) {
  // Only the first pending message decides. These three numbers abandon the conversion; with any
  // other message, or none, the handler declines and leaves the error to the usual handling.
  MessageRecord* pending = vhmsg_first_pending();
  if (pending != nullptr &&
      (pending->number == 33 || pending->number == 137 || pending->number == 139)) {
    return kFrameJump;
  }
  return kFrameDecline;
}

}  // namespace

int vh_protected_convert(ConversionRoutine routine, const void* source, int32_t sourceLength,
                         void* target, int32_t targetLength, ConversionStatus* status) {
  ErrorFrame frame{};
  int completed = 0;
  vherrframe_guard(
      frame, conversionFrameHandler, nullptr,
      [&] {
        routine(source, sourceLength, target, targetLength, status);
        // Reached only when the routine returns normally. After a jump it stays 0, the pending
        // messages are discarded, and the caller learns of the failure from the 0 returned; the
        // target should then not be relied on.
        completed = 1;
      },
      [&] { vhmsg_discard_pending(); });
  return completed;
}
