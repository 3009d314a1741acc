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

#endif
