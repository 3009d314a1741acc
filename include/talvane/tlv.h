/* The tlv call family: forwarders to the varn calls, the set-up of nested invocations, and the
   queries and settings of a defined task (invocation state 2). Wrapped calls take the handle by
   value as their last argument (0 makes a new invocation whose number the caller never learns);
   they return 0 on success, 1 or 2 for their conditions and -1 on failure, with the error number
   in varn_get_error_number and errno. Texts a call hands out are freed with
   tlv_free_allocated_memory. */
#ifndef TALVANE_TLV_H
#define TALVANE_TLV_H

#include "talvane/export.h"
#include "talvane/varn.h"
#include "talvane/varn_records.h"
#include "talvane/varn_settings.h"
#include "talvane/varn_statistics.h"

/* Forwarders: the arguments and results of their varn calls. */
TLV_EXPORT int tlv_add_datetime_format(const char *format, int length, int *format_id, int handle);
TLV_EXPORT int tlv_add_delimited_key(int field_number, int data_type, int direction,
                                     const char *sequence_name, int sequence_length, int handle);
TLV_EXPORT int tlv_add_key(const char *field_name, int name_length, int direction,
                           const char *sequence_name, int sequence_length, int handle);
TLV_EXPORT int tlv_add_positional_key(int position, int length, int data_type, int direction,
                                      const char *sequence_name, int sequence_length, int handle);
TLV_EXPORT int tlv_add_source_file(const char *name, int length, int *position, int handle);
TLV_EXPORT int tlv_add_work_space_directory(const char *name, int length, int handle);
TLV_EXPORT int tlv_clear(int handle);
TLV_EXPORT int tlv_define_application(const char *text, int text_length, const char *log_name,
                                      int log_length, int *handle);
TLV_EXPORT int tlv_get_error_message(char *buffer, int *length);
TLV_EXPORT int tlv_get_error_number(void);
TLV_EXPORT int tlv_get_highest_severity(int *severity, int handle);
TLV_EXPORT int tlv_get_library_version(char *buffer, int *length);
TLV_EXPORT int tlv_get_record(char *buffer, int *length, int handle);
TLV_EXPORT int tlv_get_statistic(int id, double *value, int output_number, int handle);
TLV_EXPORT int tlv_load_application(const char *file_name, int name_length, const char *log_name,
                                    int log_length, int *handle);
TLV_EXPORT int tlv_put_record(const char *record, int length, int handle);
TLV_EXPORT int tlv_put_record_end(int handle);
TLV_EXPORT int tlv_run(int handle);
TLV_EXPORT int tlv_select_join_side(int side, int handle);
TLV_EXPORT int tlv_set_input_data_bytes(int handle, double bytes);
TLV_EXPORT int tlv_set_input_record_count(int handle, double records);
TLV_EXPORT int tlv_set_numeric_value(const char *value_name, int name_length, int handle,
                                     double value);
TLV_EXPORT int tlv_set_source_buffer(char *buffer, int length, int handle);
TLV_EXPORT int tlv_set_source_file(int source_number, const char *name, int length, int handle);
TLV_EXPORT int tlv_set_source_reader(int source_number, struct varn_source_reader *reader,
                                     int handle);
TLV_EXPORT int tlv_set_target_buffer(char *buffer, int *length, int handle);
TLV_EXPORT int tlv_set_target_file(int target_number, const char *name, int length, int handle);
TLV_EXPORT int tlv_set_target_writer(int target_number, struct varn_target_writer *writer,
                                     int handle);
TLV_EXPORT int tlv_set_text_value(const char *value_name, int name_length, const char *text,
                                  int text_length, int handle);

/* Forwarders that adapt their arguments. */
TLV_EXPORT int tlv_load_application_internal(const char *file_name, int name_length,
                                             const char *log_name, int log_length, int handle);
/* Prints every message to the message log, then loads the task file. */
TLV_EXPORT int tlv_set_application_filename_internal(const char *file_name, int name_length,
                                                     int handle);
TLV_EXPORT int tlv_setup_internal(const char *text, int *text_length, void *source_buffer,
                                  int *source_length, void *target_buffer, int *target_length,
                                  varn_compare_routine keys_compare,
                                  varn_equal_key_routine equal_key, void *first_source_value,
                                  int handle);
/* Frees a block a tlv call handed out (null is ignored); returns 0. */
TLV_EXPORT int tlv_free_allocated_memory(void *block);

/* Invocations. mode 0 makes a nested invocation of the calling thread's current one (sharing
   its return records when share_results is set); any other mode prepares the invocation named by
   *handle. settings: the validation settings text, never null. Returns the status (-1 for 111). */
TLV_EXPORT int tlv_new_invocation_internal(int *handle, int mode, int share_results,
                                           const char *settings);
