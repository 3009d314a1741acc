// Encoding brackets and encoding converters.
#include "common/ValueHandling/ValueFormatConverterCreatorEncodingAwareConversions.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/EbcdicAsciiConverter.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/UtfConversions.h"
#include "common/ValueHandling/AsciiUtf16EncodingConverter.h"
#include "common/ValueHandling/CharBasedValueArchitecture.h"
#include "common/ValueHandling/CharUTFLocaleConverterCreator.h"
#include "common/ValueHandling/EbcdicAsciiEncodingConverter.h"
#include "common/ValueHandling/ICUUtility.h"
#include "common/ValueHandling/MultibyteLengthConverter.h"
#include "common/ValueHandling/MultibyteUnicodeConverter.h"
#include "common/ValueHandling/NumericStringArchitecture.h"
#include "common/ValueHandling/NumericStringEncodingConverter.h"
#include "common/ValueHandling/ThruIntermediateFormatConverter.h"
#include "common/ValueHandling/UnicodeEncodingConverter.h"
#include "common/ValueHandling/UnicodeLocaleEncodingConverter.h"
#include "common/ValueHandling/ValueCopier.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"
#include "common/ValueHandling/ValueFormatCreatorImp.h"
#include "common/ValueHandling/ValueFormatImp.h"

namespace {

// Puts a core conversion, chosen by a subclass, between two encoding steps. setFormats has to be
// called first, and only once, because createConverter works on the clones it keeps.
// createConverter makes a canonical copy of each side that needs one, asks the subclass for the
// core converter between the resulting formats, and hangs an encoding converter before and after
// it as required. createEncodingConverter picks these by the pair of encodings and adds the
// byte-order and fixed-length steps. A null answer says that no converter is available, while
// reportInternalError is kept for states a caller must not bring about.
const char kEncodingAwareSource[] = "ValueFormatConverterCreatorEncodingAwareConversions";

// UTF-8 text into a UTF-8 locale: copied, but only when it is well-formed UTF-8, so invalid
// input is reported as such rather than passed on unchecked. Invalid input writes nothing and
// says so (target length 0), so that its place is filled as for an empty text instead of
// keeping the bytes it held before.
struct Utf8CheckingCopyImp {
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo* info) {
    if (!is_legal_utf8_text(static_cast<const uint8_t*>(source), sourceLength)) {
      targetLength = 0;
      return ConversionInvalid;
    }
    return ValueCopyImp::convert(source, sourceLength, target, targetLength, info);
  }
};

class Utf8CheckingCopier : public ValueFormatConverterWithImp<Utf8CheckingCopyImp> {};


// Null when the architecture is not character-based. createEncodingConverter stops on that, so
// createConverter passes number and date formats through textualForm first.
const CharBasedValueArchitecture* charBased(const ValueFormat& format) {
  return dynamic_cast<const CharBasedValueArchitecture*>(format.getArchitecture());
}

// A character format standing for the bytes of a non-character format.
std::unique_ptr<ValueFormat> textualForm(const ValueFormat& format) {
  // Byte length, encoding and the fixed or variable kind are carried over, so the text covers the
  // same bytes as the original format. The kind matters later: a fixed text can make
  // createEncodingConverter add a length step.
  ValueFormatCreatorImp creator;
  if (format.isFixedLength()) {
    creator.designateFixedChar(format.getByteLength(), ValueFormat::getEncoding(format));
  } else {
    creator.designateVariableChar(format.getByteLength(), ValueFormat::getEncoding(format));
  }
  // getValueFormat hands out a clone, so the text outlives the local creator, whose destructor
  // deletes the format it holds.
  std::unique_ptr<ValueFormat> text(creator.getValueFormat());
  if (!dynamic_cast<ValueFormatImp*>(text.get())) reportInternalError(kEncodingAwareSource, 856);
  return text;
}

// Size in bytes of the place between two chained converters. Only character and date formats have
// one here; a format of another type stops.
std::uint32_t intermediateLength(const ValueFormat& text) {
  int type = getValueType(text);
  if (type == kValueTypeCharacter || type == kValueTypeDate) return text.getByteLength();
  if (type >= kValueTypeNumber && type <= kValueTypeLargeObject) reportInternalError(kEncodingAwareSource, 354);
  reportInternalError(kEncodingAwareSource, 358);
}

}  // namespace

bool isCheckedUtf8Copier(const ValueFormatConverter& converter) {
  // The class itself: a subclass may convert otherwise.
  return typeid(converter) == typeid(Utf8CheckingCopier);
}

