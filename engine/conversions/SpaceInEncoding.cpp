// Blank characters in a field's encoding.
#include "engine/conversions/SpaceInEncoding.h"

#include <bit>
#include <cstring>

#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/conversions/vhgettbl.h"

namespace {

// Engine charset codes of a field's format record.
constexpr int32_t kCharsetEbcdicFirst = 2;
constexpr int32_t kCharsetEbcdicLast = 12;
constexpr int32_t kCharsetUtf8 = 13;
constexpr int32_t kCharsetUtf16 = 14;
constexpr int32_t kCharsetUtf32 = 15;

}  // namespace

int32_t character_in_encoding(uint8_t asciiCharacter, int32_t dataType,
                              const FieldEncodingDescriptor* format, uint8_t out[4]) {
  // Only character data and numbers written as text carry a charset.
  if (format == nullptr || (dataType != 0 && unicode_is_unicode_data_type(dataType) == 0)) {
    return 0;
  }
  const int32_t charset = format->code;
  if (charset >= kCharsetEbcdicFirst && charset <= kCharsetEbcdicLast) {
    // The charset codes of the EBCDIC code pages are the codes of their translation tables.
    out[0] = vhgettbl(charset, 0)[asciiCharacter];
    return 1;
  }
  if (charset == kCharsetUtf8) {
    out[0] = asciiCharacter;
    return 1;
  }
  if (charset == kCharsetUtf16 || charset == kCharsetUtf32) {
    // Big-endian unless the format says the text is in the machine's byte order.
    const bool machineOrder = dataType == 0 ? format->characterByteOrder : format->unicodeByteOrder;
    const bool littleEndian = machineOrder && std::endian::native == std::endian::little;
    const int32_t width = charset == kCharsetUtf16 ? 2 : 4;
    std::memset(out, 0, static_cast<size_t>(width));
    out[littleEndian ? 0 : width - 1] = asciiCharacter;
    return width;
  }
  return 0;  // the default, ASCII and the locale's charset
}

void space_in_encoding(int32_t dataType, const FieldEncodingDescriptor* format, uint8_t pattern[4],
                       int32_t* length) {
  *length = character_in_encoding(' ', dataType, format, pattern);
}

void fill_with_pattern(const uint8_t* pattern, int32_t patternLength, unsigned char* target,
                       int32_t length) {
  if (length <= 0) return;
  if (pattern == nullptr || patternLength <= 0) {
    std::memset(target, ' ', static_cast<size_t>(length));
    return;
  }
  for (int32_t i = 0; i < length; ++i) target[i] = pattern[i % patternLength];
}
