// Locale categories of an invocation: each category is set once per invocation, with a warning
// when the configured locale is not available.
#pragma once

#include <cstdint>

struct LocaleConventions;

// Makes the invocation's locale state (all categories unset); a second making is an internal
// error.
void vhlocale_init();

// Sets the named category once per invocation and returns the locale name in force; the first
// time, warns with 576 when the configured locale could not be used.
const char* vhlocale(const char* categoryName);

// Sets the named category through vhlocale (making the invocation's locale state on first use)
// and answers 1 when its locale is the system's own (neither "C" nor "POSIX"), else 0.
int vhlocale_is_native(const char* categoryName);

// vhlocale("LC_CTYPE"), then converts the bytes to upper case in place.
void vhlocale_ctype(char* data, std::int32_t length);

// The process-wide locale conventions (separators, month and day names).
const LocaleConventions* vhlocale_conventions();

// The decimal point of those conventions and its length in bytes; "." and 1 when they give none.
const char* vhlocale_decimal_point(std::int32_t* length);
