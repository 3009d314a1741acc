// Set-up of the database date conversions into character dates.
#include "common/ValueHandling/OracleDateToVarnholtDateConversionInfo.h"

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/TeradataDateToVarnholtDateConversionInfo.h"
#include "common/ValueHandling/VHDateMaskElement.h"

namespace {

// The target's text length, for padding a result to it.
std::int32_t targetLength(const DatePattern& target, const LocaleConventions* conventions) {
  DefaultGarbageCollectedMemoryAllocator allocator;
  DateMaskElement* list = target.makeDateMaskElements(&allocator);
  std::int32_t maximum = 0, minimum = 0;
  if (list && conventions) computeDateMaskLengths(list, conventions, &maximum, &minimum);
  return minimum;
}

}  // namespace

void OracleDateToVarnholtDateConversionInfo::setUp(const DatePattern& target,
                                                   const LocaleConventions* conventions,
                                                   const char* centuryWindow,
                                                   std::int32_t fractionDigits) {
  fractionDigits_ = fractionDigits;
  DatePattern intermediate;
  intermediate.addYear(false);
  intermediate.addMonth(false, false);
  intermediate.addDay(false, false);
  intermediate.addHour(false, false);
  intermediate.addMinute(false);
  intermediate.addSecond(false, fractionDigits);
  edit_.reset(new CharDateToCharDateConversionInfo());
  edit_->setUp(intermediate, target, false, targetLength(target, conventions), conventions,
               conventions, centuryWindow);
}

OracleDateToVarnholtDateConversionInfo* newOracleDateToVarnholtDateConversionInfo() {
  return new OracleDateToVarnholtDateConversionInfo();
}

bool TeradataDateToVarnholtDateConversionInfo::setUp(const DatePattern& target,
                                                     const LocaleConventions* conventions,
                                                     const char* centuryWindow) {
  DatePattern intermediate;
  intermediate.addYear(false);
  intermediate.addMonth(false, false);
  intermediate.addDay(false, false);
  edit_.reset(new CharDateToCharDateConversionInfo());
  return edit_->setUp(intermediate, target, false, targetLength(target, conventions), conventions,
                      conventions, centuryWindow);
}

TeradataDateToVarnholtDateConversionInfo* newTeradataDateToVarnholtDateConversionInfo() {
  return new TeradataDateToVarnholtDateConversionInfo();
}
