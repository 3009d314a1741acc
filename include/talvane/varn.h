/* The varn call family: the exported C interface of libtalvane. */
#ifndef TALVANE_VARN_H
#define TALVANE_VARN_H

#include "talvane/export.h"
#include "talvane/varn_records.h"
#include "talvane/varn_settings.h"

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

/* One message for varn_build_message: its number, 0-8 inserts (type, value, length) and the
   next descriptor (null at the end). Insert types: 2 text of length bytes, 4 integer of length 1,
   2, 4 or 8 bytes, 8 system error number, 32 file-handler status, 64 ISAM status (integers as for
   4), 128 opaque pointer, 256 bytes shown in hexadecimal, 512 double (8 bytes), 1024 text line.
   Types 8, 32, 64 and 1024 print as lines after the text and come after the other inserts (error
   1246 otherwise). */
typedef struct varn_message_insert {
  int type;
  const void *value;
  int length;
} varn_message_insert;

typedef struct varn_message_descriptor {
  int number;
  int insert_count;
  varn_message_insert inserts[8];
  const struct varn_message_descriptor *next;
} varn_message_descriptor;

/* The caller's key comparison and equal-key resolution for varn_setup. */
typedef int (*varn_compare_routine)(const void *first, const void *second);
typedef int (*varn_equal_key_routine)(void *first, void *second);

/* Handles: a handle pointer may be null (the default invocation 1) or point to 0 (a new
   invocation, whose number is written back); after a terminating failure or varn_end it holds 0.
   Mapped exports return 0 for success, 1 or 2 for their conditions and -1 on failure; raw exports
   return the status (0, 1, 2, 100, 111 or -1). The error number is varn_get_error_number(). */

/* Defines the task from a task text; a non-zero log length names the message log file. */
TLV_EXPORT int varn_define_application(const char *text, int text_length, const char *log_name,
                                       int log_length, int *handle);

/* Defines the task from a task file. */
TLV_EXPORT int varn_load_application(const char *file_name, int name_length,
                                     const char *log_name, int log_length, int *handle);

/* Defines a collating sequence (type 1, 2 or 3) and writes its six-character name "K_nnnn"
   (not NUL-terminated). Raw. */
TLV_EXPORT int varn_define_sequence(int *sequence_type, const void *definition, char name[6],
                                    int *handle);

/* Defines, prepares and runs a task text in one call with the caller's source and target
   buffers. Raw. */
TLV_EXPORT int varn_setup(const char *text, int *text_length, void *source_buffer,
                          int *source_length, void *target_buffer, int *target_length,
                          varn_compare_routine keys_compare, varn_equal_key_routine equal_key,
                          void *first_source_value, int *handle);

/* Prepares and runs the defined task. */
TLV_EXPORT int varn_run(int handle);

/* Runs the defined task with the command program's messages and statistics. */
TLV_EXPORT int varn_run_as_command(int handle);

/* Ends the application and frees the invocation. Raw. */
TLV_EXPORT int varn_end(int *handle);

/* varn_end with a by-value handle. */
TLV_EXPORT int varn_clear(int handle);

/* Formats the described messages into buffer: at most *length - 1 characters and a NUL; *length
   becomes the count and *full_length (when not null) the whole text's length. */
TLV_EXPORT int varn_build_message(const varn_message_descriptor *descriptors, char *buffer,
                                  int *length, int *full_length);

/* *severity becomes 0, 1 or 2 for the highest severity so far (information, warning, error). */
TLV_EXPORT int varn_get_highest_severity(int *severity, int handle);

/* Fails with error 2402 unless the task's type is in the mask (1 sort, 2 merge, 4 copy, 8 join). */
TLV_EXPORT int varn_verify_application_type(int type_mask, int handle);

/* Selects the join input (from 1) that later calls refer to. */
TLV_EXPORT int varn_select_join_side(int side, int handle);

#endif
