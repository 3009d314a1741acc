// Padding and cutting of multibyte values to a fixed length, in whole pad units.
#include "common/ValueHandling/MultibyteLengthConverter.h"

#include <cstring>
#include <memory>

#include "common/Generic/Utilities/InternalError.h"

// Runs the inner converter and then fits its result to the target's length. The first attempt
// writes straight into the target; if that overflows, the conversion is repeated into a larger
// buffer, so that the cut-off part can be inspected. The setUp of the info has to run before
// convert, which takes the pad unit and expansion factor from there.
MultibyteLengthConverter::MultibyteLengthConverter(ValueFormatConverter* inner) : inner_(inner) {
  setConversionInfo(newMultibyteLengthConversionInfo());
}

MultibyteLengthConverter::~MultibyteLengthConverter() { delete inner_; }

ConversionStatus MultibyteLengthConverter::convert(const void* source,
                                                   std::uint32_t& sourceLength, void* targetBytes,
                                                   std::uint32_t& targetLength) {
  auto* target = static_cast<unsigned char*>(targetBytes);
  if (!inner_) reportInternalError("MultibyteLengthConverter", 156);
  const MultibyteLengthConversionInfo& info = getInfo();
  const std::uint32_t n = targetLength;
  const std::uint32_t u = static_cast<std::uint32_t>(info.getPadUnitSize());
  const unsigned char* pad = info.getPadUnit();

  std::uint32_t produced = n;
  ConversionStatus status = inner_->convert(source, sourceLength, target, produced);
  unsigned char local[512];
  std::unique_ptr<unsigned char[]> heap;
  unsigned char* value = target;
  if (status == ConversionOverflow) {
    std::uint64_t size = static_cast<std::uint64_t>(info.getExpansionFactor()) * sourceLength;
    value = local;
    if (size > sizeof local) {
      heap.reset(new unsigned char[size]);
      value = heap.get();
    }
    produced = static_cast<std::uint32_t>(size);
    status = inner_->convert(source, sourceLength, value, produced);
    if (status == ConversionOverflow) reportInternalError("MultibyteLengthConverter", 188);
  }

  if (produced < n) {
    std::uint32_t padLength = n - produced;
    if (info.isPadAtFront()) {
      std::memmove(target + padLength, value, produced);
      // The pad must end on a whole unit right before the value, so a partial unit goes to the
      // very front. With 5 pad bytes and u = 2, shift is 1 and the bytes are pad[1], pad[0],
      // pad[1], pad[0], pad[1].
      std::uint32_t shift = padLength % u;
      for (std::uint32_t i = 0; i < padLength; ++i) target[i] = pad[(u + i - shift) % u];
    } else {
      if (value != target) std::memcpy(target, value, produced);
      for (std::uint32_t i = produced; i < n; ++i) target[i] = pad[(i - produced) % u];
    }
  } else if (produced > n) {
    std::uint32_t cut = produced - n;
    bool onlyPadding = true;
    if (info.isPadAtFront()) {
      // A cut that splits a unit cannot have removed padding alone.
      if (cut % u != 0) onlyPadding = false;
      for (std::uint32_t i = 0; onlyPadding && i < cut; ++i) onlyPadding = value[i] == pad[i % u];
      std::memmove(target, value + cut, n);
    } else {
      for (std::uint32_t i = n; onlyPadding && i < produced; ++i) {
        onlyPadding = value[i] == pad[(i - n) % u];
      }
      if (value != target) std::memcpy(target, value, n);
    }
    // Losing only padding keeps the inner status: with n = 4 and one-byte blanks, "abcd  " becomes
    // "abcd" without complaint, while "abcdef" gives an overflow.
    if (!onlyPadding) status = ConversionOverflow;
  } else if (value != target) {
    std::memcpy(target, value, n);
  }
  targetLength = n;
  return status;
}
