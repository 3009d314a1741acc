// Set-up of the byte-order adapter's state.
#include "common/ValueHandling/MultibyteUnicodeConversionInfo.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/CharBasedEncodingInfo.h"
#include "common/ValueHandling/ValueFormatConverter.h"

// Keeps what the byte-order adapter must know of both sides, together with the inner converter it
// owns. A setUp call replaces the whole state, including the converter, and derives the byte flags
// from the unit sizes so that the two cannot disagree.
MultibyteUnicodeConversionInfo::~MultibyteUnicodeConversionInfo() { delete inner_; }

void MultibyteUnicodeConversionInfo::setUp(const CharBasedEncodingInfo& source,
                                           const CharBasedEncodingInfo& target,
                                           ValueFormatConverter* inner) {
  sourceLittleEndian_ = source.isLittleEndian();
  targetLittleEndian_ = target.isLittleEndian();
  sourceUnitSize_ = source.getCodeUnitSize();
  targetUnitSize_ = target.getCodeUnitSize();
  sourceUnitIsByte_ = sourceUnitSize_ == 1;
  targetUnitIsByte_ = targetUnitSize_ == 1;
  // Passing the converter already held keeps it alive.
  if (inner != inner_) delete inner_;
  inner_ = inner;
}

// Reports an error whatever the argument and leaves the flag as setUp derived it.
void MultibyteUnicodeConversionInfo::setSourceUnitIsByte(bool) {
  reportInternalError("MultibyteUnicodeConv", 120);
}

void MultibyteUnicodeConversionInfo::setTargetUnitIsByte(bool) {
  reportInternalError("MultibyteUnicodeConv", 149);
}

MultibyteUnicodeConversionInfo* newMultibyteUnicodeConversionInfo() {
  return new MultibyteUnicodeConversionInfo();
}
