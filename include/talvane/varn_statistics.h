/* Statistics of a run, read one figure at a time by statistic id. */
#ifndef TALVANE_VARN_STATISTICS_H
#define TALVANE_VARN_STATISTICS_H

#include "talvane/export.h"

/* One statistic of the invocation (states 2-7). *id names it: 1-4 records, bytes, deleted records
   and longest record read; 5-8 the same written to target *output_number (null: 1); 9-11 records,
   bytes and longest record processed; 12 sortwork bytes used; 13 the library version (value then
   receives the address of a block: a length byte and the 15-character text); 14-21 figures of
   the selected join side; 22 targets; 23 join sources. Adding 0x100 to the id stores a double
   (at most 2^52 - 1) instead of a 32-bit unsigned integer (at most 4294967295); a larger figure
   stores 0 and reports message 192. handle: null for the default invocation. Returns the raw
   status (0, 1, 2, 100, 111 or -1). */
TLV_EXPORT int varn_statistic(short *id, void *value, short *output_number, int *handle);

/* varn_statistic in its double form with a mapped return (0 success, 1 or 2 warnings, -1 error).
   Id 13 is refused (error number 1419). */
TLV_EXPORT int varn_get_statistic(int id, double *value, int output_number, int handle);

#endif
