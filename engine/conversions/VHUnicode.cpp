// Unicode compare functions by encoding, and task-language UTF-8 into the locale.
#include "engine/conversions/VHUnicode.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/UnicodeComparator.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"

namespace {
// Chooses Unicode compare functions by encoding and byte order, and turns UTF-8 text into the
// local encoding with a converter set up anew for each call. The choosers hand back a function
// pointer and compare nothing themselves. An encoding that a chooser does not handle is reported
// as an internal error under this module name, with a number that tells the places apart.
const char kVHUnicodeModule[] = "VHUnicode";

UnicodeConverterOfVarnholt* utf8ToLocale(int32_t length) {
  UnicodeConverterOfVarnholt* converter = unicode_converter_new();
  converter->setUpByEncodings(kEncodingUtf8, 0, kEncodingLocal, 0, length, false, 0, false);
  return converter;
}
}  // namespace

UnicodeCompareFunction getUnicodeCompareFunction(EncodingEnum genericId, bool native) {
  switch (genericId) {
    case kEncodingUtf8: return unicode_compare_utf8;
    case kEncodingUtf16: return native ? unicode_compare_utf16 : unicode_compare_utf16_swapped;
    case kEncodingUtf32: return native ? unicode_compare_utf32 : unicode_compare_utf32_swapped;
    default: reportInternalError(kVHUnicodeModule, 1);
  }
}

UnicodeCompareFunction getUnicodeContainsFunction(EncodingEnum genericId) {
  if (genericId != kEncodingUtf16) reportInternalError(kVHUnicodeModule, 2);
  return unicode_contains_utf16;
}

// UTF-32LE is left out because its low byte comes first: U+0100 is 00 01 00 00 and would sort
// before U+0001, 01 00 00 00. UTF-16BE is out because U+10000 starts with D8 and would sort before
// U+FFFF.
bool isBinaryComparableEncoding(int32_t dataType, const void* descriptor) {
  EncodingEnum id = getFieldEncoding(dataType, descriptor);
  return id == kEncodingUtf8 || id == kEncodingUtf32BE;
}

UnicodeCompareFunction getFieldCompareFunction(int32_t dataType, const void* descriptor) {
  switch (getFieldEncoding(dataType, descriptor)) {
    case kEncodingUtf16BE:
    case kEncodingUtf16LE:
      // The descriptor's flag, not the encoding id, picks the plain or the swapped compare, so a
      // UTF-16 field must come with a descriptor.
      return static_cast<const FieldEncodingDescriptor*>(descriptor)->characterByteOrder
                 ? unicode_compare_utf16
                 : unicode_compare_utf16_swapped;
    case kEncodingUtf32LE:
      return unicode_compare_utf32le;
    default:
      reportInternalError(kVHUnicodeModule, 3);
  }
}

int vh_convert_utf8_to_locale(const char* text, int32_t length, const char** result,
                              int32_t* resultLength) {
  return utf8ToLocale(length)->convert(text, length, result, resultLength) ? 1 : 0;
}

int vh_try_convert_utf8_to_locale(const char* text, int32_t length, const char** result,
                                  int32_t* resultLength) {
  return utf8ToLocale(length)->tryConvert(text, length, result, resultLength) ? 1 : 0;
}
