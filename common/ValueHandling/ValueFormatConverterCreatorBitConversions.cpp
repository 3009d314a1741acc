// Bit converter choice.
#include "common/ValueHandling/ValueFormatConverterCreatorBitConversions.h"

#include "common/ValueHandling/BitLengthConversion.h"
#include "common/ValueHandling/BitStringToByteSimulatedBitConverter.h"
#include "common/ValueHandling/BitValueArchitecture.h"
#include "common/ValueHandling/ByteSimulatedBitToBitStringConverter.h"
#include "common/ValueHandling/ByteSimulatedBitValueArchitecture.h"
#include "common/ValueHandling/DisplayableBitToBitStringConverter.h"
#include "common/ValueHandling/DisplayableBitValueArchitecture.h"

// Picks a bit converter from the kinds of the two architectures alone; the lengths given to the
// creator play no part in the choice. A bit-field target accepts all three source kinds, a
// one-byte-bit target only a bit field. Other pairs, such as any with a displayable target, give
// null, which the all-conversions creator treats as an internal error.
ValueFormatConverter* ValueFormatConverterCreatorBitConversions::createConverter() {
  auto is = [](const ValueArchitecture* a, const auto* kind) {
    return dynamic_cast<decltype(kind)>(a) != nullptr;
  };
  // These pointers stay null and are never dereferenced: they only carry the type that the lambda
  // casts to.
  const BitValueArchitecture* bit = nullptr;
  const ByteSimulatedBitValueArchitecture* byteBit = nullptr;
  const DisplayableBitValueArchitecture* shown = nullptr;
  if (is(targetArchitecture_, bit)) {
    if (is(sourceArchitecture_, byteBit)) return new ByteSimulatedBitToBitStringConverter();
    if (is(sourceArchitecture_, bit)) return new BitLengthConverter();
    if (is(sourceArchitecture_, shown)) return new DisplayableBitToBitStringConverter();
  } else if (is(targetArchitecture_, byteBit) && is(sourceArchitecture_, bit)) {
    return new BitStringToByteSimulatedBitConverter();
  }
  return nullptr;
}
