// Dates, times and timestamps held as text written by a date pattern, with the locale's names
// and the century window for two-digit years.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/ValueHandling/CharBasedValueArchitecture.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/DateValueArchitecture.h"

struct LocaleConventions;
class CharDateDecoderProducingNumericStrings;

class CharDateValueArchitecture : public DateValueArchitecture,
                                  public CharBasedValueArchitecture {
 public:
  int getValueType() const override { return kValueTypeDate; }
  // Two character dates are always converted, never copied.
  bool isSameArchitecture(const ValueArchitecture&) const override { return false; }
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;
  bool isInterpretedData() const override { return true; }
  void fillDefault(unsigned char* buffer, std::uint32_t length) const override {
    CharBasedValueArchitecture::fillDefault(buffer, length);
  }
  // The keyword of a pattern element ("SF0[3]" for a fraction element).
  virtual std::string getElementKeyword(const DatePatternElement& element) const;
  // A literal between double quotes.
  virtual std::string getLiteralText(const DatePatternElementTextLiteral& literal) const;

  // The pattern (not a copy); a missing pattern is a broken invariant.
  const DatePattern& getPattern() const;
  bool hasPattern() const { return pattern_ != nullptr; }
  void setConventions(const LocaleConventions* conventions) { conventions_ = conventions; }
  const LocaleConventions* getConventions() const { return conventions_; }
  const char* getCenturyWindow() const { return centuryWindow_; }
  // The pattern as keyword text.
  std::string describePattern() const;
  // The longest and shortest text of the pattern.
  void getTextLengths(std::int32_t& maximum, std::int32_t& minimum) const;
  // Prepares a decoder for this pattern as a source: 0 when the pattern is ambiguous.
  int prepareDateDecoding(CharDateDecoderProducingNumericStrings& decoder) const;

 protected:
  CharDateValueArchitecture() = default;
  CharDateValueArchitecture(const CharDateValueArchitecture& other);
  void replacePattern(DatePattern* pattern) { pattern_.reset(pattern); }

  std::unique_ptr<DatePattern> pattern_;
  const LocaleConventions* conventions_ = nullptr;  // not owned
  const char* centuryWindow_ = nullptr;             // not owned, six characters
};
