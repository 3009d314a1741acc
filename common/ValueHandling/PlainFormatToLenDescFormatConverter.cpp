// Length-descriptor targets: the value is written after its 2-byte count.
#include "common/ValueHandling/PlainFormatToLenDescFormatConverter.h"

#include <cstring>

namespace {

// Puts a two-byte count in front of a payload that is either copied or produced by an inner
// converter. Both ways set two bytes aside, cap the room at what the count can express, write the
// payload at offset 2 and the count last, and then set targetLength to the payload plus 2. The
// static conversion has no inner converter and only copies.
void writeCount(unsigned char* target, std::uint32_t count) {
  std::uint16_t value = static_cast<std::uint16_t>(count);
  std::memcpy(target, &value, 2);
}

// Without an inner converter: as much of the source as fits the room (and the count's range).
unsigned copyBehindCount(const unsigned char* source, std::uint32_t sourceLength,
                         unsigned char* target, std::uint32_t& targetLength) {
  std::uint32_t room = targetLength >= 2 ? targetLength - 2 : 0;
  // A longer payload would wrap in the 16-bit count: 65536 would be stored as 0.
  if (room > 0xFFFF) room = 0xFFFF;
  std::uint32_t p = sourceLength < room ? sourceLength : room;
  // The payload moves before the count is written, since the two areas may overlap. With 12 source
  // bytes and a target of 10, 8 are moved, the count is 8 and the result is 258.
  std::memmove(target + 2, source, p);
  writeCount(target, p);
  targetLength = p + 2;
  return sourceLength > room ? 258 : 0;
}

}  // namespace

ConversionStatus PlainFormatToLenDescFormatConversionImp::convert(const void* sourceBytes,
                                                          std::uint32_t& sourceLength,
                                                          void* targetBytes,
                                                          std::uint32_t& targetLength,
                                                          ValueFormatConversionInfo*) {
  auto* source = static_cast<const unsigned char*>(sourceBytes);
  auto* target = static_cast<unsigned char*>(targetBytes);
  return copyBehindCount(source, sourceLength, target, targetLength);
}

ConversionStatus PlainFormatToLenDescFormatConverter::convert(const void* sourceBytes,
                                                      std::uint32_t& sourceLength,
                                                      void* targetBytes,
                                                      std::uint32_t& targetLength) {
  auto* source = static_cast<const unsigned char*>(sourceBytes);
  auto* target = static_cast<unsigned char*>(targetBytes);
  if (!inner_) return copyBehindCount(source, sourceLength, target, targetLength);
  std::uint32_t room = targetLength >= 2 ? targetLength - 2 : 0;
  if (room > 0xFFFF) room = 0xFFFF;
  std::uint32_t produced = room;
  // produced goes in as the room and comes back as the payload length, so the count can only be
  // written afterwards.
  unsigned status = inner_->convert(source, sourceLength, target + 2, produced);
  writeCount(target, produced);
  targetLength = produced + 2;
  return status;
}
