// The byte-order wrappers of big-endian binary formats.
#include "common/ValueHandling/BinaryIntegerBigEndianToNativeConverter.h"

#include <algorithm>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/ValueHandling/BinaryIntegerNativeToBigEndianConverter.h"

// Reverses byte order around another converter, so that the inner one sees and produces native
// order. On the source side the bytes are reversed before the inner call, on the target side after
// it; 00 00 01 2C becomes 2C 01 00 00. Both wrappers need an inner converter and report an
// internal error without one.
ConversionStatus BinaryIntegerBigEndianToNativeConversionImp::convert(
    const void* source, uint32_t& sourceLength, void* target, uint32_t& targetLength,
    ValueFormatConversionInfo*) {
  auto* out = static_cast<unsigned char*>(target);
  std::memmove(out, source, sourceLength);
  std::reverse(out, out + sourceLength);
  targetLength = sourceLength;
  return ConversionOk;
}

ConversionStatus BinaryIntegerBigEndianToNativeConverter::convert(const void* source,
                                                                  uint32_t& sourceLength,
                                                                  void* target,
                                                                  uint32_t& targetLength) {
  if (inner_ == nullptr) {
    reportInternalError("ValueHandling/implementation/BinaryIntegerBigEndianToNativeConv", 179);
  }
  uint32_t n = sourceLength;
  // The reversed source goes into the target when it fits there, else into a work area.
  unsigned char local[64];
  WorkBuffer work(local, sizeof local, 0xFFFFFFFFu);
  unsigned char* area = static_cast<unsigned char*>(target);
  // An 8-byte source for a 4-byte target takes this path, because reversing it in the target would
  // write past its end.
  if (n > targetLength) {
    if (n > work.getSize() && !work.resize(n, false)) return ConversionOverflow;
    area = work.getData();
  }
  // Copying before reversing leaves a separate source unchanged; when source and target are the
  // same area, the source itself is reversed.
  if (area != source) std::memmove(area, source, n);
  std::reverse(area, area + n);
  return inner_->convert(area, n, target, targetLength);
}

ConversionStatus BinaryIntegerNativeToBigEndianConverter::convert(const void* source,
                                                                  uint32_t& sourceLength,
                                                                  void* target,
                                                                  uint32_t& targetLength) {
  if (inner_ == nullptr) {
    reportInternalError("ValueHandling/implementation/BinaryIntegerNativeToBigEndianConv", 155);
  }
  uint32_t t = targetLength;
  const ConversionStatus status = inner_->convert(source, sourceLength, target, t);
  // At this severity the target bytes stay unreversed and the caller's targetLength keeps its old
  // value.
  if (conversionSeverity(status) == 0xFF) return status;
  targetLength = t;
  auto* out = static_cast<unsigned char*>(target);
  // Reverses the t bytes the inner converter reported, not the whole capacity passed in.
  std::reverse(out, out + t);
  return status;
}
