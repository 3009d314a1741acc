/* Entries for callers that pass every argument by address, and the two one-shot runners. None of
   them takes an invocation handle. */
#ifndef TALVANE_XSORT_H
#define TALVANE_XSORT_H

#include "talvane/export.h"

/* A caller's record routine for xsortr_: called with a flag, a record buffer and a length. The
   input routine fills the record and its length and sets the flag (0 a record, 1 or 2 the end
   of the input); the output routine gets each sorted record and sets the flag to 0 to go on. */
typedef void (*xsort_record_routine)(long *flag, char *record, long *length);

/* Sorts a file into a file. The descriptions are the caller's file blocks (flags at byte 8, the
   open descriptor at byte 40, the record length at byte 48); key_list[0] is the number of keys,
   followed by the encoded keys. On failure *status becomes 38 and *errno_value the error
   number, which is also returned; never raises to the caller. */
TLV_EXPORT int xsortf_(const void *input_description, const void *output_description,
                       int *record_length, long *key_list, long *status, long *errno_value);

/* Sorts the records of the input routine and hands them to the output routine; failures are
   completed as by xsortf_. */
TLV_EXPORT int xsortr_(xsort_record_routine input_routine, xsort_record_routine output_routine,
                       int *record_length, long *key_list, long *status, long *errno_value);

/* Runs a task text with the caller's source and target buffers in a private invocation.
   source_length may be null (no source bytes); *target_length receives the bytes written.
   Returns the raw status (0, 1, 2, 100, 111 or -1). */
TLV_EXPORT int varn_sort(const char *text, int *text_length, void *source_buffer,
                         int *source_length, void *target_buffer, int *target_length);

/* The command program's run of the task on its command line (given to vhclargi first) in a
   private invocation. *packed_result becomes (status << 16) | the error number's low 16 bits.
   Returns the status. */
TLV_EXPORT int vhsyn_exec(long *packed_result);

#endif
