// The elements of a DatePattern: a token, seconds with a fraction, or literal text.
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/Utilities/Cloneable.h"

class DatePatternElement : public Cloneable {
 public:
  Cloneable* clone() const override = 0;
};

// A date or time token (0-25) and its part bit.
class DatePatternElementMask : public DatePatternElement {
 public:
  explicit DatePatternElementMask(std::int32_t token);
  Cloneable* clone() const override { return new DatePatternElementMask(*this); }
  std::int32_t getToken() const { return token_; }
  std::int32_t getPart() const { return part_; }

 protected:
  DatePatternElementMask(std::int32_t token, std::int32_t part) : token_(token), part_(part) {}

 private:
  std::int32_t token_;
  std::int32_t part_;
};

// Seconds with fraction digits: token 22 without a leading zero, else 21.
class DatePatternElementFractionalNumberMask : public DatePatternElementMask {
 public:
  // The part must be 128.
  DatePatternElementFractionalNumberMask(std::int32_t part, std::int32_t fractionDigits,
                                         bool noLeadingZero);
  Cloneable* clone() const override { return new DatePatternElementFractionalNumberMask(*this); }
  std::int32_t getFractionDigits() const { return fractionDigits_; }
  bool hasNoLeadingZero() const { return noLeadingZero_; }

 private:
  std::int32_t fractionDigits_;
  bool noLeadingZero_;
};

// Literal text written as it is.
class DatePatternElementTextLiteral : public DatePatternElement {
 public:
  explicit DatePatternElementTextLiteral(std::string text) : text_(std::move(text)) {}
  Cloneable* clone() const override { return new DatePatternElementTextLiteral(*this); }
  const std::string& getText() const { return text_; }

 private:
  std::string text_;
};