ValueFormatConverterCreatorEncodingAwareConversions::
    ~ValueFormatConverterCreatorEncodingAwareConversions() {
  delete source_;
  delete target_;
}

void ValueFormatConverterCreatorEncodingAwareConversions::setFormats(const ValueFormat& source,
                                                                     const ValueFormat& target) {
  // A second call stops here: both members are owned raw pointers, and overwriting them would lose
  // the first pair of clones.
  if (source_) reportInternalError(kEncodingAwareSource, 108);
  if (target_) reportInternalError(kEncodingAwareSource, 109);
  source_ = dynamic_cast<ValueFormatImp*>(static_cast<ValueFormat*>(source.clone()));
  if (!source_) reportInternalError(kEncodingAwareSource, 112);
  target_ = dynamic_cast<ValueFormatImp*>(static_cast<ValueFormat*>(target.clone()));
  if (!target_) reportInternalError(kEncodingAwareSource, 114);
  // A numeric string is filled up with zeros instead of blanks, so that a padded place still holds
  // digits only. The value set here is the ASCII digit; createEncodingConverter translates it when
  // the target is an EBCDIC code page.
  if (dynamic_cast<const NumericStringArchitecture*>(source_->getArchitecture()) ||
      dynamic_cast<const NumericStringArchitecture*>(target_->getArchitecture())) {
    padCharacter_ = '0';
    padCharacterSet_ = true;
  }
}

// Builds from the inside out: the core first, then the source step in front of it, then the target
// step behind it. With the local encoding as k, a UTF-16 source and a UTF-8 target give UTF-16 to
// local, core, local to UTF-8; a source that is already local drops the first step. If the core or
// a needed step cannot be made, the answer is null and the converter built so far is deleted.
ValueFormatConverter* ValueFormatConverterCreatorEncodingAwareConversions::createConverter() {
  EncodingEnum k = getCanonicalEncoding();
  // The canonical copy of a side whose encoding is neither the default nor k.
  auto canonical = [&](const ValueFormatImp& side) -> std::unique_ptr<ValueFormatImp> {
    EncodingEnum e = ValueFormat::getEncoding(side);
    if (e == kEncodingDefaultAscii || e == k) return nullptr;
    auto* copy = dynamic_cast<ValueFormatImp*>(static_cast<ValueFormat*>(side.clone()));
    if (!copy) reportInternalError(kEncodingAwareSource, 273);
    std::unique_ptr<ValueFormatImp> result(copy);
    ValueFormat::setEncoding(*copy, k);
    // Text is sized for the worst case, since a character may need more bytes in k than in e.
    // Numbers are scaled by the plain size ratio instead, which keeps a fixed-length number at its
    // exact length.
    double factor = getValueType(side) == kValueTypeNumber
                        ? CharacterEncodingHelper::getSizeRatio(e, k)
                        : CharacterEncodingHelper::getMaximumExpansionFactor(e, k);
    // The cap keeps the cast to 32 bits in range: 3,000,000,000 bytes with a factor of 2 would be
    // 6,000,000,000 and become 4294967295. Fractions are cut, so 5 bytes with a factor of 0.5 give
    // 2.
    double length = std::floor(std::min(4294967295.0, side.getByteLength() * factor));
    // Only a fixed-length number stays fixed. For the rest the computed length is an upper bound,
    // and a fixed format would claim that the whole of it is filled.
    if (getValueType(side) == kValueTypeNumber && side.isFixedLength()) {
      copy->setFixedLength(static_cast<std::uint32_t>(length), 0);
    } else {
      copy->setVariableLength(static_cast<std::uint32_t>(length));
    }
    return result;
  };
  std::unique_ptr<ValueFormatImp> sourceCanonical = canonical(*source_);
  std::unique_ptr<ValueFormatImp> targetCanonical = canonical(*target_);
  const ValueFormat& coreSource = sourceCanonical ? *sourceCanonical : *source_;
  const ValueFormat& coreTarget = targetCanonical ? *targetCanonical : *target_;
  // The canonical copies live only until this method returns, so a core converter must not keep
  // references to the formats it is given here.
  ValueFormatConverter* converter = createCoreConverter(coreSource, coreTarget);
  if (!converter) return nullptr;
  if (sourceCanonical) {
    // The encoding step changes characters, not values, so a number or a date is presented to it
    // as plain text over the same bytes.
    auto from = getValueType(*source_) == kValueTypeCharacter ? nullptr : textualForm(*source_);
    auto to = textualForm(*sourceCanonical);
    ValueFormatConverter* pre =
        createEncodingConverter(from ? *from : *source_, *to);
    if (!pre) {
      delete converter;
      return nullptr;
    }
    // From here on converter stands for source step and core together; the target step below wraps
    // this chain, or deletes it on failure.
    converter = newThruIntermediateFormatConverter(
        pre, intermediateLength(*to), static_cast<std::int32_t>(intermediateLength(*to)), converter,
        nullptr);
  }
  if (targetCanonical) {
    // The mirror image of the source side: the core writes the canonical target into the
    // intermediate place, and the last step brings that text into the target's own encoding.
    auto from = textualForm(*targetCanonical);
    auto to = getValueType(*target_) == kValueTypeCharacter ? nullptr : textualForm(*target_);
    ValueFormatConverter* post = createEncodingConverter(*from, to ? *to : *target_);
    if (!post) {
      delete converter;
      return nullptr;
    }
    converter = newThruIntermediateFormatConverter(
        converter, intermediateLength(*from), static_cast<std::int32_t>(intermediateLength(*from)),
        post, nullptr);
  }
  return converter;
}

