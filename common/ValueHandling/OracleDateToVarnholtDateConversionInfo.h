// State of the Oracle-to-character-date converter: the edit from CCYYMMDDHHMISS[.f] to the
// target pattern and the Oracle format's fraction digits.
#pragma once

#include <memory>

#include "common/ValueHandling/CharDateToCharDateConversionInfo.h"

class OracleDateToVarnholtDateConversionInfo : public ValueFormatConversionInfo {
 public:
  void setUp(const DatePattern& target, const LocaleConventions* conventions,
             const char* centuryWindow, std::int32_t fractionDigits);
  std::int32_t getFractionDigits() const { return fractionDigits_; }
  const CharDateToCharDateConversionInfo* getEditInfo() const { return edit_.get(); }

 private:
  std::unique_ptr<CharDateToCharDateConversionInfo> edit_;
  std::int32_t fractionDigits_ = 0;
};

OracleDateToVarnholtDateConversionInfo* newOracleDateToVarnholtDateConversionInfo();
