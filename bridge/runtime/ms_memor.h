// Tracked memory: the runtime's allocator. It counts allocations, traces them above debug level 8,
// reports failures as catalogue message 1032 of module "MEM", and while checking is on keeps a
// record of every block (newest first) so that frees of unknown blocks, second frees and leaks are
// reported; new blocks then read 0xA3 and freed blocks 0xC5. Checking is a single-threaded
// diagnosis: the records, the switch and the counters are process-wide and unlocked.
//
// The same module holds the debug value traces of the tracing token functions: each formats
// "name=value(size)" and writes it as message 2936 of module "DBP" above debug level 2.
#pragma once

#include <cstddef>

#include "bridge/runtime/ms_types.h"
#include "bridge/runtime/tessexport.h"

extern "C" {
TESS_EXPORT extern int mem_check;
TESS_EXPORT extern int ms_total_malloced;
TESS_EXPORT extern int ms_num_times_malloced;
TESS_EXPORT extern long ms_ticks_in_malloc;
TESS_EXPORT extern long ms_ticks_in_free;
TESS_EXPORT extern const char mem_str_id[];
// The shared work area the tracing token functions pass to the traces.
TESS_EXPORT extern char debug_buf[50];

TESS_EXPORT void MEM_init_check(void);
// Reports the leaks, switches checking off and frees every record.
TESS_EXPORT void MEM_end_check(void);
// "MEM: Memory block not yet freed at %p length %ld" on standard output for every live block.
TESS_EXPORT void MEM_report_leaks(void);
TESS_EXPORT void MEM_pause(void);
TESS_EXPORT void* MEM_malloc(int size);
// A zeroed block of count x size bytes; null (and message 1032) when the product overflows.
TESS_EXPORT void* MEM_calloc(int count, int size);
TESS_EXPORT void* MEM_realloc(void* block, int size);
TESS_EXPORT void MEM_free(void* block);
// Allocates and pushes the block on list: 0; -1 allocation failed; -2 push failed (the block is
// then on no list and stays the caller's).
TESS_EXPORT int MEM_malloc_list(int size, void** block, int list);
// Kills the list, freeing its blocks; list_kill's status.
TESS_EXPORT int MEM_free_list(int list);
// MEM_malloc_list for a list other than 0; with 0 a plain block: 0, or 5 when it fails.
TESS_EXPORT int mdat_malloc_list(int size, void** block, int list);

// The debug value traces; each returns the length of its text.
TESS_EXPORT int vh_debug_msg_char_cat(const char* name, char value, char* unused);
TESS_EXPORT int vh_debug_msg_short_cat(const char* name, short_vr value, char* unused);
TESS_EXPORT int vh_debug_msg_ushort_cat(const char* name, ushort_vr value, char* unused);
TESS_EXPORT int vh_debug_msg_long_cat(const char* name, long_vr value, char* unused);
TESS_EXPORT int vh_debug_msg_ulong_cat(const char* name, ulong_vr value, char* unused);
TESS_EXPORT int vh_debug_msg_flags_cat(const char* name, ulong_vr value, char* unused);
TESS_EXPORT int vh_debug_msg_vlong_cat(const char* name, const vlong_vr* value, char* unused);
TESS_EXPORT int vh_debug_msg_double_cat(const char* name, double value, char* unused);
TESS_EXPORT int vh_debug_msg_str_cat(const char* name, const char* bytes, int length, int limit, char* unused);
// A hexadecimal dump, 16 bytes a line; returns the length of the last line.
TESS_EXPORT int vh_debug_msg_blob_cat(const char* name, const unsigned char* bytes, int length, int limit,
                                      char* unused);
}
