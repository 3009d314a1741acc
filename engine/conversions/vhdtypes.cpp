// The engine's data-type codes, names, target lengths and zero fill; see vhdtypes.h.
#include "engine/conversions/vhdtypes.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhlocale.h"
#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/conversions/vhcven.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhopcls.h"

// Names the engine's types and works out two things a conversion needs: the size of a target and a
// substitute zero. The size calculation counts the source's digits, adds the scale and turns the
// result into bytes for the target's layout. The zero fill runs an ordinary conversion routine on
// a constant. The table is indexed by type code, so its order must follow the enumeration, with
// the display variants last.
const char* const kEngineTypeNames[kEngineTypeNameCount] = {
    "character",
    "unsigned decimal",
    "leading separate sign",
    "leading embedded sign",
    "trailing separate sign",
    "trailing embedded sign",
    "packed decimal",
    "trailing embedded sign",
    "signed integer",
    "unsigned integer",
    "floating point",
    "floating point",
    "undefined",
    "positive int lit",
    "negative int lit",
    "datetime",
    "edited numeric",
    "alternate float",
    "leading embedded sign",
    "bit",
    "null",
    "large object",
    "scientific notation",
    "unsigned COMP-3",
    "leading embedded sign altzoned",
    "trailing embedded sign altzoned",
};

namespace {

// Without locale data the decimal point is taken as one byte long.
int32_t decimalPointLength() {
  const LocaleConventions* conventions = vhlocale_conventions();
  return conventions != nullptr && conventions->decimalPoint != nullptr
             ? conventions->decimalPointLength
             : 1;
}

// Bytes of a binary integer holding b bits, rounded up to a power of two of at least 2.
int32_t integerBytes(int32_t byteCount) {
  // Sizes 1 and 2 give 2, 3 gives 4 and 5 gives 8.
  int32_t result = 2;
  while (result < byteCount) result *= 2;
  return result;
}

}  // namespace

int32_t vhscllen(int32_t sourceCode, int32_t sourceLength, int32_t scale, int32_t targetCode) {
  // The text length of the source is asked only where it is used, so that integer literal
  // sources (which have no text length) can size binary targets.
  auto textLength = [&] { return vhenlen(sourceCode, sourceLength); };
  if (targetCode == kTypeEditedNumeric) {
    int32_t d = textLength();
    int32_t n = d + scale;
    if (scale >= 0) return n;
    // With a one-byte point, 5 digits at scale -2 need 6 bytes (123.45). One digit at scale -2 has
    // n = -1, so it needs 1 + 3 = 4 bytes (0.01), leaving room for the leading zero.
    return decimalPointLength() + (n <= 0 ? 1 - scale : d);
  }
  switch (targetCode) {
    case kTypeDouble: return 8;
    case kTypeFloat: return 4;
    case kTypeAlternateFloat: return 4;
    case kTypeScientific: return 24;
    default: break;
  }
  // The targets handled above can hold a fraction; those below cannot take a negative scale.
  if (scale < 0) vhinterr("VHSCLLEN", 1);
  if (targetCode < 1 || targetCode > 18 || (targetCode >= 12 && targetCode <= 16)) {
    vhinterr("VHSCLLEN", 3);
  }
  const bool unsignedSource = sourceCode == kTypeUnsignedDecimal;
  switch (targetCode) {
    case kTypeUnsignedDecimal:
      return textLength() + scale;
    case kTypeLeadingSeparate:
    case kTypeTrailingSeparate:
      // Text lengths here include a sign position except for unsigned decimal, which therefore
      // needs one more byte for a separate sign.
      return textLength() + scale + (unsignedSource ? 1 : 0);
    case kTypeLeadingEmbedded:
    case kTypeTrailingEmbedded:
    case kTypeTrailingEmbedded2:
    case kTypeLeadingEmbedded2:
      // An embedded sign shares a byte with a digit, so the source's sign position is taken off
      // again.
      return textLength() + scale - (unsignedSource ? 0 : 1);
    case kTypePacked: {
      int32_t n = textLength() + scale;
      // Two digits fit in a byte and the sign takes the last half byte. Five unsigned digits give
      // 5 / 2 + 1 = 3; signed, n is 6 and (6 - 1) / 2 + 1 is also 3.
      return unsignedSource ? n / 2 + 1 : (n - 1) / 2 + 1;
    }
    default: {  // 8 and 9
      int32_t bytes;
      if (vhopcls(sourceCode) == kClassInteger) {
        // A decimal digit needs about 3.32 bits. A 4-byte source at scale 2 gains 6 + 1 = 7 bits,
        // hence one byte, and the total of 5 is rounded up to 8.
        int32_t bits = static_cast<int32_t>(scale * 3.3219281);
        if (bits >= 1) bits += 1;
        bytes = sourceLength + (bits + 7) / 8;
      } else {
        int32_t n = textLength() + scale;
        // For a signed source, n - 1 leaves out the sign position: n = 10 gives 29 + 1 = 30 bits,
        // so 4 bytes.
        int32_t bits = static_cast<int32_t>((n - 1) * 3.3219281) + 1;
        bytes = (bits + 7) / 8;
      }
      return integerBytes(bytes);
    }
  }
}

int vhdterrh(const void*, int32_t, void* target, int32_t targetLength, int32_t targetCode,
             ConversionStatus* status) {
  // Setting 1 is fixed at 0: a source that cannot be interpreted gives the zero of the target.
  (void)vhcvconf(1);
  static const uint32_t kZeroInteger = 0;
  static const char kZeroDigit[1] = {'0'};
  ConversionRoutine routine;
  const void* zero;
  int32_t zeroLength;
  if (vhopcls(targetCode) == kClassFloat) {
    // The type and length given here must describe kZeroInteger, since the routine chosen for them
    // is the one that reads it.
    routine = vhcvfix(kTypeUnsignedInteger, 4, targetCode, targetLength);
    zero = &kZeroInteger;
    zeroLength = 4;
  } else {
    routine = vhcvfix(kTypeUnsignedDecimal, 1, targetCode, targetLength);
    zero = kZeroDigit;
    zeroLength = 1;
  }
  if (routine == nullptr) vhinterr("vhdterrh", 1);
  return routine(zero, zeroLength, target, targetLength, status);
}
