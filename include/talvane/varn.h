/* The varn call family: the exported C interface of libtalvane. */
#ifndef TALVANE_VARN_H
#define TALVANE_VARN_H

#include "talvane/export.h"

/* The last error number (message number + 1000; 0 after a successful call). */
TLV_EXPORT int varn_get_error_number(void);

/* Copies the last error text into buffer: at most *length - 1 characters and a NUL; *length
   becomes the count, which is returned. A *length below 1 writes nothing. */
TLV_EXPORT int varn_get_error_message(char *buffer, int *length);

/* Stores the calling thread's errno into *value and returns it. */
TLV_EXPORT int varn_get_errno(int *value);

/* Copies the library's version text (at most 15 characters and *length - 1) and a NUL; returns
   the count. A *length of 0 or below writes nothing and returns 0. */
TLV_EXPORT int varn_get_library_version(char *buffer, int *length);

#endif
