// Numbers written as text with the decimal point and thousands separator of its options, with
// or without fixed integer and fraction digit counts.
#pragma once

#include <cstdint>
#include <memory>

#include "common/ValueHandling/DisplayableDecimalArchitecture.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"

class EditedNumericDecodingOptions;
class EditedNumericEncodingOptions;

class EditedNumericArchitecture : public DisplayableDecimalArchitecture {
 public:
  // Keeps its own clone of the options and no digit counts.
  explicit EditedNumericArchitecture(const EditedNumericFormattingOptions& options);
  EditedNumericArchitecture(const EditedNumericArchitecture& other);
  Cloneable* clone() const override { return new EditedNumericArchitecture(*this); }
  bool isSameArchitecture(const ValueArchitecture& other) const override;
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;

  // Replaces any fixed layout by one of I integer and F fraction digits.
  void setFixedLayout(std::int32_t integerDigits, std::int32_t fractionDigits);
  // Gives I and F and answers true; false without a fixed layout.
  bool getFixedLayout(std::int32_t& integerDigits, std::int32_t& fractionDigits) const;
  // False without a fixed layout; else gives I + F + 2 (sign and decimal character).
  bool getFixedLayoutLength(std::int32_t& width) const;
  const EditedNumericFormattingOptions& getOptions() const { return *options_; }

  // The decimal point and grouping separator into options of a converter reading this form.
  void fillDecodingOptions(EditedNumericDecodingOptions& options) const;
  // The layout (fixed, or free justified by the target's flag) and decimal point into options
  // of a converter writing this form into a target of that flag and length.
  void fillEncodingOptions(bool fixedLength, std::uint32_t length,
                           EditedNumericEncodingOptions& options) const;
  bool supportsDigitDecoding() const override { return true; }
  // The decoder's options must be edited-numeric ones; they get this form's characters.
  void configureDigitDecoder(DigitsOutputNumberDecoder& decoder, bool fixedLength,
                             std::uint32_t length) const override;
  bool supportsDigitEncoding() const override { return true; }
  // The encoder's options must be edited-numeric ones; they get this form's layout.
  void configureDigitEncoder(DigitsInputNumberEncoder& encoder, bool fixedLength,
                             std::uint32_t length) const override;

 private:
  std::unique_ptr<EditedNumericFormattingOptions> options_;
  bool hasDigits_ = false;
  std::int32_t integerDigits_ = 0;
  std::int32_t fractionDigits_ = 0;
};
