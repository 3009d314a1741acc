// A character date into an Oracle DATE: the text parsed into the numeric record, then the bytes.
#pragma once

#include "common/ValueHandling/DateDecoderEncoderConversionInfo.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// Converts in two steps through a 24-byte record on the stack: the decoder fills it from the text,
// the encoder turns it into 7 bytes. The info object is cast unchecked, so it must be the decoder
// and encoder pair of the same D and E. On entry targetLength is the room available, on success
// the 7 bytes written.
template <class D, class E>
struct DateCharDecodeBinaryEncodeConversionImp {
  using ConversionInfo = DateDecoderEncoderConversionInfo<D, E>;
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo* info) {
    auto* pair = static_cast<ConversionInfo*>(info);
    char record[24];
    if (!pair->decoder.decode(static_cast<const char*>(source),
                              static_cast<std::int32_t>(sourceLength), record)) {
      return ConversionInvalid;
    }
    // Tested after decoding, so a bad text answers ConversionInvalid even when the target is too
    // short.
    if (targetLength < 7) return ConversionOverflow;
    pair->encoder.encode(record, static_cast<unsigned char*>(target));
    targetLength = 7;
    return ConversionOk;
  }
};

template <class D, class E>
class DateCharDecodeBinaryEncodeConverter
    : public ValueFormatConverterWithImp<DateCharDecodeBinaryEncodeConversionImp<D, E>> {
 public:
  DateDecoderEncoderConversionInfo<D, E>& getInfo() const {
    return *static_cast<DateDecoderEncoderConversionInfo<D, E>*>(this->getConversionInfo());
  }
};
