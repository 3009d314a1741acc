// The stop of a path the library does not have yet. The code base cannot end a run itself: the
// engine installs the routine that does (its numbered "not applicable" message at the highest
// severity, unwinding to the caller's frame). Without an installed routine the stop is an
// internal error.
#pragma once

// The routine is given what is not built ("not built: ..."), which the run's message names.
using NotBuiltStop = void (*)(const char* what);

// Installs the routine notbuilt_stop calls; the engine installs its own when the library loads.
void notbuilt_install_stop(NotBuiltStop stop);

// Ends the run through the installed routine, naming what is not built. Never returns.
[[noreturn]] void notbuilt_stop(const char* what);