// Hands the converter back untouched when neither side is UTF-16 or UTF-32. Otherwise converter
// may be null: createEncodingConverter passes null when two sides differ in byte order alone,
// which leaves the adapter as the only step.
ValueFormatConverter* ValueFormatConverterCreatorEncodingAwareConversions::wrapByteOrder(
    ValueFormatConverter* converter, const CharBasedEncodingInfo& source,
    const CharBasedEncodingInfo& target) {
  EncodingEnum e = source.getEncoding(), f = target.getEncoding();
  if (e != kEncodingUtf16 && e != kEncodingUtf32 && f != kEncodingUtf16 && f != kEncodingUtf32) {
    return converter;
  }
  auto* adapter = new MultibyteUnicodeConverter();
  adapter->getInfo().setUp(source, target, converter);
  return adapter;
}

// The adapter gets padCharacter_, a blank unless setFormats met a numeric string. A
// variable-length target needs no filling up and keeps its converter as it is.
ValueFormatConverter* ValueFormatConverterCreatorEncodingAwareConversions::wrapFixedLength(
    ValueFormatConverter* converter, const CharBasedEncodingInfo& source,
    const CharBasedEncodingInfo& target, bool targetFixed) {
  if (!targetFixed) return converter;
  auto* adapter = new MultibyteLengthConverter(converter);
  adapter->getInfo().setUp(source, target, false, padCharacter_);
  return adapter;
}

