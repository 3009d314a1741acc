// Decimal text normalisers; see vhcvnt.h.
#include "engine/conversions/vhcvnt.h"

#include "engine/api/vherrframe.h"
#include "engine/conversions/vhcvbi.h"
#include "engine/conversions/vhcvsd.h"
#include "engine/conversions/vhcvud.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/sort/vhchrtbl.h"

// Reduces sign-and-digits text to its shortest form inside the caller's work buffer, without
// moving the digits. The returned text points into that buffer, so it lasts only as long as the
// buffer does. vh_decimal_numeric_text first converts a decimal source to such text and then trims
// it here; length must be at least 1.
int vh_normalise_numeric_text(char* work, int32_t length, int32_t* scale, char** text,
                              int32_t* textLength) {
  const unsigned char* blank = vh_get_char_table();
  char* end = work + length;
  char* p = work;
  while (p < end && blank[static_cast<unsigned char>(*p)] != 0) ++p;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  while (p < end && *p == '0') ++p;
  // Nothing but zeros was left, so "-000" becomes "0" without its minus. Otherwise the minus
  // overwrites a byte already skipped: "-0042" ends as "-42".
  if (p == end) {
    *--p = '0';
  } else if (negative) {
    *--p = '-';
  }
  *scale = 0;
  *text = p;
  *textLength = static_cast<int32_t>(end - p);
  return kConversionSuccess;
}

int vh_decimal_numeric_text(int32_t code, const void* source, int32_t sourceLength, char* work,
                            int32_t* scale, char** text, int32_t* textLength,
                            ConversionStatus* status) {
  int32_t length = sourceLength;
  int result;
  switch (code) {
    case kTypeUnsignedDecimal:
      result = vh_ud_convert(kTypeUnsignedDecimal, source, sourceLength, work, length, status);
      break;
    case kTypeLeadingSeparate:
    case kTypeTrailingSeparate:
      result = vh_sign_decimal_to_hub(code, source, sourceLength, work, length, status);
      break;
    case kTypeLeadingEmbedded:
    case kTypeTrailingEmbedded:
    case kTypeLeadingEmbedded2:
      // An embedded sign shares its byte with a digit, so the separate sign needs one byte more.
      length = sourceLength + 1;
      result = vh_sign_decimal_to_hub(code, source, sourceLength, work, length, status);
      break;
    default:
      vhinterr("VHCVNT", 1);
  }
  vh_normalise_numeric_text(work, length, scale, text, textLength);
  return result;
}
