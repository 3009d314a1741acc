// A character date into an ODBC text: the text parsed into the numeric record, then the text.
#pragma once

#include "common/ValueHandling/DateDecoderEncoderConversionInfo.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// Converts in two steps through a 24-byte record on the stack: the decoder fills it from the text,
// the encoder writes the record out as characters. The info object is cast unchecked, so it must
// be the decoder and encoder pair of the same D and E. A failed decode leaves target and
// targetLength untouched.
template <class D, class E>
struct DateCharDecodeCharEncodeConversionImp {
  using ConversionInfo = DateDecoderEncoderConversionInfo<D, E>;
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo* info) {
    auto* pair = static_cast<ConversionInfo*>(info);
    char record[24];
    if (!pair->decoder.decode(static_cast<const char*>(source),
                              static_cast<std::int32_t>(sourceLength), record)) {
      return ConversionInvalid;
    }
    // targetLength goes in as the room available and comes back as whatever length the encoder
    // answers.
    targetLength = static_cast<std::uint32_t>(pair->encoder.encode(
        record, static_cast<char*>(target), static_cast<std::int32_t>(targetLength)));
    return ConversionOk;
  }
};

template <class D, class E>
class DateCharDecodeCharEncodeConverter
    : public ValueFormatConverterWithImp<DateCharDecodeCharEncodeConversionImp<D, E>> {
 public:
  DateDecoderEncoderConversionInfo<D, E>& getInfo() const {
    return *static_cast<DateDecoderEncoderConversionInfo<D, E>*>(this->getConversionInfo());
  }
};
