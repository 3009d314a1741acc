// Two conversions through an intermediate buffer (on the stack up to 512 bytes).
#include "common/ValueHandling/ThruIntermediateFormatConverter.h"

#include <memory>

ThruIntermediateFormatConverter::ThruIntermediateFormatConverter(
    ValueFormatConverter* first, std::uint32_t intermediateLength, std::uint32_t workingLength,
    ValueFormatConverter* second, StatusAdjuster adjuster)
    : first_(first),
      second_(second),
      intermediateLength_(intermediateLength),
      workingLength_(workingLength),
      adjuster_(adjuster) {}

ThruIntermediateFormatConverter::~ThruIntermediateFormatConverter() {
  delete first_;
  delete second_;
}

ConversionStatus ThruIntermediateFormatConverter::convert(const void* source,
                                                          std::uint32_t& sourceLength,
                                                          void* target,
                                                          std::uint32_t& targetLength) {
  unsigned char local[512];
  std::unique_ptr<unsigned char[]> heap;
  unsigned char* work = local;
  if (intermediateLength_ > sizeof local) {
    heap.reset(new unsigned char[intermediateLength_]);
    work = heap.get();
  }
  std::uint32_t produced = intermediateLength_;
  ConversionStatus first = first_->convert(source, sourceLength, work, produced);
  if (conversionSeverity(first) >= 0xFF) return first;
  ConversionStatus second = second_->convert(work, produced, target, targetLength);
  ConversionStatus status = moreSevereStatus(second, first);
  return adjuster_ ? adjuster_(status) : status;
}
