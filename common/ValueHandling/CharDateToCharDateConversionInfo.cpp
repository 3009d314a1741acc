// Character-date to character-date edits.
#include "common/ValueHandling/CharDateToCharDateConversionInfo.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ProcessLocale.h"
#include "common/ValueHandling/DatePattern.h"

// Prepares a date edit in setUp and runs it on values in editDateTimeValueForConversion. The setup
// has to succeed first, as it builds both mask lists and the edit. These come from the info's own
// allocator, so the info must outlive the conversions that use it. A run only reads the edit.
bool CharDateToCharDateConversionInfo::setUp(const DatePattern& source, const DatePattern& target,
                                             bool pad, std::int32_t minimumLength,
                                             const LocaleConventions* sourceConventions,
                                             const LocaleConventions* targetConventions,
                                             const char* centuryWindow) {
  std::int32_t sourceParts = source.getParts();
  std::int32_t targetParts = target.getParts();
  // The parts are bit sets, and the target's must lie within the source's: source 011 and target
  // 101 share only 001, which differs from 101, so the setup is refused.
  if ((targetParts & sourceParts) != targetParts) return false;
  // One set of conventions serves both sides: the source's if given, else the target's, else the
  // process's.
  const LocaleConventions* conventions = sourceConventions    ? sourceConventions
                                         : targetConventions ? targetConventions
                                                             : getProcessNumericConventions();
  setUpDateTimeEdit(&allocator_, &edit_, source.makeDateMaskElements(&allocator_),
                    target.makeDateMaskElements(&allocator_), false, pad, minimumLength,
                    conventions, centuryWindow, nullptr, true);
  return true;
}

CharDateToCharDateConversionInfo* newCharDateToCharDateConversionInfo() {
  return new CharDateToCharDateConversionInfo();
}

ConversionStatus editDateTimeValueForConversion(const char* source, std::int32_t sourceLength,
                                                char* target, std::int32_t* targetLength,
                                                const CharDateToCharDateConversionInfo* info) {
  if (!info) reportInternalError("VHEditDateTimeValue", 165);
  int status, matchStatus;
  vh_edit_date_time_value(source, sourceLength, target, targetLength, &info->getEdit(), &status,
                          &matchStatus);
  // Only status 2 makes the value invalid; matchStatus is required by the call but not used.
  return status == 2 ? ConversionInvalid : ConversionOk;
}
