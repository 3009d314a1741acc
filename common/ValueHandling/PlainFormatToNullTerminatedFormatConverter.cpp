// Null-terminated targets: the value, then a zero byte.
#include "common/ValueHandling/PlainFormatToNullTerminatedFormatConverter.h"

#include <cstring>

namespace {

// Writes a value and a zero byte behind it, the value being copied or produced by an inner
// converter. Both ways hold back one byte of the target for the terminator and return a
// targetLength that includes it. A value cut short by copying is still terminated, and the cut
// shows in the status.
unsigned copyAndTerminate(const unsigned char* source, std::uint32_t sourceLength,
                          unsigned char* target, std::uint32_t& targetLength) {
  // There is no room even for the terminator, so nothing is written; only an empty source counts
  // as success.
  if (targetLength == 0) return sourceLength > 0 ? 258 : 0;
  std::uint32_t room = targetLength - 1;
  std::uint32_t p = sourceLength < room ? sourceLength : room;
  std::memmove(target, source, p);
  // With 5 source bytes and a target of 4, 3 are copied, the zero goes to index 3 and the result
  // is 258.
  target[p] = 0;
  targetLength = p + 1;
  return sourceLength > room ? 258 : 0;
}

}  // namespace

ConversionStatus PlainFormatToNullTerminatedFormatConversionImp::convert(const void* sourceBytes,
                                                                 std::uint32_t& sourceLength,
                                                                 void* targetBytes,
                                                                 std::uint32_t& targetLength,
                                                                 ValueFormatConversionInfo*) {
  auto* source = static_cast<const unsigned char*>(sourceBytes);
  auto* target = static_cast<unsigned char*>(targetBytes);
  return copyAndTerminate(source, sourceLength, target, targetLength);
}

ConversionStatus PlainFormatToNullTerminatedFormatConverter::convert(const void* sourceBytes,
                                                             std::uint32_t& sourceLength,
                                                             void* targetBytes,
                                                             std::uint32_t& targetLength) {
  auto* source = static_cast<const unsigned char*>(sourceBytes);
  auto* target = static_cast<unsigned char*>(targetBytes);
  if (!inner_) return copyAndTerminate(source, sourceLength, target, targetLength);
  // Without this check targetLength - 1 would wrap to a huge room.
  if (targetLength == 0) return 258;
  std::uint32_t produced = targetLength - 1;
  unsigned status = inner_->convert(source, sourceLength, target, produced);
  // The inner converter has replaced the room in produced with the length it wrote, which is where
  // the zero belongs.
  target[produced] = 0;
  targetLength = produced + 1;
  return status;
}
