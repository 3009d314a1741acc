/* Record exchange between a calling program and a running task: records released to a task
   whose input comes from the caller (invocation state 5) and records fetched from a task whose
   output goes to the caller (state 6). */
#ifndef TALVANE_VARN_RECORDS_H
#define TALVANE_VARN_RECORDS_H

#include "talvane/export.h"

/* Hands one input record of *length bytes to the engine. handle: null for the default
   invocation. Returns the raw status (0 success, -1 or 111 failure). */
TLV_EXPORT int varn_release_record(const char *record, int *length, int *handle);

/* varn_release_record with the length and handle by value; 0 success, -1 failure. */
TLV_EXPORT int varn_put_record(const char *record, int length, int handle);

/* Ends the input records. Returns the raw status. */
TLV_EXPORT int varn_release_end(int *handle);

/* varn_release_end with the handle by value; 0 success, -1 failure. */
TLV_EXPORT int varn_put_record_end(int handle);

/* Fetches the next output record into buffer, whose size is *length; *length becomes the
   record's length. Returns 0 for a record, 2 at the end of the data, -1 or 111 on failure. */
TLV_EXPORT int varn_return_record(char *buffer, int *length, int *handle);

/* varn_return_record with the handle by value; 0 for a record, 2 at the end, -1 on failure. */
TLV_EXPORT int varn_get_record(char *buffer, int *length, int handle);

#endif
