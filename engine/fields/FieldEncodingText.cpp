// ASCII texts in a file's encoding; see FieldEncodingText.h.
#include "engine/fields/FieldEncodingText.h"

#include "common/Generic/Utilities/EncodingEnum.h"
#include "engine/conversions/vhgettbl.h"

int32_t fieldencodingtext_width(int32_t encoding) {
  switch (encoding) {
    case kEncodingUtf16:
    case kEncodingUtf16BE:
    case kEncodingUtf16LE:
      return 2;
    case kEncodingUtf32:
    case kEncodingUtf32BE:
    case kEncodingUtf32LE:
      return 4;
    default:
      return 1;
  }
}

FieldEncodingText::FieldEncodingText(const char* ascii, int32_t length, int32_t encoding)
    : width_(fieldencodingtext_width(encoding)) {
  const bool ebcdic = isEbcdicCodePage(encoding);
  // Unicode forms without a byte order named are written big-endian, as their byte-order mark
  // would say.
  const bool little = encoding == kEncodingUtf16LE || encoding == kEncodingUtf32LE;
  const unsigned char* table = ebcdic ? vhgettbl(encoding - 8, 0) : nullptr;
  for (int32_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(ascii[i]);
    if (width_ == 1) {
      bytes_.push_back(static_cast<char>(table != nullptr ? table[c] : c));
      continue;
    }
    std::string unit(static_cast<size_t>(width_), '\0');
    unit[little ? 0 : unit.size() - 1] = static_cast<char>(c);
    bytes_ += unit;
  }
}
