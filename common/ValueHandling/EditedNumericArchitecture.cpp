// Edited numerics: options, digit counts and designation.
#include "common/ValueHandling/EditedNumericArchitecture.h"

#include <typeinfo>

#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

EditedNumericArchitecture::EditedNumericArchitecture(const EditedNumericFormattingOptions& options)
    : options_(static_cast<EditedNumericFormattingOptions*>(options.clone())) {}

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
  const auto& that = dynamic_cast<const EditedNumericArchitecture&>(other);
  return options_->equals(*that.options_) && hasDigits_ == that.hasDigits_ &&
         integerDigits_ == that.integerDigits_ && fractionDigits_ == that.fractionDigits_;
}

void EditedNumericArchitecture::designateInto(ValueFormatDesignator& designator,
                                              const ValueFormat& format) const {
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

void EditedNumericArchitecture::setDigits(std::int32_t integerDigits,
                                          std::int32_t fractionDigits) {
  hasDigits_ = true;
  integerDigits_ = integerDigits;
  fractionDigits_ = fractionDigits;
}

bool EditedNumericArchitecture::getDigitWidth(std::int32_t& width) const {
  if (!hasDigits_) return false;
  width = integerDigits_ + fractionDigits_ + 2;
  return true;
}
