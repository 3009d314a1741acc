// Compiling date masks and matching text against them.
#include "common/ValueHandling/CompiledDateMask.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "common/Generic/Utilities/GarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/ValueHandling/DateMaskTokens.h"
#include "common/ValueHandling/VHDateMaskElement.h"

namespace {

// Turns a linked list of date mask elements into a flat array of match entries, then walks text
// through that array. Compiling comes first and settles what depends on the locale or on
// neighbouring entries: names, digit ranges, failure statuses and how many digits a short number
// may take. Matching only reads the compiled mask, moves one cursor forward and records an offset
// and length per entry. A part is later found through partIndex, which gives both its entry and
// its pair in the positions array. Names and literals are pointed to, not copied, so their storage
// must outlive the mask.
const char kDateMaskSource[] = "VHDateFieldElement";

// Part values not listed here, such as the 0 of a literal, answer -1, which keeps those entries
// out of partIndex.
int partSlot(std::int32_t part) {
  switch (part) {
    case 8: return kDatePartYear;
    case 4: return kDatePartMonth;
    case 1: return kDatePartDay;
    case 2: return kDatePartDayName;
    case 32: return kDatePartAmPm;
    case 16: return kDatePartHour12;
    case 48: return kDatePartHour24;
    case 64: return kDatePartMinute;
    case 128: return kDatePartSecond;
    default: return -1;
  }
}

// Indexed by part slot, so the order must follow the kDatePart constants; both hour slots report
// 6.
const std::int32_t kSlotStatus[9] = {5, 4, 2, 3, 7, 6, 6, 8, 9};

// A null or empty name makes the answer false, so one gap keeps the whole list from counting as
// letters or digits. The cast matters because isalpha and isdigit do not accept negative char
// values.
bool allOf(char* const* names, int count, int (*test)(int)) {
  for (int i = 0; i < count; ++i) {
    if (!names[i] || !names[i][0]) return false;
    for (const char* c = names[i]; *c; ++c) {
      if (!test(static_cast<unsigned char>(*c))) return false;
    }
  }
  return true;
}

// Points the entry at the locale's own arrays and builds a second list without leading blanks,
// whose pointers lead into the same strings. The token must be set before the call, because it
// alone selects days or months and full or abbreviated names. Names made of digits change
// entry.kind, so the caller has to test the kind again afterwards.
void setNames(GarbageCollectedMemoryAllocator* allocator, DateMatchEntry& entry,
              const LocaleConventions* k) {
  bool days = entry.token == 2 || entry.token == 3;
  bool full = entry.token == 2 || entry.token == 8;
  if (days) {
    entry.count = 7;
    entry.names = full ? k->dayNames : k->dayAbbreviations;
    entry.nameLengths = full ? k->dayNameLengths : k->dayAbbreviationLengths;
    entry.maximumLength = full ? k->longestDayName : k->longestDayAbbreviation;
  } else {
    entry.count = 12;
    entry.names = full ? k->monthNames : k->monthAbbreviations;
    entry.nameLengths = full ? k->monthNameLengths : k->monthAbbreviationLengths;
    entry.maximumLength = full ? k->longestMonthName : k->longestMonthAbbreviation;
  }
  entry.trimmedNames = static_cast<const char**>(
      allocator->allocateMemory(static_cast<std::int32_t>(sizeof(char*)) * entry.count));
  entry.trimmedLengths = static_cast<std::int32_t*>(
      allocator->allocateMemory(static_cast<std::int32_t>(sizeof(std::int32_t)) * entry.count));
  entry.endWithPeriod = 0;
  for (int i = 0; i < entry.count; ++i) {
    // A missing name becomes an empty one of length 0, so the trimmed list holds a usable pointer
    // at every index.
    const char* name = entry.names[i] ? entry.names[i] : "";
    std::int32_t n = entry.names[i] ? entry.nameLengths[i] : 0;
    while (n > 0 && *name == ' ') {
      ++name;
      --n;
    }
    entry.trimmedNames[i] = name;
    entry.trimmedLengths[i] = n;
    if (n > 0 && name[n - 1] == '.') entry.endWithPeriod = 1;
  }
  entry.allLetters = allOf(entry.names, entry.count, isalpha) ? 1 : 0;
  if (!entry.allLetters && allOf(entry.names, entry.count, isdigit)) {
    // Names made of digits are read as numbers.
    bool sameLength = true;
    int smallest = 0, largest = 0;
    for (int i = 1; i < entry.count; ++i) {
      if (entry.nameLengths[i] != entry.nameLengths[0]) sameLength = false;
      if (std::strcmp(entry.names[i], entry.names[smallest]) < 0) smallest = i;
      if (std::strcmp(entry.names[i], entry.names[largest]) > 0) largest = i;
    }
    // For digit strings of one length, strcmp order is numeric order. Names "01" to "12" become a
    // fixed two-digit number with bounds 0x3031 and 0x3132, and the text is then read as a number
    // instead of being looked up.
    if (sameLength) {
      entry.kind = 0;
      entry.width = entry.nameLengths[0];
    } else {
      entry.kind = 1;
    }
    entry.low = packDateDigits(entry.names[smallest], entry.nameLengths[smallest]);
    entry.high = packDateDigits(entry.names[largest], entry.nameLengths[largest]);
  }
}

int digitRun(const char* text, std::int32_t remaining) {
  int d = 0;
  while (d < remaining && std::isdigit(static_cast<unsigned char>(text[d]))) ++d;
  return d;
}

// The value of one or two digits, one digit read as if "0" stood before it.
std::uint32_t shortValue(const char* text, int digits) {
  return digits == 1 ? packDateDigits("0", 1) << 8 | static_cast<unsigned char>(text[0])
                     : packDateDigits(text, 2);
}

}  // namespace

