// The decimal point and thousands separator of an edited-numeric format, and the helper that
// writes the integer digits of a double.
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/Utilities/Cloneable.h"

class EditedNumericFormattingOptions : public Cloneable {
 public:
  Cloneable* clone() const override = 0;
  virtual const std::string& getDecimalPoint() const = 0;
  virtual void setDecimalPoint(const std::string& text) = 0;
  virtual const std::string& getThousandsSeparator() const = 0;
  virtual void setThousandsSeparator(const std::string& text) = 0;
  // Same decimal point and thousands separator, byte for byte.
  virtual bool equals(const EditedNumericFormattingOptions& other) const = 0;
};

class EditedNumericFormattingOptionsImp : public EditedNumericFormattingOptions {
 public:
  EditedNumericFormattingOptionsImp(std::string decimalPoint, std::string thousandsSeparator)
      : decimalPoint_(std::move(decimalPoint)), thousandsSeparator_(std::move(thousandsSeparator)) {}
  Cloneable* clone() const override { return new EditedNumericFormattingOptionsImp(*this); }
  const std::string& getDecimalPoint() const override { return decimalPoint_; }
  void setDecimalPoint(const std::string& text) override { decimalPoint_ = text; }
  const std::string& getThousandsSeparator() const override { return thousandsSeparator_; }
  void setThousandsSeparator(const std::string& text) override { thousandsSeparator_ = text; }
  bool equals(const EditedNumericFormattingOptions& other) const override;

 private:
  std::string decimalPoint_;
  std::string thousandsSeparator_;  // may be empty
};

// New options with the locale's decimal point and thousands separator (empty when the locale
// does not group digits), owned by the caller. Reads the locale through a private LocaleInfo,
// which never changes the process's locale.
EditedNumericFormattingOptions* newEditedNumericFormattingOptions();

// Writes the integer digits of a non-negative double (at most 16 significant, then zeros) into
// the buffer, unterminated; answers their number, 0 when the value is negative, not a number or
// does not fit. A value below 1 gives the one digit "0".
int formatDoubleIntegerDigits(char* buffer, int bufferLength, double value);
