// The 81 thru-digits converters and their decoder and encoder holders.
#include "common/ValueHandling/ThruDigitsNumberConversion.h"

// Builds the converter for a pair of decimal forms by two nested choices:
// newThruDigitsNumberConverter fixes the decoder type from the source form, then withDecoder fixes
// the encoder type from the target form. Nine cases times nine instantiate all the pairs here. The
// decoder and encoder holders keep a pointer to their options and report an internal error when it
// is null, both on construction and on each access.
DigitsOutputNumberDecoder::DigitsOutputNumberDecoder(DigitsOutputDecodingOptions* options)
    : options_(options) {
  if (options_ == nullptr) {
    reportInternalError("ValueHandling/implementation/DigitsOutputNumberDecoder", 177);
  }
}

// Tests the pointer again, so a null is reported here rather than at the caller's first use of the
// options.
DigitsOutputDecodingOptions* DigitsOutputNumberDecoder::getOptions() const {
  if (options_ == nullptr) {
    reportInternalError("ValueHandling/implementation/DigitsOutputNumberDecoder", 132);
  }
  return options_;
}

// Takes the encoding options under the same non-null rule as the decoder holder.
DigitsInputNumberEncoder::DigitsInputNumberEncoder(DigitsInputEncodingOptions* options)
    : options_(options) {
  if (options_ == nullptr) {
    reportInternalError("ValueHandling/implementation/DigitsInputNumberEncoder", 232);
  }
}

DigitsInputEncodingOptions* DigitsInputNumberEncoder::getOptions() const {
  if (options_ == nullptr) {
    reportInternalError("ValueHandling/implementation/DigitsInputNumberEncoder", 137);
  }
  return options_;
}

namespace {

using Form0 = PlainDecimalOverpunchedSignByte<OverpunchedForm::Form0>;
using Form1 = PlainDecimalOverpunchedSignByte<OverpunchedForm::Form1>;

// With the decoder type D settled, each case names one complete converter class. For PDDecoder and
// ZD the result decodes PD into digits and encodes them with a trailing Form1 sign.
template <class D>
ValueFormatConverterImp* withDecoder(DecimalForm target) {
  switch (target) {
    case DecimalForm::AN: return new ThruDigitsNumberConverter<D, ANEncoder>();
    case DecimalForm::EN: return new ThruDigitsNumberConverter<D, ENEncoder>();
    case DecimalForm::PD: return new ThruDigitsNumberConverter<D, PDEncoder>();
    case DecimalForm::LS:
      return new ThruDigitsNumberConverter<
          D, DigitsInputLeadingSignDecimalEncoder<PlainDecimalSeparateSignByte>>();
    // LP and TP share Form0, LZ and ZD share Form1; only the sign's position, leading or trailing,
    // differs within each pair.
    case DecimalForm::LP:
      return new ThruDigitsNumberConverter<D, DigitsInputLeadingSignDecimalEncoder<Form0>>();
    case DecimalForm::LZ:
      return new ThruDigitsNumberConverter<D, DigitsInputLeadingSignDecimalEncoder<Form1>>();
    case DecimalForm::TS:
      return new ThruDigitsNumberConverter<
          D, DigitsInputTrailingSignDecimalEncoder<PlainDecimalSeparateSignByte>>();
    case DecimalForm::TP:
      return new ThruDigitsNumberConverter<D, DigitsInputTrailingSignDecimalEncoder<Form0>>();
    case DecimalForm::ZD:
      return new ThruDigitsNumberConverter<D, DigitsInputTrailingSignDecimalEncoder<Form1>>();
  }
  // Reached only by a value outside the nine enumerators.
  return nullptr;
}

}  // namespace

// Equal source and target forms are not special: they also get a converter that goes through the
// digit string.
ValueFormatConverterImp* newThruDigitsNumberConverter(DecimalForm source, DecimalForm target) {
  switch (source) {
    case DecimalForm::AN: return withDecoder<ANDecoder>(target);
    case DecimalForm::EN: return withDecoder<ENDecoder>(target);
    case DecimalForm::PD: return withDecoder<PDDecoder>(target);
    case DecimalForm::LS:
      return withDecoder<DigitsOutputLeadingSignDecimalDecoder<PlainDecimalSeparateSignByte>>(
          target);
    case DecimalForm::LP: return withDecoder<DigitsOutputLeadingSignDecimalDecoder<Form0>>(target);
    case DecimalForm::LZ: return withDecoder<DigitsOutputLeadingSignDecimalDecoder<Form1>>(target);
    case DecimalForm::TS:
      return withDecoder<DigitsOutputTrailingSignDecimalDecoder<PlainDecimalSeparateSignByte>>(
          target);
    case DecimalForm::TP:
      return withDecoder<DigitsOutputTrailingSignDecimalDecoder<Form0>>(target);
    case DecimalForm::ZD:
      return withDecoder<DigitsOutputTrailingSignDecimalDecoder<Form1>>(target);
  }
  // Null for a source outside the enumeration, so a caller that casts an integer to DecimalForm
  // must test the result.
  return nullptr;
}