CompiledDateMask* compileDateMask(GarbageCollectedMemoryAllocator* allocator,
                                  const DateMaskElement* list, const LocaleConventions* k) {
  std::int32_t count = 0;
  for (const DateMaskElement* e = list; e; e = e->next) ++count;
  auto* mask = static_cast<CompiledDateMask*>(allocator->allocateMemory(sizeof(CompiledDateMask)));
  std::memset(mask, 0, sizeof *mask);
  mask->entryCount = count;
  // An empty list still allocates one entry, so no allocation has size zero.
  std::int32_t bytes = count > 0 ? count : 1;
  mask->entries = static_cast<DateMatchEntry*>(
      allocator->allocateMemory(static_cast<std::int32_t>(sizeof(DateMatchEntry)) * bytes));
  std::memset(mask->entries, 0, sizeof(DateMatchEntry) * bytes);
  mask->statuses = static_cast<std::int32_t*>(
      allocator->allocateMemory(static_cast<std::int32_t>(sizeof(std::int32_t)) * bytes));
  // 0 is a valid entry index, so an absent part is marked with -1.
  for (auto& slot : mask->partIndex) slot = -1;
  mask->skipLeadingBlanks = 1;
  mask->matchToEnd = 0;

  std::int32_t i = 0;
  for (const DateMaskElement* e = list; e; e = e->next, ++i) {
    DateMatchEntry& entry = mask->entries[i];
    std::int32_t part = 0;
    if (e->kind == kDateMaskFractionElement) {
      if (e->value != kDateMaskFractionPart) reportInternalError(kDateMaskSource, 573);
      bool noLeadingZero = dateMaskFractionHasNoLeadingZero(e);
      // Kind 3 demands two digits of seconds, kind 4 takes one or two. The bounds cover the whole
      // seconds only; the fraction is limited by its digit count.
      entry.kind = noLeadingZero ? 4 : 3;
      entry.token = noLeadingZero ? 22 : 21;
      entry.low = packDateDigits("00", 2);
      entry.high = packDateDigits("59", 2);
      entry.fractionDigits = e->digits;
      part = 128;
    } else if (e->kind == kDateMaskTokenElement) {
      const DateMaskTokenInfo* info = dateMaskTokenInfo(e->value);
      if (!info || e->value == 21 || e->value == 22) reportInternalError(kDateMaskSource, 564);
      entry.kind = info->matchKind;
      entry.token = e->value;
      entry.width = info->width;
      entry.low = packDateDigits(info->low, info->width);
      entry.high = packDateDigits(info->high, info->width);
      part = info->part;
      if (entry.kind == 5 || entry.kind == 6) setNames(allocator, entry, k);
      if (entry.kind == 7) {
        bool dotted = e->value == 24;
        entry.am = dotted ? k->dottedAm : k->am;
        entry.pm = dotted ? k->dottedPm : k->pm;
        entry.amPmLength = dotted ? k->longestDottedAmPm : k->longestAmPm;
      }
    } else {
      entry.kind = 8;
      entry.literalLength = e->value;
      entry.literal = e->text;
      // A mask that starts with a blank must see the text's blanks itself, so skipping them is
      // turned off; an empty first literal turns it off too.
      if (i == 0 && (e->value == 0 || e->text[0] == ' ')) mask->skipLeadingBlanks = 0;
    }
    entry.part = part;
    int slot = partSlot(part);
    // Only the first entry of a part is indexed. As i grows, kDatePartLast ends as the highest of
    // these; a repeated part is still matched but does not appear in the index.
    if (slot >= 0 && mask->partIndex[slot] < 0) {
      mask->partIndex[slot] = i;
      mask->partIndex[kDatePartLast] = i;
    }
  }
  // Literals and repeated parts keep status 0; the loop below gives the first entry of each part
  // its own code.
  for (std::int32_t j = 0; j < count; ++j) mask->statuses[j] = 0;
  for (int slot = 0; slot < 9; ++slot) {
    if (mask->partIndex[slot] >= 0) mask->statuses[mask->partIndex[slot]] = kSlotStatus[slot];
  }
  // Backward pass: how many digits the entries after a short number need.
  std::int32_t c = 0;
  // For a month and a day of kind 1 with nothing between them, the day gets threshold 2 and the
  // month 3. Text "123" is a run of 3, so the month takes "12" and the day "3"; text "12" gives
  // "1" and "2". A literal sets c back to 0 because it separates the numbers.
  for (std::int32_t j = count - 1; j >= 0; --j) {
    DateMatchEntry& entry = mask->entries[j];
    switch (entry.kind) {
      case 1: entry.threshold = c + 2; c += 1; break;
      case 0: c += entry.width; break;
      case 3: c = 2; break;
      case 4: entry.threshold = c + 2; c = 1; break;
      default: c = 0;
    }
  }
  return mask;
}

