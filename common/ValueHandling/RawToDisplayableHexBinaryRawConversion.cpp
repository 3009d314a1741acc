// Raw bytes as hexadecimal text.
#include "common/ValueHandling/RawToDisplayableHexBinaryRawConversion.h"

// Writes each source byte as two hexadecimal digits until the source ends or the target has no
// room for another pair.
ConversionStatus RawToDisplayableHexBinaryRawConversionImp::convert(
    const void* sourceBytes, std::uint32_t& sourceLength, void* targetBytes,
    std::uint32_t& targetLength, ValueFormatConversionInfo*) {
  static const char kDigits[] = "0123456789ABCDEF";
  auto* source = static_cast<const unsigned char*>(sourceBytes);
  auto* target = static_cast<unsigned char*>(targetBytes);
  std::uint32_t written = 0;
  ConversionStatus status = ConversionOk;
  for (std::uint32_t i = 0; i < sourceLength; ++i) {
    // A byte is never split: 3 source bytes into a target of 5 give 4 digits, targetLength 4 and
    // ConversionOverflow.
    if (targetLength - written < 2) {
      status = ConversionOverflow;
      break;
    }
    target[written++] = kDigits[source[i] >> 4];
    target[written++] = kDigits[source[i] & 0xF];
  }
  targetLength = written;
  return status;
}
