// The one way the system changes or queries the C locale.
#pragma once

// setlocale(category, locale) made while holding a process-wide lock, so that no two threads of
// the system call setlocale at the same time. Returns setlocale's result.
char* locked_setlocale(int category, const char* locale);
