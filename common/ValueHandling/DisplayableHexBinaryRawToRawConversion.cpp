// Hexadecimal text as raw bytes.
#include "common/ValueHandling/DisplayableHexBinaryRawToRawConversion.h"

namespace {

// 0-15 for a hexadecimal digit, -1 for any other byte.
int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Turns each pair of digits into one byte, high digit first, and reports the bytes written through
// targetLength. "4G" becomes 0x40 with an invalid status.
ConversionStatus DisplayableHexBinaryRawToRawConversionImp::convert(
    const void* sourceBytes, std::uint32_t& sourceLength, void* targetBytes,
    std::uint32_t& targetLength, ValueFormatConversionInfo*) {
  auto* source = static_cast<const unsigned char*>(sourceBytes);
  auto* target = static_cast<unsigned char*>(targetBytes);
  ConversionStatus status = sourceLength % 2 ? ConversionInvalid : ConversionOk;
  std::uint32_t written = 0;
  // The bound needs a complete pair, so a last single digit is never read: "4A7" gives just 0x4A,
  // with the odd length already marked invalid above.
  for (std::uint32_t i = 0; i + 1 < sourceLength; i += 2) {
    if (written == targetLength) {
      status = moreSevereStatus(status, ConversionOverflow);
      break;
    }
    int high = hexValue(source[i]);
    int low = hexValue(source[i + 1]);
    if (high < 0 || low < 0) status = ConversionInvalid;
    target[written++] = static_cast<unsigned char>(((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low));
  }
  targetLength = written;
  return status;
}
