// Edited numerics: options, digit counts and designation.
#include "common/ValueHandling/EditedNumericArchitecture.h"

#include <string>
#include <typeinfo>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DigitString.h"
#include "common/ValueHandling/EditedNumericText.h"

#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

// Holds a private clone of the formatting options plus optional digit counts, and passes them on
// to designators, decoders and encoders. The counts have meaning only once setFixedLayout has set
// hasDigits_, which the other methods test to choose between a fixed and a free layout. Reading
// needs the decimal point and the thousands separator, while writing gets the layout and the
// decimal point.
EditedNumericArchitecture::EditedNumericArchitecture(const EditedNumericFormattingOptions& options)
    : options_(static_cast<EditedNumericFormattingOptions*>(options.clone())) {}

// The options are cloned so that no two architectures share them. The virtual bases are named here
// because the most derived class initialises them, and leaving them out would default-construct
// them instead of copying.
EditedNumericArchitecture::EditedNumericArchitecture(const EditedNumericArchitecture& other)
    : ValueArchitecture(other),
      CharBasedValueArchitecture(other),
      DisplayableDecimalArchitecture(other),
      options_(static_cast<EditedNumericFormattingOptions*>(other.options_->clone())),
      hasDigits_(other.hasDigits_),
      integerDigits_(other.integerDigits_),
      fractionDigits_(other.fractionDigits_) {}

bool EditedNumericArchitecture::isSameArchitecture(const ValueArchitecture& other) const {
  if (!CharBasedValueArchitecture::isSameArchitecture(other)) return false;
  // The cast to a reference throws std::bad_cast if the other object is not an edited numeric, so
  // the base comparison comes first.
  const auto& that = dynamic_cast<const EditedNumericArchitecture&>(other);
  return options_->equals(*that.options_) && hasDigits_ == that.hasDigits_ &&
         integerDigits_ == that.integerDigits_ && fractionDigits_ == that.fractionDigits_;
}

void EditedNumericArchitecture::designateInto(ValueFormatDesignator& designator,
                                              const ValueFormat& format) const {
  // Variable length is tested first, so digit counts are not designated for such a format.
  if (!format.isFixedLength()) {
    designator.designateVariableEditedNumeric(*options_, format.getByteLength(),
                                              encodingWithByteOrder());
  } else if (hasDigits_) {
    designator.designateEditedNumericWithDigits(*options_, format.getByteLength(), integerDigits_,
                                                fractionDigits_, 2, encodingWithByteOrder());
  } else {
    designator.designateFixedEditedNumeric(*options_, format.getByteLength(), 2,
                                           encodingWithByteOrder());
  }
}

void EditedNumericArchitecture::setFixedLayout(std::int32_t integerDigits,
                                               std::int32_t fractionDigits) {
  hasDigits_ = true;
  integerDigits_ = integerDigits;
  fractionDigits_ = fractionDigits;
}

// Without a fixed layout both arguments keep the caller's values.
bool EditedNumericArchitecture::getFixedLayout(std::int32_t& integerDigits,
                                               std::int32_t& fractionDigits) const {
  if (!hasDigits_) return false;
  integerDigits = integerDigits_;
  fractionDigits = fractionDigits_;
  return true;
}

bool EditedNumericArchitecture::getFixedLayoutLength(std::int32_t& width) const {
  if (!hasDigits_) return false;
  // Five integer and two fraction digits give a width of 9.
  width = integerDigits_ + fractionDigits_ + 2;
  return true;
}

void EditedNumericArchitecture::fillDecodingOptions(EditedNumericDecodingOptions& options) const {
  const std::string& point = options_->getDecimalPoint();
  const std::string& separator = options_->getThousandsSeparator();
  options.setCharacters(point.data(), static_cast<std::int32_t>(point.size()), separator.data(),
                        static_cast<std::int32_t>(separator.size()));
}

void EditedNumericArchitecture::fillEncodingOptions(bool fixedLength, std::uint32_t length,
                                                    EditedNumericEncodingOptions& options) const {
  if (hasDigits_) {
    // A fixed layout is only ever made for a fixed-length format.
    if (!fixedLength) {
      reportInternalError("ValueHandling/implementation/EditedNumericArchitecture", 1154);
    }
    options.setFixedLayout(length, integerDigits_, fractionDigits_);
  } else {
    // The flag is 1 for a fixed-length target and 0 for a variable one.
    options.setFreeLayout(fixedLength ? 1 : 0, length);
  }
  const std::string& point = options_->getDecimalPoint();
  options.setDecimalCharacterFrom(point.data(), static_cast<std::int32_t>(point.size()));
}

void EditedNumericArchitecture::configureDigitDecoder(DigitsOutputNumberDecoder& decoder, bool,
                                                      std::uint32_t) const {
  // The decoder must already carry options: the pointer is dereferenced unchecked, and options of
  // another type make the cast throw std::bad_cast. The target's length and flag play no part in
  // reading.
  fillDecodingOptions(dynamic_cast<DigitsOutputENDecodingOptions&>(*decoder.getOptions()));
}

void EditedNumericArchitecture::configureDigitEncoder(DigitsInputNumberEncoder& encoder,
                                                      bool fixedLength,
                                                      std::uint32_t length) const {
  // The same demands hold for the encoder's options, but here the flag and length matter because
  // they shape the layout.
  fillEncodingOptions(fixedLength, length,
                      dynamic_cast<DigitsInputENEncodingOptions&>(*encoder.getOptions()));
}
