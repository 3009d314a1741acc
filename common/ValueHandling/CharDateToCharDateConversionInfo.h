// The prepared edit that converts a character date from one pattern to another, in its own
// allocator.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/ValueHandling/DateTimeEdit.h"
#include "common/ValueHandling/ValueFormatConverter.h"

class DateTimePattern;
class DatePattern;

class CharDateToCharDateConversionInfo : public ValueFormatConversionInfo {
 public:
  // False (nothing prepared) when the target needs a part the source lacks.
  bool setUp(const DatePattern& source, const DatePattern& target, bool pad,
             std::int32_t minimumLength, const LocaleConventions* sourceConventions,
             const LocaleConventions* targetConventions, const char* centuryWindow);
  const DateTimeEdit& getEdit() const { return edit_; }

 private:
  DefaultGarbageCollectedMemoryAllocator allocator_;
  DateTimeEdit edit_{};
};

CharDateToCharDateConversionInfo* newCharDateToCharDateConversionInfo();

// Runs the info's edit: 65282 for an invalid value (the default date is written), else 0.
ConversionStatus editDateTimeValueForConversion(const char* source, std::int32_t sourceLength,
                                                char* target, std::int32_t* targetLength,
                                                const CharDateToCharDateConversionInfo* info);
