// The process-wide LocaleInfo, built while the library loads.
#pragma once

class LocaleInfo;
struct LocaleConventions;

// The process instance.
const LocaleInfo* getProcessLocaleInfo();

// The process instance's conventions.
const LocaleConventions* getProcessNumericConventions();

// Stops with an internal error when the process instance is not built yet (a use before the
// library's load-time initialisation ran).
void assertProcessLocaleReady();
