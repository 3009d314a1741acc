// State of the Teradata-to-character-date converter: the edit from YYYYMMDD to the target.
#pragma once

#include <memory>

#include "common/ValueHandling/CharDateToCharDateConversionInfo.h"

class TeradataDateToVarnholtDateConversionInfo : public ValueFormatConversionInfo {
 public:
  bool setUp(const DatePattern& target, const LocaleConventions* conventions,
             const char* centuryWindow);
  const CharDateToCharDateConversionInfo* getEditInfo() const { return edit_.get(); }

 private:
  std::unique_ptr<CharDateToCharDateConversionInfo> edit_;
};

TeradataDateToVarnholtDateConversionInfo* newTeradataDateToVarnholtDateConversionInfo();
