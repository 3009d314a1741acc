// Reading numbers written in the fixed form of task texts and internal constant texts: the
// period is the decimal point whatever locale the calling program has set.
#pragma once

// strtod under the "C" locale, so the text's period is read as the decimal point even when
// the process or the calling thread runs under a locale with a decimal comma.
double c_locale_strtod(const char* text, char** end);
