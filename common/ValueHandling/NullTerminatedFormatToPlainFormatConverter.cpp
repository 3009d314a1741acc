// Null-terminated sources: the last byte, the terminator, is dropped.
#include "common/ValueHandling/NullTerminatedFormatToPlainFormatConverter.h"

#include <cstring>

namespace {

// Copies as much of the payload as fits and sets targetLength to the bytes written. With 5 payload
// bytes and room for 3, three are copied and 258 is returned. memmove allows the two areas to
// overlap.
unsigned copyPayload(const unsigned char* source, std::uint32_t payload, unsigned char* target,
                     std::uint32_t& targetLength) {
  std::uint32_t n = payload < targetLength ? payload : targetLength;
  std::memmove(target, source, n);
  unsigned status = targetLength < payload ? 258 : 0;
  targetLength = n;
  return status;
}

}  // namespace

ConversionStatus NullTerminatedFormatToPlainFormatConversionImp::convert(const void* sourceBytes,
                                                                 std::uint32_t& sourceLength,
                                                                 void* targetBytes,
                                                                 std::uint32_t& targetLength,
                                                                 ValueFormatConversionInfo*) {
  auto* source = static_cast<const unsigned char*>(sourceBytes);
  auto* target = static_cast<unsigned char*>(targetBytes);
  // An empty source has no terminator to drop; without the test, 0 - 1 would wrap to 4294967295.
  // The dropped byte is not looked at.
  return copyPayload(source, sourceLength > 0 ? sourceLength - 1 : 0, target, targetLength);
}

ConversionStatus NullTerminatedFormatToPlainFormatConverter::convert(const void* sourceBytes,
                                                             std::uint32_t& sourceLength,
                                                             void* targetBytes,
                                                             std::uint32_t& targetLength) {
  auto* source = static_cast<const unsigned char*>(sourceBytes);
  auto* target = static_cast<unsigned char*>(targetBytes);
  // The reduced length is a local variable, so whatever the inner converter stores in it does not
  // reach the caller, whose sourceLength still counts the terminator.
  std::uint32_t payload = sourceLength > 0 ? sourceLength - 1 : 0;
  if (inner_) return inner_->convert(source, payload, target, targetLength);
  return copyPayload(source, payload, target, targetLength);
}
