// Set-up of the database date conversions into character dates.
#include "common/ValueHandling/OracleDateToVarnholtDateConversionInfo.h"

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/OracleDateToVarnholtDateConverter.h"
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
  prepareGather();
}

void OracleDateToVarnholtDateConversionInfo::prepareGather() {
  gatherLength_ = 0;
  constexpr int kSamples = 32;
  char texts[kSamples][32];
  char edited[kSamples][kGatherCapacity];
  std::int32_t textLength = 0;
  std::int32_t editedLength = -1;
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  for (int k = 0; k < kSamples; ++k) {
    // Valid values of years 1000-9999, every part drawn apart.
    unsigned char value[11] = {
        static_cast<unsigned char>(110 + next(90)), static_cast<unsigned char>(100 + next(100)),
        static_cast<unsigned char>(1 + next(12)),   static_cast<unsigned char>(1 + next(28)),
        static_cast<unsigned char>(1 + next(24)),   static_cast<unsigned char>(1 + next(60)),
        static_cast<unsigned char>(1 + next(60)),   0, 0, 0, 0};
    const std::uint32_t nanoseconds = next(1000000000u);
    value[7] = static_cast<unsigned char>(nanoseconds >> 24);
    value[8] = static_cast<unsigned char>(nanoseconds >> 16);
    value[9] = static_cast<unsigned char>(nanoseconds >> 8);
    value[10] = static_cast<unsigned char>(nanoseconds);
    textLength = OracleDateToVarnholtDateConversionImp::makeText(value, 11, fractionDigits_,
                                                                 texts[k]);
    std::int32_t length = kGatherCapacity;
    if (editDateTimeValueForConversion(texts[k], textLength, edited[k], &length, edit_.get()) !=
            ConversionOk ||
        length <= 0 || length > kGatherCapacity || (editedLength >= 0 && length != editedLength)) {
      return;
    }
    editedLength = length;
  }
  for (std::int32_t j = 0; j < editedLength; ++j) {
    bool fixed = true;
    for (int k = 1; k < kSamples && fixed; ++k) fixed = edited[k][j] == edited[0][j];
    if (fixed) {
      gatherPlaces_[j] = -1;
      gatherCharacters_[j] = edited[0][j];
      continue;
    }
    int found = -1;
    for (std::int32_t i = 0; i < textLength; ++i) {
      bool same = true;
      for (int k = 0; k < kSamples && same; ++k) same = edited[k][j] == texts[k][i];
      if (!same) continue;
      if (found >= 0) return;  // two places the samples cannot tell apart
      found = i;
    }
    if (found < 0) return;  // a character made from the value, not copied
    gatherPlaces_[j] = static_cast<std::int8_t>(found);
  }
  gatherLength_ = editedLength;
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
