/* Engine utilities exported under the vh prefix. */
#ifndef TALVANE_VHUTIL_H
#define TALVANE_VHUTIL_H

#include "talvane/export.h"

/* The soft data-segment limit of the process in bytes: -1 when it cannot be read, negative
   (the smallest 64-bit value) when it is unlimited or at least 2^63 bytes. */
TLV_EXPORT long long vhulimit(void);

/* The physical memory size in bytes (TLV_SYSTEM_PHYSICAL_MEMORY megabytes when set); sets
   *over_limit to 1 when the size exceeds 2^63 bytes, else 0. */
TLV_EXPORT long long vhspmem(int* over_limit);

/* Records the program's arguments and recognises client-server mode: a second argument of exactly
   "/CLIENT_SERVER" sets the process-wide flag for good, and while the flag is set the first stored
   argument is dropped. Returns the flag. */
TLV_EXPORT int vhclargi(int argc, char **argv);

/* Compares two packed-decimal numbers, normally of the same length; of two lengths the shorter
   reads as if padded with leading zeros. Returns -1, 0 or 1; +0 and -0 compare equal; a length
   below 1 gives 0. */
TLV_EXPORT int vhcmppdd(const unsigned char *first, int first_length, const unsigned char *second,
                        int second_length);

/* A status for callers: -1 becomes 111, every other value is returned unchanged. */
TLV_EXPORT int vhtrnstc(int status);

/* Marks that the program uses the engine's process-wide resources; returns the previous mark
   (0 on the first call). */
TLV_EXPORT int vhpprini(void);

/* Ends that use: when the mark is set it is cleared and, when no invocation lives and the
   current handle is the default one, every memory area of the invocation is released. */
TLV_EXPORT void vhpprclp(void);

#endif