// The positions array needs two numbers for each entry up to the last one matched. Pairs are
// written only for entries that fit, so after a failure the remaining ones are not set. With
// matchToEnd on, lastIndex no longer limits the matching and only selects the status reported for
// leftover text.
int matchDateMask(const char* text, std::int32_t length, const CompiledDateMask* mask,
                  std::int32_t lastIndex, std::int32_t* positions, bool exactNames) {
  std::int32_t last = mask->matchToEnd ? mask->entryCount - 1 : lastIndex;
  // With no entry to match, the answer is a match and positions stays untouched.
  if (last < 0) return 1;
  std::int32_t at = 0;
  if (mask->skipLeadingBlanks) {
    while (at < length && text[at] == ' ') ++at;
  }
  for (std::int32_t i = 0; i <= last; ++i) {
    const DateMatchEntry& e = mask->entries[i];
    std::int32_t status = mask->statuses[i];
    std::int32_t remaining = length - at;
    // Text that ends early fails here with the entry's own status, so the cases below can rely on
    // at least one character.
    if (remaining <= 0) return status;
    const char* cursor = text + at;
    std::int32_t taken = 0;
    switch (e.kind) {
      case 0: {
        if (remaining < e.width || digitRun(cursor, e.width) < e.width) return status;
        std::uint32_t value = packDateDigits(cursor, e.width);
        // Digits of equal width compare like numbers when packed: "32" is 0x3332 and lies above
        // "31", which is 0x3331.
        if (value < e.low || value > e.high) return status;
        taken = e.width;
        break;
      }
      case 1: {
        int d = digitRun(cursor, remaining);
        if (d == 0) return status;
        // A run below the threshold is too short to give two digits here and still serve the
        // entries behind it.
        taken = d < e.threshold ? 1 : 2;
        std::uint32_t value = shortValue(cursor, taken);
        if (value < e.low || value > e.high) return status;
        break;
      }
      case 2: {
        int d = digitRun(cursor, remaining);
        if (d == 0 || d > 2) return status;
        std::uint32_t value = shortValue(cursor, d);
        if (value < e.low || value > e.high) return status;
        // An ordinal is its whole digit run plus two suffix characters, of which only the presence
        // is tested: "21st" has d = 2 and takes 4.
        if (remaining < d + 2) return status;
        taken = d + 2;
        break;
      }
      case 3:
      case 4: {
        const void* point = std::memchr(cursor, '.', remaining);
        int d;
        if (e.kind == 3) {
          if (digitRun(cursor, remaining) < 2) return status;
          d = 2;
        } else if (!point) {
          // Without a point the digits may belong partly to later entries, so the threshold
          // decides as in kind 1. With a point ahead, the whole run must be the seconds.
          d = digitRun(cursor, remaining);
          if (d == 0) return status;
          d = d < e.threshold ? 1 : 2;
        } else {
          d = digitRun(cursor, remaining);
          if (d == 0 || d > 2) return status;
        }
        std::uint32_t value = shortValue(cursor, d);
        if (value < e.low || value > e.high) return status;
        taken = d;
        if (taken < remaining && cursor[taken] == '.') {
          int f = digitRun(cursor + taken + 1, remaining - taken - 1);
          // Fewer digits than the mask names, or none, are accepted: with three fraction digits
          // "05.250" takes 6 characters and "05." takes 3.
          if (f > e.fractionDigits) return status;
          taken += 1 + f;
        } else if (e.kind == 3 && taken < remaining) {
          // After two-digit seconds the text ends or a point follows.
          return status;
        }
        break;
      }
      case 5:
      case 6: {
        // Comparing ignores case and the first fitting name wins. In the other branch a run of
        // letters is taken without comparing, so an unknown name is noticed only when a part
        // writer looks it up.
        if (!e.allLetters || exactNames) {
          // The blanks before entry 0 have already been skipped in the text, so its names must be
          // compared without theirs.
          const char* const* names = i == 0 ? e.trimmedNames : e.names;
          const std::int32_t* lengths = i == 0 ? e.trimmedLengths : e.nameLengths;
          int found = -1;
          for (int n = 0; n < e.count && found < 0; ++n) {
            if (names[n] && lengths[n] <= remaining && lengths[n] > 0 &&
                strncasecmp(cursor, names[n], lengths[n]) == 0) {
              found = n;
            }
          }
          if (found < 0) return status;
          taken = lengths[found];
        } else {
          while (taken < remaining && taken < e.maximumLength &&
                 std::isalpha(static_cast<unsigned char>(cursor[taken]))) {
            ++taken;
          }
        }
        break;
      }
      case 7: {
        std::int32_t n = e.amPmLength;
        if (remaining < n) return status;
        if (!(e.am && strncasecmp(cursor, e.am, n) == 0) &&
            !(e.pm && strncasecmp(cursor, e.pm, n) == 0)) {
          return status;
        }
        taken = n;
        break;
      }
      default:
        // Only the length is tested, not the characters: a literal of 2 with one character left
        // answers 10.
        if (remaining < e.literalLength) return 10;
        taken = e.literalLength;
    }
    positions[2 * i] = at;
    positions[2 * i + 1] = taken;
    at += taken;
  }
  if (mask->matchToEnd) {
    // Trailing blanks are accepted; anything else after the last entry is a failure.
    for (std::int32_t j = at; j < length; ++j) {
      if (text[j] != ' ') return mask->statuses[lastIndex >= 0 ? lastIndex : last];
    }
  }
  return 1;
}
