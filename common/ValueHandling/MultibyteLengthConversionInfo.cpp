// Set-up of the fixed-length adapter's state.
#include "common/ValueHandling/MultibyteLengthConversionInfo.h"

#include <cstring>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/CharBasedEncodingInfo.h"

// Derives from the two encodings what the fixed-length adapter needs for padding and for sizing
// its buffer.
void MultibyteLengthConversionInfo::setUp(const CharBasedEncodingInfo& source,
                                          const CharBasedEncodingInfo& target, bool padAtFront,
                                          unsigned char padCharacter) {
  padAtFront_ = padAtFront;
  littleEndian_ = target.isLittleEndian();
  unitSize_ = target.getCodeUnitSize();
  padUnitSize_ = unitSize_;
  expansionFactor_ =
      CharacterEncodingHelper::getMaximumExpansionFactor(source.getEncoding(), target.getEncoding());
  // This check comes before the pad unit is built, because unitSize_ - 1 indexes an array of four
  // bytes.
  if ((unitSize_ != 1 && unitSize_ != 2 && unitSize_ != 4) || (unitSize_ == 1 && !littleEndian_)) {
    reportInternalError("MultibyteLengthConverter", 118);
  }
  std::memset(padUnit_, 0, sizeof padUnit_);
  // The pad character goes into the low-order byte: 0x20 with two-byte units gives 20 00 in
  // little-endian order and 00 20 in big-endian order.
  padUnit_[littleEndian_ ? 0 : unitSize_ - 1] = padCharacter;
}

MultibyteLengthConversionInfo* newMultibyteLengthConversionInfo() {
  return new MultibyteLengthConversionInfo();
}
