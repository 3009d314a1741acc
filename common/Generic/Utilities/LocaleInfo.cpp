// Settling the locale categories from the environment and capturing the conventions.
//
// The categories are settled in index order (LC_ALL first), each from LC_ALL, its own variable
// or LANG. The conventions are then read from a locale object composed of the five settled
// categories through the *_l functions, so reading them never depends on, nor changes, the
// locale of any thread; only a Process instance calls setlocale, and only through
// locked_setlocale.
#include "common/Generic/Utilities/LocaleInfo.h"

#include <langinfo.h>
#include <locale.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleCategoryInfo.h"
#include "common/Generic/Utilities/LockedSetlocale.h"

namespace {

struct CategoryEntry {
  const char* variable;
  int category;
  int mask;
};

const CategoryEntry kCategories[LocaleInfo::kCategoryCount] = {
    {"LC_ALL", LC_ALL, LC_ALL_MASK},
    {"LC_COLLATE", LC_COLLATE, LC_COLLATE_MASK},
    {"LC_CTYPE", LC_CTYPE, LC_CTYPE_MASK},
    {"LC_MONETARY", LC_MONETARY, LC_MONETARY_MASK},
    {"LC_NUMERIC", LC_NUMERIC, LC_NUMERIC_MASK},
    {"LC_TIME", LC_TIME, LC_TIME_MASK},
};

// A heap copy of the text with its length.
char* copyText(const char* text, int32_t* length) {
  const size_t n = strlen(text);
  char* copy = new char[n + 1];
  memcpy(copy, text, n + 1);
  if (length != nullptr) *length = static_cast<int32_t>(n);
  return copy;
}

// The text with a period after every byte.
std::string dotted(const char* text) {
  std::string result;
  for (const char* p = text; *p != '\0'; ++p) {
    result += *p;
    result += '.';
  }
  return result;
}

// Whether the C library accepts the name for the category, without touching any thread's locale.
bool isUsable(int mask, const char* name) {
  locale_t probe = newlocale(mask, name, nullptr);
  if (probe == nullptr) return false;
  freelocale(probe);
  return true;
}

// 1 January 1995, at the given hour. The names need only its fields made whole (the weekday),
// which timegm does without the time zone: mktime looks at the zone's file at every call, 21 of
// them in each process's set-up of the conventions.
struct tm referenceDay(int hour) {
  struct tm t {};
  t.tm_year = 95;
  t.tm_mon = 0;
  t.tm_mday = 1;
  t.tm_hour = hour;
  t.tm_wday = -1;
  t.tm_yday = -1;
  t.tm_isdst = -1;
  return t;
}

// The time formatted under the locale; empty when it does not fit.
const char* formatTime(char* buffer, size_t size, const char* pattern, const struct tm& t, locale_t loc) {
  if (strftime_l(buffer, size, pattern, &t, loc) == 0) buffer[0] = '\0';
  return buffer;
}

// Formats count full and abbreviated names, starting at 1 January 1995 12:00 and advancing the
// field by one after each. A normalisation failure ends the walk. The names count as present
// (1) when the last ones formatted are not empty; otherwise the maxima are cleared.
int32_t collectNames(int count, int tm::*field, const char* fullPattern, const char* shortPattern, locale_t loc,
                     char** full, int32_t* fullLengths, int32_t& longestFull, char** abbreviated,
                     int32_t* abbreviatedLengths, int32_t& longestAbbreviated) {
  char buffer[128];
  struct tm t = referenceDay(12);
  int32_t lastFull = 0, lastAbbreviated = 0;
  for (int i = 0; i < count; ++i) {
    if (timegm(&t) == static_cast<time_t>(-1)) {
      lastFull = lastAbbreviated = 0;
      break;
    }
    full[i] = copyText(formatTime(buffer, sizeof buffer, fullPattern, t, loc), &fullLengths[i]);
    abbreviated[i] = copyText(formatTime(buffer, sizeof buffer, shortPattern, t, loc), &abbreviatedLengths[i]);
    lastFull = fullLengths[i];
    lastAbbreviated = abbreviatedLengths[i];
    if (lastFull > longestFull) longestFull = lastFull;
    if (lastAbbreviated > longestAbbreviated) longestAbbreviated = lastAbbreviated;
    t.*field += 1;
  }
  if (lastFull > 0 && lastAbbreviated > 0) return 1;
  longestFull = longestAbbreviated = 0;
  return 0;
}

bool endsWithPeriod(const char* name, int32_t length) {
  return name != nullptr && length > 0 && name[length - 1] == '.';
}

}  // namespace

LocaleInfo::LocaleInfo(Scope scope) {
  for (int i = 0; i < kCategoryCount; ++i) buildCategory(i, scope);
  buildConventions();
}

LocaleInfo::~LocaleInfo() {
  for (LocaleCategoryInfo* c : categories_) delete c;
  LocaleConventions& k = conventions_;
  char* strings[] = {k.decimalPoint, k.thousandsSeparator, k.currencySymbol, k.am, k.pm,
                     k.dottedAm, k.dottedPm};
  for (char* s : strings) delete[] s;
  for (int i = 0; i < 7; ++i) {
    delete[] k.dayNames[i];
    delete[] k.dayAbbreviations[i];
  }
  for (int i = 0; i < 12; ++i) {
    delete[] k.monthNames[i];
    delete[] k.monthAbbreviations[i];
  }
}

