// The runtime's one entry to the clock, the process id and the user name. The texts and broken-down
// times are the platform's shared storage: the next call of the same kind overwrites them, so a
// caller copies what it keeps, and callers on several threads do not use them at once.
#pragma once

#include <ctime>

#include "bridge/runtime/ms_types.h"
#include "bridge/runtime/tessexport.h"

extern "C" {
// The current time in seconds since the epoch; also stored at when, unless it is null.
TESS_EXPORT time_t vh_time(time_t* when);
// The platform's ctime text of *when (24 characters and a newline), or null.
TESS_EXPORT char* vh_ctime(const time_t* when);
// The broken-down local time of *when, or null.
TESS_EXPORT struct tm* vh_localtime(const time_t* when);
// The broken-down UTC time of *when, or null.
TESS_EXPORT struct tm* vh_gmtime(const time_t* when);
// Stores the process id at pid; returns 0.
TESS_EXPORT int ms_getpid(long_vr* pid);
// The login name of the process's terminal; without one the account name of the real user id;
// null when neither is known. The text is the platform's storage.
TESS_EXPORT char* ms_getusername(void);
}

namespace tessrt {
// Puts a clock behind vh_time (null: the system's), for the repeat windows and the common log's
// date changes under test.
void setClock(time_t (*now)());
// Whether a clock is set; the common log then writes 000 as the milliseconds of its time stamps.
bool clockIsSet();
}  // namespace tessrt
