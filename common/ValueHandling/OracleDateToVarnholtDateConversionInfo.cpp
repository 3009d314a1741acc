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
  // The mask elements are made with this local allocator and are needed just for the measuring, so
  // the list must not leave the function. Without a list or conventions the length stays 0.
  DefaultGarbageCollectedMemoryAllocator allocator;
  DateMaskElement* list = target.makeDateMaskElements(&allocator);
  std::int32_t maximum = 0, minimum = 0;
  if (list && conventions) computeDateMaskLengths(list, conventions, &maximum, &minimum);
  return minimum;
}

}  // namespace

// Prepares the conversion in two steps: the value's bytes become a text of digits, which the edit
// turns into the target pattern. The intermediate pattern has to list its parts in the order in
// which makeText writes them, without literals between them.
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
  // Comes last because it runs the finished edit and makes its texts with fractionDigits_.
  prepareGather();
}

// Finds out by trial whether the edit merely copies characters. It edits 48 samples, looks for the
// text place behind each target character, checks the finding on 48 other samples and then
// translates it into reads from the value's bytes. Each early return leaves gatherLength_ at 0,
// which sends convert through the general edit.
void OracleDateToVarnholtDateConversionInfo::prepareGather() {
  gatherLength_ = 0;
  // Two sets of valid values of the years 1000-9999: every digit of the text takes several
  // values in each (months 1-12, days 1-28, every hour, minute and second tens), so that no
  // character made from the value looks fixed. The copy is found on the first set and must
  // give the edit's text on the second.
  constexpr int kSamples = 48;
  // A constant seed makes the samples, and so the outcome, the same on each run; the unsigned
  // arithmetic may wrap.
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short cycles, so they are dropped.
    return (seed >> 8) % range;
  };
  const auto sample = [&](int k, int set, char* text, char* edited, std::int32_t& textLength,
                          std::int32_t& editedLength) {
    const int year = 1000 + static_cast<int>(next(9000));
    // The second set counts the other way: k = 13 gives month 2 in the first set and 11 in the
    // second. Days stop at 28 to be valid in every month.
    const int month = set == 0 ? 1 + k % 12 : 12 - k % 12;
    const int day = set == 0 ? 1 + (k * 11) % 28 : 28 - (k * 5) % 28;
    const int hour = set == 0 ? (k * 5) % 24 : 23 - (k * 7) % 24;
    const int minute = set == 0 ? (k * 7) % 60 : 59 - (k * 11) % 60;
    const int second = set == 0 ? (k * 13) % 60 : 59 - (k * 17) % 60;
    std::uint32_t nanoseconds = 0;
    for (int d = 0; d < 9; ++d) nanoseconds = nanoseconds * 10 + next(10);
    // Laid out as makeText and the converter read it: year 2024 as 120, 124, time parts plus 1,
    // nanoseconds with the highest byte first.
    const unsigned char value[11] = {static_cast<unsigned char>(100 + year / 100),
                                     static_cast<unsigned char>(100 + year % 100),
                                     static_cast<unsigned char>(month),
                                     static_cast<unsigned char>(day),
                                     static_cast<unsigned char>(hour + 1),
                                     static_cast<unsigned char>(minute + 1),
                                     static_cast<unsigned char>(second + 1),
                                     static_cast<unsigned char>(nanoseconds >> 24),
                                     static_cast<unsigned char>(nanoseconds >> 16),
                                     static_cast<unsigned char>(nanoseconds >> 8),
                                     static_cast<unsigned char>(nanoseconds)};
    textLength =
        OracleDateToVarnholtDateConversionImp::makeText(value, 11, fractionDigits_, text);
    // Goes in as the room and comes back as the length of the edited text.
    editedLength = kGatherCapacity;
    return editDateTimeValueForConversion(text, textLength, edited, &editedLength,
                                          edit_.get()) == ConversionOk &&
           editedLength > 0 && editedLength <= kGatherCapacity;
  };
  char texts[kSamples][32];
  char edited[kSamples][kGatherCapacity];
  std::int32_t textLength = 0;
  std::int32_t editedLength = -1;
  for (int k = 0; k < kSamples; ++k) {
    std::int32_t length = 0;
    // The samples must agree on one length. A pattern whose text varies in length with the value,
    // such as one with unpadded month names, cannot be a copy by place; -1 means no length is
    // known yet.
    if (!sample(k, 0, texts[k], edited[k], textLength, length) ||
        (editedLength >= 0 && length != editedLength)) {
      return;
    }
    editedLength = length;
  }
  for (std::int32_t j = 0; j < editedLength; ++j) {
    // A character that is the same in all samples counts as the pattern's own. For a target
    // dd.mm.yyyy the places become 6, 7, -1, 4, 5, -1, 0, 1, 2, 3, as the text begins CCYYMMDD.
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
      // A place qualifies when it agrees with the target character in each of the 48 samples.
      for (int k = 0; k < kSamples && same; ++k) same = edited[k][j] == texts[k][i];
      if (!same) continue;
      if (found >= 0) return;  // two places the samples cannot tell apart
      found = i;
    }
    if (found < 0) return;  // a character made from the value, not copied
    gatherPlaces_[j] = static_cast<std::int8_t>(found);
  }
  for (int k = 0; k < kSamples; ++k) {
    char text[32];
    char expected[kGatherCapacity];
    std::int32_t length = 0;
    // The second set guards against a match by chance in the first: the copy must reproduce the
    // edit's text character by character, at the same length.
    if (!sample(k, 1, text, expected, textLength, length) || length != editedLength) return;
    for (std::int32_t j = 0; j < editedLength; ++j) {
      const char copied = gatherPlaces_[j] >= 0 ? text[gatherPlaces_[j]] : gatherCharacters_[j];
      if (copied != expected[j]) return;
    }
  }
  // Text places 0-13 are two digits of each of the seven bytes (century and year less 100,
  // hours, minutes and seconds less 1); 14 is the point; 15 on the fraction's digits.
  gatherDigitCount_ = 0;
  gathersFraction_ = false;
  for (std::int32_t j = 0; j < editedLength; ++j) {
    const std::int8_t place = gatherPlaces_[j];
    if (place < 0 || place == 14) continue;
    // Place 9 becomes byte 4, half 1, bias 1, the second digit of the hour; place 3 becomes byte
    // 1, half 1, bias 100; place 16 becomes the fraction's digit 1.
    GatherDigit& digit = gatherDigits_[gatherDigitCount_++];
    digit.target = static_cast<std::uint8_t>(j);
    if (place > 14) {
      digit.byte = kFractionDigit;
      digit.half = static_cast<std::uint8_t>(place - 15);
      digit.bias = 0;
      gathersFraction_ = true;
      continue;
    }
    digit.byte = static_cast<std::uint8_t>(place / 2);
    digit.half = static_cast<std::uint8_t>(place % 2);
    digit.bias = static_cast<std::uint8_t>(place < 4 ? 100 : place < 8 ? 0 : 1);
  }
  // When this stays false, digits cover the whole target and the converter can leave out copying
  // the fixed characters.
  gathersFixedCharacters_ = false;
  for (std::int32_t j = 0; j < editedLength; ++j) {
    if (gatherPlaces_[j] == 14) gatherCharacters_[j] = '.';
    if (gatherPlaces_[j] < 0 || gatherPlaces_[j] == 14) gathersFixedCharacters_ = true;
  }
  gatherPairCount_ = 0;
  gathersInPairs_ = !gathersFraction_;
  // Takes the digits by twos and stops at the first two that are not neighbours from one byte. For
  // dd.mm.yyyy the pairs start at targets 0, 3, 6 and 8, from bytes 3, 2, 0 and 1. A digit left
  // over at the end has no second and rules pairs out.
  for (std::int32_t k = 0; gathersInPairs_ && k < gatherDigitCount_; k += 2) {
    const GatherDigit& first = gatherDigits_[k];
    const GatherDigit* second = k + 1 < gatherDigitCount_ ? &gatherDigits_[k + 1] : nullptr;
    gathersInPairs_ = first.half == 0 && second != nullptr && second->half == 1 &&
                      second->byte == first.byte && second->target == first.target + 1;
    gatherPairs_[gatherPairCount_++] = first;
  }
  // Drops the pairs stored before the mismatch, including the failing one.
  if (!gathersInPairs_) gatherPairCount_ = 0;
  // Set last, since a length above 0 is what tells the converter that the tables are complete.
  gatherLength_ = editedLength;
}

OracleDateToVarnholtDateConversionInfo* newOracleDateToVarnholtDateConversionInfo() {
  return new OracleDateToVarnholtDateConversionInfo();
}

// The same edit for a value with no time part: the intermediate text is just CCYYMMDD, and no
// direct copy is looked for. The answer is that of the edit's own set-up.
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