// The order of the tests matters: numeric strings, EBCDIC, ASCII and local encodings are each
// taken out in turn, so that the last part deals only with pairs of UTF-8, UTF-16 and UTF-32. Null
// is a regular answer, for instance without Unicode services, and callers have to check for it.
ValueFormatConverter* ValueFormatConverterCreatorEncodingAwareConversions::createEncodingConverter(
    const ValueFormat& source, const ValueFormat& target) {
  const CharBasedValueArchitecture* sa = charBased(source);
  const CharBasedValueArchitecture* ta = charBased(target);
  if (!sa || !ta) reportInternalError(kEncodingAwareSource, 383);
  const CharBasedEncodingInfo& si = *sa->getEncodingInfo();
  const CharBasedEncodingInfo& ti = *ta->getEncodingInfo();
  EncodingEnum e = si.getEncoding(), f = ti.getEncoding();
  bool fixed = target.isFixedLength();

  // Serves the pairs without a direct converter here, such as ASCII with UTF-8, EBCDIC with
  // anything but ASCII, or local with UTF-16. It receives the lengths and the fixed flag itself,
  // so its result is returned without further wrapping.
  auto throughIntermediate = [&]() -> ValueFormatConverter* {
    CharUTFLocaleConverterCreator creator;
    creator.setArchitectures(sa, source.isFixedLength(), source.getByteLength(), ta, fixed,
                             target.getByteLength());
    creator.setEnvironment(environment_);
    return creator.createConverter();
  };

  bool numericString = dynamic_cast<const NumericStringArchitecture*>(sa) ||
                       dynamic_cast<const NumericStringArchitecture*>(ta);
  // EBCDIC digits are not ASCII digits in another code unit: such numeric strings are
  // translated through the code page below, and padded with the code page's "0".
  if (numericString && !isEbcdicCodePage(e) && !isEbcdicCodePage(f)) {
    auto* converter = new NumericStringEncodingConverter();
    converter->getInfo().setUp(&si, &ti);
    return wrapFixedLength(converter, si, ti, fixed);
  }
  if (isEbcdicCodePage(e) || isEbcdicCodePage(f)) {
    if (e == kEncodingAscii || f == kEncodingAscii) {
      auto* converter = new EbcdicAsciiEncodingConverter();
      converter->getInfo().setUp(e, f);
      if (!numericString || !fixed) return converter;
      unsigned char pad = padCharacter_;
      // The length step works on the target side, so its pad has to be in the target's code: the
      // ASCII "0", 0x30, becomes 0xF0 in EBCDIC.
      if (isEbcdicCodePage(f)) pad = ebcdicAsciiTable(f, false)[pad];
      auto* adapter = new MultibyteLengthConverter(converter);
      adapter->getInfo().setUp(si, ti, false, pad);
      return adapter;
    }
    return throughIntermediate();
  }
  if (e == kEncodingAscii || f == kEncodingAscii) {
    if (e == kEncodingUtf16 || f == kEncodingUtf16) {
      if (!environment_) reportInternalError(kEncodingAwareSource, 585);
      // A missing environment is an error of the caller, but an environment without Unicode
      // services is a normal state and only means that this pair cannot be converted.
      if (!environment_->getICUUtility()) return nullptr;
      // Owned here until its set-up returns: the set-up loads the Unicode-services driver, which
      // may fail by raising.
      std::unique_ptr<AsciiUtf16EncodingConverter> converter(new AsciiUtf16EncodingConverter());
      converter->getInfo().setUp(e, f, environment_);
      // The byte-order step goes inside and the length step outside, so that filling up is done on
      // the outcome of the complete conversion.
      return wrapFixedLength(wrapByteOrder(converter.release(), si, ti), si, ti, fixed);
    }
    return throughIntermediate();
  }
  if (e == kEncodingLocal || f == kEncodingLocal) {
    if (e != kEncodingUtf8 && f != kEncodingUtf8) return throughIntermediate();
    auto* converter = new UnicodeLocaleEncodingConverter();
    // Answer 0 means the converter is ready. Answer 6 means no conversion is needed and a copy
    // will do, the case of a UTF-8 locale. Any other answer leaves the pair without a converter.
    int answer = converter->getInfo().setUp(e, f);
    if (answer == 0) return wrapFixedLength(wrapByteOrder(converter, si, ti), si, ti, fixed);
    delete converter;
    if (answer == 6) {
      // Returned without a wrapper, so that isCheckedUtf8Copier can recognise it by its exact
      // class.
      if (e == kEncodingUtf8) return new Utf8CheckingCopier();
      return new ValueCopier();
    }
    return nullptr;
  }
  // Stays null for UTF-16 to UTF-16 and UTF-32 to UTF-32, where only the byte order differs and
  // wrapByteOrder supplies the whole conversion.
  ValueFormatConverter* core = nullptr;
  using U8 = UTF8CharBasedEncodingInfo;
  using U16 = UTF16CharBasedEncodingInfo;
  using U32 = UTF32CharBasedEncodingInfo;
  if (e == kEncodingUtf8) {
    if (f == kEncodingUtf16) {
      core = new UnicodeEncodingConverter<U8, U16>();
    } else if (f == kEncodingUtf32) {
      core = new UnicodeEncodingConverter<U8, U32>();
    } else {
      reportInternalError(kEncodingAwareSource, 658);
    }
  } else if (e == kEncodingUtf16) {
    if (f == kEncodingUtf8) {
      core = new UnicodeEncodingConverter<U16, U8>();
    } else if (f == kEncodingUtf32) {
      core = new UnicodeEncodingConverter<U16, U32>();
    } else if (f == kEncodingUtf16) {
      // With the same byte order on both sides there would be nothing to convert; callers must not
      // ask for a converter then.
      if (si.isLittleEndian() == ti.isLittleEndian()) reportInternalError(kEncodingAwareSource, 674);
    } else {
      reportInternalError(kEncodingAwareSource, 684);
    }
  } else if (e == kEncodingUtf32) {
    if (f == kEncodingUtf8) {
      core = new UnicodeEncodingConverter<U32, U8>();
    } else if (f == kEncodingUtf16) {
      core = new UnicodeEncodingConverter<U32, U16>();
    } else if (f == kEncodingUtf32) {
      if (si.isLittleEndian() == ti.isLittleEndian()) reportInternalError(kEncodingAwareSource, 706);
    } else {
      reportInternalError(kEncodingAwareSource, 710);
    }
  } else {
    reportInternalError(kEncodingAwareSource, 716);
  }
  return wrapFixedLength(wrapByteOrder(core, si, ti), si, ti, fixed);
}
