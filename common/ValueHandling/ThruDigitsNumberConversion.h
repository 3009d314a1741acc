// Conversions among the nine decimal forms through a digit string: one converter class per
// (decoder, encoder) pair, 81 in all. Each convert decodes the source, resets the digit string
// to zero when the source is invalid, always encodes, and answers the more severe status.
#pragma once

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DigitStringDecoders.h"
#include "common/ValueHandling/DigitStringEncoders.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// The nine decimal forms.
enum class DecimalForm { AN, EN, PD, LS, LP, LZ, TS, TP, ZD };

using ANDecoder = DigitsOutputNumberDecoderWithImp<DigitsOutputANDecodingFunctions>;
using ENDecoder = DigitsOutputNumberDecoderWithImp<DigitsOutputENDecodingFunctions>;
using PDDecoder = DigitsOutputNumberDecoderWithImp<DigitsOutputPDDecodingFunctions>;
using ANEncoder = DigitsInputNumberEncoderWithImp<DigitsInputANEncodingFunctions>;
using ENEncoder = DigitsInputNumberEncoderWithImp<DigitsInputENEncodingFunctions>;
using PDEncoder = DigitsInputNumberEncoderWithImp<DigitsInputPDEncodingFunctions>;

// A converter's decoder and encoder, by value.
template <class D, class E>
class GenericDecoderEncoderConversionInfo : public ValueFormatConversionInfo {
 public:
  D decoder;
  E encoder;
};

// What the architectures configure: the decoder and the encoder of a thru-digits converter.
class ThruDigitsNumberConverterProperties {
 public:
  virtual ~ThruDigitsNumberConverterProperties() = default;
  virtual DigitsOutputNumberDecoder& getDecoder() = 0;
  virtual DigitsInputNumberEncoder& getEncoder() = 0;
};

template <class D, class E>
struct ThruDigitsNumberConversionImp {
  using ConversionInfo = GenericDecoderEncoderConversionInfo<D, E>;

  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo* info) {
    auto* pair = static_cast<ConversionInfo*>(info);
    DigitString digits;
    ConversionStatus decoded = D::Functions::decode(static_cast<const unsigned char*>(source),
                                                    sourceLength, pair->decoder.options(),
                                                    digits);
    if (conversionSeverity(decoded) >= 0xFF) digits.reset();
    ConversionStatus encoded = E::Functions::encode(
        digits, pair->encoder.options(), static_cast<unsigned char*>(target), targetLength);
    return conversionSeverity(encoded) > conversionSeverity(decoded) ? encoded : decoded;
  }
};

template <class D, class E>
class ThruDigitsNumberConverter
    : public ValueFormatConverterWithImp<ThruDigitsNumberConversionImp<D, E>>,
      public ThruDigitsNumberConverterProperties {
 public:
  DigitsOutputNumberDecoder& getDecoder() override { return info(180).decoder; }
  DigitsInputNumberEncoder& getEncoder() override { return info(210).encoder; }

 private:
  GenericDecoderEncoderConversionInfo<D, E>& info(int line) {
    auto* pair = dynamic_cast<GenericDecoderEncoderConversionInfo<D, E>*>(
        this->getConversionInfo());
    if (pair == nullptr) {
      reportInternalError("ValueHandling/implementation/ThruDigitsNumberConversion", line);
    }
    return *pair;
  }
};

// A new converter from source form to target form, owned by the caller; its options hold the
// defaults (scale 0, the process locale's characters, free left-justified text).
ValueFormatConverterImp* newThruDigitsNumberConverter(DecimalForm source, DecimalForm target);
