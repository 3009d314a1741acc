// Length-descriptor sources: the payload is taken from behind its 2-byte count.
//
// The count is outside input: a count larger than the bytes the caller gave makes the value
// invalid (65282), so a damaged descriptor never reads past the source.
#include "common/ValueHandling/LenDescFormatToPlainFormatConverter.h"

#include <cstring>
#include <memory>

bool readLengthDescriptor(const unsigned char* source, std::uint32_t available,
                          std::uint32_t& count) {
  if (available < 2) return false;
  std::uint16_t value;
  std::memcpy(&value, source, 2);
  count = value;
  return count <= available - 2;
}

namespace {

// Copies n payload bytes into the target's room; 258 when it is too small.
unsigned copyPayload(const unsigned char* payload, std::uint32_t n, unsigned char* target,
                     std::uint32_t& targetLength) {
  if (targetLength >= n) {
    std::memmove(target, payload, n);
    targetLength = n;
    return 0;
  }
  std::memmove(target, payload, targetLength);
  return 258;
}

}  // namespace

ConversionStatus LenDescFormatToPlainFormatConversionImp::convert(const void* sourceBytes,
                                                          std::uint32_t& sourceLength,
                                                          void* targetBytes,
                                                          std::uint32_t& targetLength,
                                                          ValueFormatConversionInfo*) {
  auto* source = static_cast<const unsigned char*>(sourceBytes);
  auto* target = static_cast<unsigned char*>(targetBytes);
  std::uint32_t n;
  if (!readLengthDescriptor(source, sourceLength, n)) return ConversionInvalid;
  sourceLength = n + 2;
  return copyPayload(source + 2, n, target, targetLength);
}

ConversionStatus LenDescFormatToPlainFormatConverter::convert(const void* sourceBytes,
                                                      std::uint32_t& sourceLength,
                                                      void* targetBytes,
                                                      std::uint32_t& targetLength) {
  auto* source = static_cast<const unsigned char*>(sourceBytes);
  auto* target = static_cast<unsigned char*>(targetBytes);
  std::uint32_t n;
  if (!readLengthDescriptor(source, sourceLength, n)) return ConversionInvalid;
  sourceLength = n + 2;
  // The payload goes through a work buffer, as source and target may overlap.
  unsigned char local[512];
  std::unique_ptr<unsigned char[]> heap;
  unsigned char* work = local;
  if (n > sizeof local) {
    heap.reset(new unsigned char[n + 2]);
    work = heap.get();
  }
  if (n > 0) std::memcpy(work, source + 2, n);
  if (inner_) {
    std::uint32_t payload = n;
    return inner_->convert(work, payload, target, targetLength);
  }
  return copyPayload(work, n, target, targetLength);
}
