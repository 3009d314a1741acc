// Conversions from scientific notation; see vhcvsn.h.
#include "engine/conversions/vhcvsn.h"

#include <cstring>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/ValueHandling/vhConvertDoubleFloatToEn.h"
#include "common/ValueHandling/vhConvertToSn.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhlocale.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhcvfl.h"
#include "engine/conversions/vhdtypes.h"

namespace {

// The reading step: the text into a double, then into the target of 4 or 8 bytes.
int readInto(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
             ConversionStatus* status) {
  // Without locale conventions, or without a decimal point in them, "." of length 1 is used. A
  // missing thousands separator is passed as null with length 0.
  const LocaleConventions* c = vhlocale_conventions();
  const char* point = c != nullptr && c->decimalPoint != nullptr ? c->decimalPoint : ".";
  const int32_t pointLength =
      c != nullptr && c->decimalPoint != nullptr ? c->decimalPointLength : 1;
  const char* separator = c != nullptr ? c->thousandsSeparator : nullptr;
  const int32_t separatorLength = separator != nullptr ? c->thousandsSeparatorLength : 0;
  double value = 0;
  int scanned = vh_scan_float_text(static_cast<const char*>(source), sourceLength, point,
                                   pointLength, separator, separatorLength, &value);
  int code = kConversionSuccess;
  if (scanned == kNumberTextOverflow) code = kConversionFloatOverflow;
  // Invalid text still yields a defined target: after vhdterrh the value is set to 0 and stored
  // below. The private status keeps the raise for the single vh_conversion_result call at the end.
  if (scanned == kNumberTextInvalid) {
    code = kConversionInvalid;
    ConversionStatus inner = vh_private_conversion_status();
    vhdterrh(source, sourceLength, target, targetLength,
             targetLength == 4 ? kTypeFloat : kTypeDouble, &inner);
    value = 0;
  }
  if (value == 0) value = 0.0;  // "-0" reads as plus zero
  if (targetLength == 8) {
    // memcpy lets the target lie at any address, aligned or not.
    std::memcpy(target, &value, 8);
  } else if (targetLength == 4) {
    ConversionStatus inner = vh_private_conversion_status();
    int narrowed = vh_double_to_float(&value, 8, target, 4, &inner);
    // A failure in reading outranks one in narrowing, so the narrowing code counts only when the
    // text itself was read successfully.
    if (code == kConversionSuccess) code = narrowed;
  }
  return vh_conversion_result(code, status);
}

}  // namespace

// Float targets are read directly; others go through an 8-byte double and the routine vhcvfix
// picks for it. The second step runs even after a failed read, working on 0 if the text was
// invalid. Both steps share one private status, whose position vh_conversion_compose hands back.
int vh_scientific_convert(int32_t targetCode, const void* source, int32_t sourceLength,
                          void* target, int32_t targetLength, ConversionStatus* status) {
  if (targetCode == kTypeFloat || targetCode == kTypeDouble) {
    return readInto(source, sourceLength, target, targetLength, status);
  }
  double value = 0;
  ConversionStatus inner = vh_private_conversion_status();
  int first = readInto(source, sourceLength, &value, 8, &inner);
  ConversionRoutine second = vhcvfix(kTypeDouble, 8, targetCode, targetLength);
  if (second == nullptr) vhinterr("VHCVSN", 1);
  int code = second(&value, 8, target, targetLength, &inner);
  return vh_conversion_compose(first, code, inner, status);
}

// Both steps work under the caller's status here, not a private one. The second runs whatever the
// first returned, and the first failure is the code returned.
int vh_scientific_numeric_text(const void* source, int32_t sourceLength, char* work,
                               int32_t* scale, char** text, int32_t* textLength,
                               ConversionStatus* status) {
  double value = 0;
  int first = readInto(source, sourceLength, &value, 8, status);
  int second = vhcflven(&value, 8, work, scale, text, textLength, status);
  return first != kConversionSuccess ? first : second;
}
