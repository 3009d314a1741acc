// Debug switches and integer settings from the environment.
//
// A debug switch is on only when its variable's value is exactly "33". Most switches are read
// once per invocation and cached in its InvocationContext; the others follow the environment.
// Integer settings are plain decimal digits up to 2147483647.
#pragma once

#include <cstdint>

// 1 when the variable's value equals the given bytes (same length and bytes), else 0. A value
// of 256 characters or more counts as unset.
int vhswitch_read(const char* name, int nameLength, const char* value, int valueLength);

// Reads the variable once into *entry (1 on, 2 off) and answers whether it is on. The entry is
// read and written atomically, so threads of one invocation may ask at once.
int vhswitch_cached(const char* name, int nameLength, const char* value, int valueLength,
                    std::int32_t* entry);

// The switches cached per invocation.
int vhswitch_internal();       // VARNHOLT_INTERNAL
int vhswitch_timetrace();      // VARNHOLT_TIMETRACE
int vhswitch_memory();         // VARNHOLT_MEMORY
int vhswitch_debug();          // VARNHOLT_DEBUG
int vhswitch_quillet_debug();  // QUILLET_DEBUG

// 1 when VARNHOLT_TIMETRACE is on; otherwise VARNHOLT_TIMETRACE_PHASE1 (n = 1) or
// VARNHOLT_TIMETRACE_PHASE3 (n = 2), read each time.
int vhswitch_timetrace_phase(int n);

// VARNHOLT_TIMETRACE or either phase switch.
int vhswitch_any_timetrace();

// VARNHOLT_TIMETRACE or VARNHOLT_TIMETRACE_DBIO (read each time).
int vhswitch_timetrace_dbio();

// VARNHOLT_DISPLAY_RECORD, read each time.
int vhswitch_display_record();

// 1 and the value when the variable holds 1 or more digits 0-9 whose value does not pass
// 2147483647; otherwise 0 and value 0.
int vhgetenv_int(const char* name, std::int32_t* value);

// VARNHOLT_IGNORE_CONTENTION as a decimal integer (read each time); 1 when it is not set or not a
// number. 0 makes files of one device share that device's entry and worker.
std::int32_t vh_get_ignore_contention();

// The variable's value as a NUL-terminated copy in the invocation's general memory (freed with
// vhfrmef) in *text; false with *text null when the variable is not set. Memory that cannot be
// had raises the area's message (84).
bool vhgetenv_copy(const char* name, char** text);

// The performance-message setting for level L from VARNHOLT_PERFORMANCE_MESSAGES:
// 0 at once, 1 held, 2 never.
int vhperf_level(int level);

// Whether the integrated summary is allowed (VARNHOLT_ISUM unset, not a number or not 0).
int vh_isum_enabled();

// result = requested; becomes 1 for a sort (type 1) that asked for nothing, has no summaries
// and may use the integrated summary.
void vh_isum_select(int applicationType, int requested, int summaryCount, int forced,
                    int* result);
