// Scientific notation converters; see ScientificNotationConversion.h.
#include "common/ValueHandling/ScientificNotationConversion.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/Generic/Utilities/ProcessLocale.h"
#include "common/ValueHandling/BinaryFloatConversion.h"
#include "common/ValueHandling/vhConvertToSn.h"

namespace {

// Converts in three directions: scientific text to float or double, float or double to scientific
// text, and edited numeric text to scientific text. The first two take the decimal point from the
// process conventions returned here, while the third takes it from its conversion info. Helper
// functions parse, compose and shorten the text; the converters choose the width, pad or trim the
// result, set targetLength and combine the statuses.
const LocaleConventions& process() { return *getProcessNumericConventions(); }

}  // namespace

template <class F>
ConversionStatus ScientificNotationToBuiltInCFloatTypeConversionImp<F>::convert(
    const void* source, uint32_t& sourceLength, void* target, uint32_t&,
    ValueFormatConversionInfo*) {
  const LocaleConventions& conventions = process();
  double value = 0;
  ConversionStatus status = static_cast<ConversionStatus>(readScientificNotation(
      static_cast<const char*>(source), static_cast<int32_t>(sourceLength),
      conventions.decimalPoint, conventions.decimalPointLength, conventions.thousandsSeparator,
      conventions.thousandsSeparatorLength, value));
  if constexpr (sizeof(F) == 8) {
    // The bytes are copied, not assigned through a cast pointer, so the target needs no alignment.
    std::memcpy(target, &value, 8);
  } else {
    float narrowed;
    const ConversionStatus narrowing = narrowToFloat(value, narrowed);
    std::memcpy(target, &narrowed, 4);
    // The larger of the two statuses wins, so a problem in narrowing is reported without hiding a
    // higher one from reading.
    if (narrowing > status) status = narrowing;
  }
  return status;
}

// Only these two types can be linked from elsewhere, because the template body is in this .cpp.
template struct ScientificNotationToBuiltInCFloatTypeConversionImp<float>;
template struct ScientificNotationToBuiltInCFloatTypeConversionImp<double>;

template <class F>
ConversionStatus BuiltInCFloatTypeToScientificNotationConversionImp<F>::convert(
    const void* source, uint32_t&, void* target, uint32_t& targetLength,
    ValueFormatConversionInfo* info) {
  const auto& options = *static_cast<ConversionInfo*>(info);
  const LocaleConventions& conventions = process();
  F value;
  std::memcpy(&value, source, sizeof value);
  char text[64];
  const int32_t length = writeScientificNotation(-1, sizeof(F) == 8 ? 15 : 6, text,
                                                 conventions.decimalPoint,
                                                 conventions.decimalPointLength,
                                                 static_cast<double>(value));
  char* out = static_cast<char*>(target);
  if (options.fixedLength) {
    // The declared length may exceed the room in the target, so the smaller one is the field
    // width; it becomes targetLength even if the text has to be shortened.
    const uint32_t width = options.length < targetLength ? options.length : targetLength;
    targetLength = width;
    if (width == 0) return length == 0 ? ConversionOk : ConversionOverflow;
    return static_cast<ConversionStatus>(fitScientificNotation(
        text, length, out, static_cast<int32_t>(width), conventions.decimalPoint,
        conventions.decimalPointLength));
  }
  // A target shorter than the text gets what fits, with the overflow reported.
  const uint32_t copied = static_cast<uint32_t>(length) < targetLength
                              ? static_cast<uint32_t>(length) : targetLength;
  std::memcpy(out, text, copied);
  targetLength = copied;
  return copied < static_cast<uint32_t>(length) ? ConversionOverflow : ConversionOk;
}

template struct BuiltInCFloatTypeToScientificNotationConversionImp<float>;
template struct BuiltInCFloatTypeToScientificNotationConversionImp<double>;

ConversionStatus EditedNumericToScientificNotationConversionersionImp::convert(
    const void* source, uint32_t& sourceLength, void* target, uint32_t& targetLength,
    ValueFormatConversionInfo* info) {
  auto& options = *static_cast<ConversionInfo*>(info);
  unsigned char local[512];
  WorkBuffer work(local, sizeof local, 0xFFFFFFFFu);
  char sign;
  const char* integer;
  const char* fraction;
  uint32_t integerCount, fractionCount;
  const ConversionStatus parsed = parseEditedNumeric(
      options.decimalCharacter, options.groupingCharacter, options.groupingEnabled,
      static_cast<const char*>(source), sourceLength, work, sign, integer, integerCount, fraction,
      fractionCount);
  char text[40];
  int32_t length;
  // Text that cannot be parsed still yields a defined result: a single "0" goes through the same
  // width handling below, and the parse status is returned with it.
  if (parsed == ConversionOk) {
    length = composeScientificNotation(sign, integer, static_cast<int32_t>(integerCount),
                                       fraction, static_cast<int32_t>(fractionCount),
                                       &options.decimalCharacter, 1, text);
    // A longer composed text is treated as a broken invariant, not as an error in the input.
    if (length > 26) {
      reportInternalError("ValueHandling/implementation/EditedNumericToScientificNotationConversion",
                          147);
    }
  } else {
    text[0] = '0';
    length = 1;
  }
  const uint32_t width = options.length < targetLength ? options.length : targetLength;
  char* out = static_cast<char*>(target);
  if (static_cast<uint32_t>(length) <= width) {
    // A fixed field is right-aligned: 6 characters in a width of 10 get 4 blanks in front. A
    // variable one holds just the text, and targetLength shrinks to match.
    if (options.fixedLength) {
      std::memset(out, ' ', width - static_cast<uint32_t>(length));
      std::memcpy(out + width - static_cast<uint32_t>(length), text, static_cast<size_t>(length));
      targetLength = width;
    } else {
      std::memcpy(out, text, static_cast<size_t>(length));
      targetLength = static_cast<uint32_t>(length);
    }
    return parsed;
  }
  // Every text has at least one character here, so a zero width is an overflow; it replaces the
  // parse status.
  if (width == 0) {
    targetLength = 0;
    return ConversionOverflow;
  }
  // Only successfully parsed values get this far, since the one-character "0" fits any nonzero
  // width, so returning the fitting status loses no parse error.
  const ConversionStatus fitted = static_cast<ConversionStatus>(fitScientificNotation(
      text, length, out, static_cast<int32_t>(width), &options.decimalCharacter, 1));
  targetLength = width;
  // A variable-length result must not keep leading blanks or tabs: two of them in a width of 8 are
  // removed and leave targetLength 6. The regions overlap, hence memmove.
  if (!options.fixedLength) {
    uint32_t p = 0;
    while (p < width && (out[p] == ' ' || out[p] == '\t')) ++p;
    std::memmove(out, out + p, width - p);
    targetLength = width - p;
  }
  return fitted;
}