void LocaleInfo::buildCategory(int index, Scope scope) {
  auto* info = new LocaleCategoryInfo;
  categories_[index] = info;
  const CategoryEntry& entry = kCategories[index];

  const char* source = nullptr;
  for (const char* candidate : {"LC_ALL", entry.variable, "LANG"}) {
    if (getenv(candidate) != nullptr) {
      source = candidate;
      break;
    }
  }
  const char* value = source != nullptr ? getenv(source) : nullptr;
  if (value == nullptr || *value == '\0') {
    if (scope == Scope::Process) locked_setlocale(entry.category, "C");
    info->setEffectiveName("C");
    return;
  }
  const std::string requested(value);
  const bool accepted = scope == Scope::Process
                            ? locked_setlocale(entry.category, requested.c_str()) != nullptr
                            : isUsable(entry.mask, requested.c_str());
  if (accepted) {
    info->setEffectiveName(requested);
    return;
  }
  if (scope == Scope::Process) locked_setlocale(entry.category, "C");
  info->setEffectiveName("C");
  info->setRefusal(requested, source);
}

void LocaleInfo::buildConventions() {
  // The five single categories as settled; names that were usable a moment ago stay usable,
  // and "C" is the fallback should the locale files vanish in between.
  locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
  for (int i = 1; i < kCategoryCount; ++i) {
    locale_t next = newlocale(kCategories[i].mask, categories_[i]->getEffectiveName(), loc);
    if (next != nullptr) loc = next;
  }
  if (loc == nullptr) reportInternalError("LocaleInfo", __LINE__);

  LocaleConventions& k = conventions_;
  k = LocaleConventions{};
  k.decimalPoint = copyText(nl_langinfo_l(DECIMAL_POINT, loc), &k.decimalPointLength);
  const char* grouping = nl_langinfo_l(GROUPING, loc);
  const bool groups = grouping[0] != '\0' && grouping[0] != CHAR_MAX && grouping[0] != -1;
  k.thousandsSeparator =
      copyText(groups ? nl_langinfo_l(THOUSANDS_SEP, loc) : "", &k.thousandsSeparatorLength);
  k.currencySymbol = copyText(nl_langinfo_l(CURRENCY_SYMBOL, loc), &k.currencySymbolLength);

  k.monthNamesPresent = collectNames(12, &tm::tm_mon, "%B", "%b", loc, k.monthNames, k.monthNameLengths,
                                     k.longestMonthName, k.monthAbbreviations, k.monthAbbreviationLengths,
                                     k.longestMonthAbbreviation);
  // Counted from 1 January 1995, a Sunday.
  k.dayNamesPresent = collectNames(7, &tm::tm_mday, "%A", "%a", loc, k.dayNames, k.dayNameLengths,
                                   k.longestDayName, k.dayAbbreviations, k.dayAbbreviationLengths,
                                   k.longestDayAbbreviation);

  char buffer[128];
  bool amPmKnown = true;
  for (int hour : {0, 12}) {
    struct tm t = referenceDay(hour);
    if (timegm(&t) == static_cast<time_t>(-1)) {
      amPmKnown = false;
      break;
    }
    const std::string plain = formatTime(buffer, sizeof buffer, "%p", t, loc);
    const std::string withDots = dotted(plain.c_str());
    int32_t length = 0;
    if (hour == 0) {
      k.am = copyText(plain.c_str(), &length);
      k.dottedAm = copyText(withDots.c_str(), nullptr);
    } else {
      k.pm = copyText(plain.c_str(), &length);
      k.dottedPm = copyText(withDots.c_str(), nullptr);
    }
    if (length > k.longestAmPm) k.longestAmPm = length;
  }
  if (amPmKnown) {
    k.amPmPresent = 1;
    k.longestDottedAmPm = 2 * k.longestAmPm;
  }
  freelocale(loc);
}

int LocaleInfo::getCategoryIndex(const char* variableName) {
  if (variableName == nullptr) reportInternalError("LocaleInfo", __LINE__);
  for (int i = 0; i < kCategoryCount; ++i) {
    if (strcmp(kCategories[i].variable, variableName) == 0) return i;
  }
  return -1;
}

const LocaleCategoryInfo& LocaleInfo::getCategoryInfo(const LocaleInfo* info, const char* variableName) {
  if (info == nullptr) reportInternalError("LocaleInfo", __LINE__);
  const int index = getCategoryIndex(variableName);
  if (index < 0 || info->categories_[index] == nullptr) reportInternalError("LocaleInfo", __LINE__);
  return *info->categories_[index];
}

bool LocaleInfo::isSingleByte() { return MB_CUR_MAX == 1; }

int locale_category_index(const char* variableName) { return LocaleInfo::getCategoryIndex(variableName); }

bool locale_month_abbreviations_have_period(const LocaleConventions* conventions) {
  for (int i = 0; i < 12; ++i) {
    if (endsWithPeriod(conventions->monthAbbreviations[i], conventions->monthAbbreviationLengths[i]))
      return true;
  }
  return false;
}

bool locale_day_abbreviations_have_period(const LocaleConventions* conventions) {
  for (int i = 0; i < 7; ++i) {
    if (endsWithPeriod(conventions->dayAbbreviations[i], conventions->dayAbbreviationLengths[i]))
      return true;
  }
  return false;
}
