// Raw bytes as base64 text. A group that completes a 57-byte line needs room for its line feed
// as well, so the text never runs past the target.
#include "common/ValueHandling/RawToDisplayableBase64BinaryRawConversion.h"

ConversionStatus RawToDisplayableBase64BinaryRawConversionImp::convert(
    const void* sourceBytes, std::uint32_t& sourceLength, void* targetBytes,
    std::uint32_t& targetLength, ValueFormatConversionInfo*) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  auto* source = static_cast<const unsigned char*>(sourceBytes);
  auto* target = static_cast<unsigned char*>(targetBytes);
  std::uint32_t written = 0;
  std::uint32_t i = 0;
  while (i < sourceLength) {
    std::uint32_t group = sourceLength - i < 3 ? sourceLength - i : 3;
    bool lineEnd = (i + group) % 57 == 0;
    if (targetLength - written < 4u + (lineEnd ? 1u : 0u)) break;
    std::uint32_t bits = source[i] << 16;
    if (group > 1) bits |= source[i + 1] << 8;
    if (group > 2) bits |= source[i + 2];
    target[written++] = kAlphabet[(bits >> 18) & 0x3F];
    target[written++] = kAlphabet[(bits >> 12) & 0x3F];
    target[written++] = group > 1 ? kAlphabet[(bits >> 6) & 0x3F] : '=';
    target[written++] = group > 2 ? kAlphabet[bits & 0x3F] : '=';
    if (lineEnd) target[written++] = '\n';
    i += group;
  }
  targetLength = written;
  return i < sourceLength ? ConversionOverflow : ConversionOk;
}
