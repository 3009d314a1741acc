/* Sources, targets, keys and values of a defined task (invocation state 2), set before the run.
   Every call takes the invocation handle by value and returns 0 on success, -1 on failure (the
   error number is then in varn_get_error_number and errno). */
#ifndef TALVANE_VARN_SETTINGS_H
#define TALVANE_VARN_SETTINGS_H

#include "talvane/export.h"

/* A caller's source of input chunks. The caller fills buffer, length and last with the first
   chunk before the run; the engine calls next_chunk for every later chunk, which must fill them
   again (last = 1 marks the final chunk). */
struct varn_source_reader {
  char *buffer;
  int length;
  int last;
  void (*next_chunk)(struct varn_source_reader *reader);
};

/* A caller's consumer of output buffers. The engine puts whole records into buffer (capacity
   bytes) and calls buffer_full with the bytes used and a last flag; it may replace buffer and
   capacity and answers 1 to continue, anything else to stop the output. */
struct varn_target_writer {
  char *buffer;
  int capacity;
  int (*buffer_full)(struct varn_target_writer *writer, int used, int last);
};

TLV_EXPORT int varn_add_source_file(const char *name, int length, int *position, int handle);
TLV_EXPORT int varn_add_work_space_directory(const char *name, int length, int handle);
TLV_EXPORT int varn_add_datetime_format(const char *format, int length, int *format_id,
                                        int handle);
/* direction: 1 or 2; sequence_length 0: no collating sequence. */
TLV_EXPORT int varn_add_key(const char *field_name, int name_length, int direction,
                            const char *sequence_name, int sequence_length, int handle);
TLV_EXPORT int varn_add_positional_key(int position, int length, int data_type, int direction,
                                       const char *sequence_name, int sequence_length,
                                       int handle);
TLV_EXPORT int varn_add_delimited_key(int field_number, int data_type, int direction,
                                      const char *sequence_name, int sequence_length, int handle);
TLV_EXPORT int varn_set_source_file(int source_number, const char *name, int length, int handle);
/* A negative length, or a null buffer with a positive length, is refused. */
TLV_EXPORT int varn_set_source_buffer(char *buffer, int length, int handle);
TLV_EXPORT int varn_set_source_reader(int source_number, struct varn_source_reader *reader,
                                      int handle);
TLV_EXPORT int varn_set_target_file(int target_number, const char *name, int length, int handle);
/* *length is the capacity and receives the bytes written; a null or negative length, or a null
   buffer with a positive capacity, is refused. */
TLV_EXPORT int varn_set_target_buffer(char *buffer, int *length, int handle);
TLV_EXPORT int varn_set_target_writer(int target_number, struct varn_target_writer *writer,
                                      int handle);
TLV_EXPORT int varn_set_text_value(const char *value_name, int name_length, const char *text,
                                   int text_length, int handle);
TLV_EXPORT int varn_set_numeric_value(const char *value_name, int name_length, int handle,
                                      double value);
TLV_EXPORT int varn_set_input_data_bytes(int handle, double bytes);
TLV_EXPORT int varn_set_input_record_count(int handle, double records);

#endif
