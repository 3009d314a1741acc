// What the system needs of a locale: numeric and currency symbols, month and day names, AM/PM.
#pragma once

#include <cstdint>

// A plain block, zero-filled before it is built. Every string is NUL-terminated and owned by
// the LocaleInfo that built it; each length is the string's strlen.
struct LocaleConventions {
  char* decimalPoint;
  int32_t decimalPointLength;
  char* thousandsSeparator;  // empty when the locale does not group digits
  int32_t thousandsSeparatorLength;
  char* currencySymbol;
  int32_t currencySymbolLength;

  // Day names, index 0 Sunday to 6 Saturday.
  int32_t dayNamesPresent;
  int32_t longestDayName;
  int32_t dayNameLengths[7];
  char* dayNames[7];
  int32_t longestDayAbbreviation;
  int32_t dayAbbreviationLengths[7];
  char* dayAbbreviations[7];

  // Month names, index 0 January.
  int32_t monthNamesPresent;
  int32_t longestMonthName;
  int32_t monthNameLengths[12];
  char* monthNames[12];
  int32_t longestMonthAbbreviation;
  int32_t monthAbbreviationLengths[12];
  char* monthAbbreviations[12];

  // AM/PM, plain and with a period after every character ("P.M.").
  int32_t amPmPresent;
  char* am;
  char* pm;
  int32_t longestAmPm;
  char* dottedAm;
  char* dottedPm;
  int32_t longestDottedAmPm;  // twice longestAmPm
};

// True when one of the 12 abbreviated month names ends with a period; the names must be present.
bool locale_month_abbreviations_have_period(const LocaleConventions* conventions);

// True when one of the 7 abbreviated day names ends with a period; the names must be present.
bool locale_day_abbreviations_have_period(const LocaleConventions* conventions);
