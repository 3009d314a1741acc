// Base64 text as raw bytes.
#include "common/ValueHandling/DisplayableBase64BinaryRawToRawConversion.h"

namespace {

// The 6-bit value of an alphabet character; -2 for a skipped one, -3 for "=", -1 invalid.
int base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '\t' || c == '\n' || c == '\r') return -2;
  if (c == '=') return -3;
  return -1;
}

}  // namespace

// Works through the text in groups of up to four characters that carry 6 bits each. Breaks leave
// the loop when no group can start or no room is left, so the bytes written so far are still
// reported through targetLength, while sourceLength is never changed.
ConversionStatus DisplayableBase64BinaryRawToRawConversionImp::convert(
    const void* sourceBytes, std::uint32_t& sourceLength, void* targetBytes,
    std::uint32_t& targetLength, ValueFormatConversionInfo*) {
  auto* source = static_cast<const unsigned char*>(sourceBytes);
  auto* target = static_cast<unsigned char*>(targetBytes);
  ConversionStatus status = ConversionOk;
  std::uint32_t written = 0;
  std::uint32_t i = 0;
  bool ended = false;
  while (!ended) {
    // Skip what does not count before starting a group.
    while (i < sourceLength && (base64Value(source[i]) == -2 || base64Value(source[i]) == -1)) {
      if (base64Value(source[i]) == -1) status = ConversionInvalid;
      ++i;
    }
    if (i >= sourceLength || base64Value(source[i]) == -3) break;
    // A full group yields three bytes, so a group starts only with three free. The subtraction
    // cannot wrap because written never exceeds targetLength.
    if (targetLength - written <= 2) {
      status = moreSevereStatus(status, ConversionOverflow);
      break;
    }
    std::uint32_t bits = 0;
    int count = 0;
    while (count < 4 && i < sourceLength) {
      int v = base64Value(source[i++]);
      if (v == -3) {
        ended = true;
        break;
      }
      if (v == -2) continue;
      if (v == -1) {
        status = ConversionInvalid;
        continue;
      }
      bits = bits << 6 | static_cast<std::uint32_t>(v);
      ++count;
    }
    if (count < 4 && i >= sourceLength) ended = true;
    // A short group is moved up to the full 24 bits so the byte extraction below fits any count.
    // "TWE=" gives 19, 22, 4, is shifted by 6 and yields count - 1 = 2 bytes, 0x4D 0x61.
    bits <<= 6 * (4 - count);
    // One character holds only 6 bits, too few for a byte.
    if (count == 1) {
      status = ConversionInvalid;
    } else if (count > 1) {
      std::uint32_t bytes = static_cast<std::uint32_t>(count - 1);
      for (std::uint32_t b = 0; b < bytes && written < targetLength; ++b) {
        target[written++] = static_cast<unsigned char>(bits >> (16 - 8 * b));
      }
    }
  }
  targetLength = written;
  return status;
}