/* Takes over a task parsed by another invocation. Returns the status (-1 for 111). */
TLV_EXPORT int tlv_preparsed_setup_internal(void *parsed_task, int handle, int silent);
/* Issues the banner; returns the raw status. */
TLV_EXPORT int tlv_print_copyright_internal(int handle);
TLV_EXPORT int tlv_set_application_type_to_sort(int handle);
TLV_EXPORT int tlv_set_application_type_to_merge(int handle);
TLV_EXPORT int tlv_set_application_type_to_copy(int handle);
/* Sets the memory limit in megabytes unless the task has one. */
TLV_EXPORT int tlv_set_memory_limit(int megabytes, int handle);
/* The task's memory limit in bytes. */
TLV_EXPORT int tlv_get_memory_limit(double *limit, int handle);
TLV_EXPORT int tlv_set_compress_sortwork_files(int setting, int handle);

/* Queries of the defined task; an index of 0 means no entry matched. */
TLV_EXPORT int tlv_get_source_count(int handle, int *count);
TLV_EXPORT int tlv_get_target_count(int handle, int *count);
TLV_EXPORT int tlv_get_previous_task_count(int handle, int *count);
TLV_EXPORT int tlv_get_following_task_count(int handle, int *count);
TLV_EXPORT int tlv_get_standard_input_index(int handle, int *index);
TLV_EXPORT int tlv_get_standard_output_index(int handle, int *index);
TLV_EXPORT int tlv_get_input_file_index_by_label(const char *label, int length, int *index,
                                                 int handle);
TLV_EXPORT int tlv_get_output_file_index_by_label(const char *label, int length, int *index,
                                                  int handle);
TLV_EXPORT int tlv_get_previous_task_index_by_label(const char *label, int length, int *index,
                                                    int handle);
TLV_EXPORT int tlv_get_following_task_index_by_label(const char *label, int length, int *index,
                                                     int handle);
TLV_EXPORT int tlv_get_source_database_table_index(const char *table, int length, int *index,
                                                   int handle);
TLV_EXPORT int tlv_get_target_database_table_index(const char *table, int length, int *index,
                                                   int handle);
/* kind: 0 bytes, 2 records. */
TLV_EXPORT int tlv_get_input_size(double *size, int *kind, int handle);
/* target_index from 0; *name (not terminated) is freed with tlv_free_allocated_memory. */
TLV_EXPORT int tlv_get_cleanup_action_4_restart(int target_index, int *action, char **name,
                                                int *name_length, int handle);
TLV_EXPORT int tlv_is_source_using_BOM(int source_number, int *answer, int handle);
TLV_EXPORT int tlv_is_source_using_header(int source_number, int *answer, int handle);
TLV_EXPORT int tlv_is_source_using_wildcard(int source_number, int *answer, int handle);

/* Connections, tables and descriptors of the defined task. database_type: 1, 2 or 3. */
TLV_EXPORT int tlv_set_database_server(const char *connection, int connection_length,
                                       int database_type, const char *server, int server_length,
                                       int handle);
TLV_EXPORT int tlv_set_database_user(const char *connection, int connection_length,
                                     const char *user, int user_length, const char *password,
                                     int password_length, int handle);
TLV_EXPORT int tlv_set_source_database_table(int source_number, const char *table, int length,
                                             int handle);
TLV_EXPORT int tlv_set_target_database_table(int target_number, const char *table, int length,
                                             int handle);
TLV_EXPORT int tlv_set_source_sql_text(int source_number, const char *text, int length,
                                       int handle);
TLV_EXPORT int tlv_set_target_sql_text(int target_number, const char *text, int length,
                                       int handle);
TLV_EXPORT int tlv_set_source_file_descriptor(int source_number, int descriptor, int handle);
TLV_EXPORT int tlv_set_target_file_descriptor(int target_number, int descriptor, int handle);

/* Grid computing. */
TLV_EXPORT int tlv_add_partition_for_grid_computing(const char *value, int length, int tag,
                                                    int handle);
TLV_EXPORT int tlv_add_source_for_grid_computing(const char *name, int length, int descriptor,
                                                 int handle);
TLV_EXPORT int tlv_add_target_for_grid_computing(const char *name, int length, int descriptor,
                                                 int handle);
TLV_EXPORT int tlv_setup_input_side_for_grid_computing(const char *name, int length,
                                                       int descriptor, int flag, int handle);
TLV_EXPORT int tlv_setup_output_side_for_grid_computing(int handle);
/* *reason (length *reason_length) is freed with tlv_free_allocated_memory. */
TLV_EXPORT int tlv_can_run_on_grid(int *mask, int *first, int *second, int *third, char **reason,
                                   int *reason_length, int handle);

#endif
