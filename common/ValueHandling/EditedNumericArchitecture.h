// Numbers written as text with the decimal point and thousands separator of its options, with
// or without fixed integer and fraction digit counts.
#pragma once

#include <cstdint>
#include <memory>

#include "common/ValueHandling/DisplayableDecimalArchitecture.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"

class EditedNumericArchitecture : public DisplayableDecimalArchitecture {
 public:
  // Keeps its own clone of the options and no digit counts.
  explicit EditedNumericArchitecture(const EditedNumericFormattingOptions& options);
  EditedNumericArchitecture(const EditedNumericArchitecture& other);
  Cloneable* clone() const override { return new EditedNumericArchitecture(*this); }
  bool isSameArchitecture(const ValueArchitecture& other) const override;
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;

  // Stores the digit counts, replacing previous ones.
  void setDigits(std::int32_t integerDigits, std::int32_t fractionDigits);
  // False without digit counts; else integer + fraction digits + 2.
  bool getDigitWidth(std::int32_t& width) const;
  bool hasDigits() const { return hasDigits_; }
  std::int32_t getIntegerDigits() const { return integerDigits_; }
  std::int32_t getFractionDigits() const { return fractionDigits_; }
  const EditedNumericFormattingOptions& getOptions() const { return *options_; }

 private:
  std::unique_ptr<EditedNumericFormattingOptions> options_;
  bool hasDigits_ = false;
  std::int32_t integerDigits_ = 0;
  std::int32_t fractionDigits_ = 0;
};
