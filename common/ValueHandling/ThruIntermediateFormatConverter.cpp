// Conversion through an intermediate format; see ThruIntermediateFormatConverter.h.
#include "common/ValueHandling/ThruIntermediateFormatConverter.h"

#include "common/Generic/Utilities/InternalError.h"

// Runs a value through two converters with a scratch buffer between them. The info object owns
// both legs, the optional adjuster and a work area that outlives the call; its setters replace a
// part and delete the old one. convert repeats the first leg with a larger buffer while it
// overflows, then runs the second leg once on the bytes produced, and finally lets the adjuster
// rewrite the more severe status. Both legs must be set before a value is converted.
void SuppressingConversionStatusAdjuster::adjust(ConversionStatus& status) {
  if (suppressed_.empty() || status == ConversionOk) return;
  for (ConversionStatus listed : suppressed_) {
    if (status == listed) {
      status = ConversionOk;
      return;
    }
  }
}

ThruIntermediateFormatConversionInfo::~ThruIntermediateFormatConversionInfo() {
  delete first;
  delete second;
  delete adjuster;
}

// The options belong to the second leg because that leg writes the target. A leg that is missing
// or not a ValueFormatConverterImp is reported as an internal error.
ValueEncodingOptions* ThruIntermediateFormatConversionInfo::getEncodingOptions() {
  auto* leg = dynamic_cast<ValueFormatConverterImp*>(second);
  if (leg == nullptr) {
    reportInternalError("ValueHandling/implementation/ThruIntermediateFormatConversion", 65);
  }
  return leg->getEncodingOptions();
}

// Growing discards the old bytes, which is harmless to convert because it reruns the first leg
// from the source afterwards. The returned pointer is valid only until the next growth.
unsigned char* ThruIntermediateFormatConversionInfo::keptArea(uint32_t size) {
  if (size > keptSize) {
    kept.reset(new unsigned char[size]);
    keptSize = size;
  }
  return kept.get();
}

void ThruIntermediateFormatConversionInfo::setFirstConverter(ValueFormatConverter* converter,
                                                             uint32_t maximum) {
  // Setting the converter already held must not delete it, as the same pointer is stored again
  // below.
  if (converter != first) delete first;
  first = converter;
  intermediateMaximum = maximum;
}

void ThruIntermediateFormatConversionInfo::setSecondConverter(ValueFormatConverter* converter) {
  if (converter != second) delete second;
  second = converter;
}

void ThruIntermediateFormatConversionInfo::setStatusAdjuster(ConversionStatusAdjuster* value) {
  if (value != adjuster) delete adjuster;
  adjuster = value;
}

ConversionStatus ThruIntermediateFormatConversionImp::convert(const void* source,
                                                              uint32_t& sourceLength,
                                                              void* target,
                                                              uint32_t& targetLength,
                                                              ValueFormatConversionInfo* info) {
  auto& legs = *static_cast<ThruIntermediateFormatConversionInfo*>(info);
  if (legs.second == nullptr) {
    reportInternalError("ValueHandling/implementation/ThruIntermediateFormatConversion", 65);
  }
  // Call-local storage of the usual sizes; a longer value takes the kept work area, grown after
  // a 258 to the size asked and kept for the values that follow.
  unsigned char local[512];
  uint32_t capacity = legs.bufferSize > 0 ? static_cast<uint32_t>(legs.bufferSize) : 64;
  // Starts at the size an earlier long value needed, which spares later values the overflow and
  // retry.
  if (capacity < legs.keptSize) capacity = legs.keptSize;
  unsigned char* area = capacity <= sizeof local ? local : legs.keptArea(capacity);
  uint32_t working = 0;
  ConversionStatus first;
  for (;;) {
    // Reset on every pass, because the first leg takes the capacity in and leaves the length
    // written in the same variable.
    working = capacity;
    first = legs.first->convert(source, sourceLength, area, working);
    // An overflow at the maximum is final; it stays in first and takes part in the combined
    // status.
    if (first != ConversionOverflow || capacity >= legs.intermediateMaximum) break;
    uint32_t needed = 0;
    // Doubled in 64 bits so that a capacity of 2^31 or more is capped below instead of wrapping to
    // a small number.
    uint64_t doubled = static_cast<uint64_t>(capacity) * 2;
    if (!legs.first->getOutputLength(sourceLength, needed)) {
      needed = doubled > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(doubled);
    }
    if (needed > legs.intermediateMaximum) needed = legs.intermediateMaximum;
    // Without growth the same overflow would repeat forever, for example when the first leg
    // reports an output length no larger than the present capacity.
    if (needed <= capacity) break;
    // From 64, doubling gives 128, 256 and 512 in local storage; 1024 is the first size to use the
    // kept area.
    capacity = needed;
    area = capacity <= sizeof local ? local : legs.keptArea(capacity);
  }
  // Runs even when the first leg failed, on whatever length that leg left in working.
  ConversionStatus second = legs.second->convert(area, working, target, targetLength);
  // On equal severity the first leg's status wins.
  ConversionStatus result = conversionSeverity(second) > conversionSeverity(first) ? second : first;
  if (result != ConversionOk && legs.adjuster != nullptr) legs.adjuster->adjust(result);
  return result;
}

// Takes ownership of both legs and the adjuster, so the caller must not delete them afterwards.
ThruIntermediateFormatConverter* newThruIntermediateFormatConverter(
    ValueFormatConverter* first, uint32_t intermediateMaximum, int32_t bufferSize,
    ValueFormatConverter* second, ConversionStatusAdjuster* adjuster) {
  auto* converter = new ThruIntermediateFormatConverter();
  auto* info = static_cast<ThruIntermediateFormatConversionInfo*>(converter->getConversionInfo());
  if (info == nullptr) {
    reportInternalError("ValueHandling/implementation/ThruIntermediateFormatConverterCreator", 167);
  }
  info->setFirstConverter(first, intermediateMaximum);
  info->setBufferSize(bufferSize);
  info->setSecondConverter(second);
  info->setStatusAdjuster(adjuster);
  return converter;
}
