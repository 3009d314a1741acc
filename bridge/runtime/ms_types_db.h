// Node, job, resource and media types of the product's database requests: the constant tables of
// node, job and resource types with their lookups and node-type predicates, and the lookups over
// the type lists the embedding program loads at run time (names separated by zeros, a name's index
// its 1-based position). The run-time lists are the embedding program's: this library reads them
// and empties them (ms_reset_db_info_buffer). Lookups give 0, null or "UNKNOWN"; only the two
// checks print.
#pragma once

#include "bridge/runtime/tessexport.h"

extern "C" {
struct nodetype_info {
  const char* name;
  int number;
  int flags;      // 0x01 a UNIX server, 0x20 a Novell server
  int transport;  // 1 TCP/IP, 2 IPX, 3 NDMP, 4 VIAPI
};
struct jobtype_info {
  const char* name;
  int number;
};
struct resourcetype_info {
  const char* name;
  const char* display_name;
  int number;
};
struct nodetype_info_x_glob {
  const nodetype_info* entries;
  int count;
};
struct jobtype_info_x_glob {
  const jobtype_info* entries;
  int count;
};
struct resourcetype_info_x_glob {
  const resourcetype_info* entries;
  int count;
};
struct ms_type_name {
  short number;
  const char* name;
};

TESS_EXPORT extern const nodetype_info nodetype_tab[];
TESS_EXPORT extern const jobtype_info jobtype_tab[];
TESS_EXPORT extern const resourcetype_info resourcetype_tab[];
TESS_EXPORT extern const ms_type_name ms_nodetype_list[];
TESS_EXPORT extern const ms_type_name jobtype_convert_array[];

// The run-time type lists.
TESS_EXPORT extern char* db_media_type_buf;
TESS_EXPORT extern short db_media_type_buf_len;
TESS_EXPORT extern short db_total_media_type;
TESS_EXPORT extern char* db_jukebox_type_buf;
TESS_EXPORT extern short db_jukebox_type_buf_len;
TESS_EXPORT extern short db_total_jukebox_type;
TESS_EXPORT extern char* db_jukebox_type_info_buf;
TESS_EXPORT extern short db_jukebox_type_info_buf_len;
TESS_EXPORT extern char* db_node_type_buf;
TESS_EXPORT extern short db_node_type_buf_len;
TESS_EXPORT extern short db_total_node_type;
TESS_EXPORT extern char* db_media_status_type_buf;
TESS_EXPORT extern short db_media_status_type_buf_len;
TESS_EXPORT extern short db_total_media_status_type;
TESS_EXPORT extern char* db_device_status_type_buf;
TESS_EXPORT extern short db_device_status_type_buf_len;
TESS_EXPORT extern short db_total_device_status_type;
TESS_EXPORT extern char* db_resource_type_buf;
TESS_EXPORT extern short db_resource_type_buf_len;
TESS_EXPORT extern short db_total_resource_type;
TESS_EXPORT extern char* db_job_type_buf;
TESS_EXPORT extern short db_job_type_buf_len;
TESS_EXPORT extern short db_total_job_type;

// Type lookups; a counted length counts the text's zero when it has one.
TESS_EXPORT short is_media_type(const char* text, short length);
TESS_EXPORT short isdevicetype(const char* text, short length);
TESS_EXPORT short is_jukebox_type(const char* text, short length);
TESS_EXPORT short is_node_type_by_nodetype(const char* text, short length);
TESS_EXPORT short ms_chk_device_type(const char* text, short length);
TESS_EXPORT short ms_chk_media_type(const char* text, short length);
TESS_EXPORT short get_media_type(short index, const char** name);
TESS_EXPORT short get_jukebox_type(short index, const char** name);
TESS_EXPORT short get_total_media_type(void);
TESS_EXPORT short get_total_jukebox_type(void);
TESS_EXPORT short get_total_node_type(void);
TESS_EXPORT short get_jukebox_type_info(const char* text, short length, short* f2, short* f3, short* f4, short* f5,
                                        short* f6, const char** f7);
TESS_EXPORT const nodetype_info* nodetype_info_find(int number);
TESS_EXPORT const jobtype_info* jobtype_info_find(int number);
TESS_EXPORT const resourcetype_info* resourcetype_info_find(int number);
TESS_EXPORT const nodetype_info* nodetype_info_find_from_name(const char* name);
TESS_EXPORT const jobtype_info* jobtype_info_find_from_name(const char* name);
TESS_EXPORT const resourcetype_info* resourcetype_info_find_from_name(const char* name);
TESS_EXPORT int nodetype_info_get_count(void);
TESS_EXPORT int jobtype_info_get_count(void);
TESS_EXPORT int resourcetype_info_get_count(void);
TESS_EXPORT const nodetype_info_x_glob* nodetype_info_x_glob_get(void);
TESS_EXPORT const jobtype_info_x_glob* jobtype_info_x_glob_get(void);
TESS_EXPORT const resourcetype_info_x_glob* resourcetype_info_x_glob_get(void);
TESS_EXPORT int is_via_tcpip_by_index(int number);
TESS_EXPORT int is_via_ipx_by_index(int number);
TESS_EXPORT int is_via_viapi_by_index(int number);
TESS_EXPORT int is_unix_server_by_index(int number);
TESS_EXPORT int is_novell_server_by_index(int number);
TESS_EXPORT int is_via_tcpip_by_nodetype(const char* name);
TESS_EXPORT int is_via_ipx_by_nodetype(const char* name);
TESS_EXPORT int is_via_viapi_by_nodetype(const char* name);
TESS_EXPORT int is_unix_server_by_nodetype(const char* name);
TESS_EXPORT int is_novell_server_by_nodetype(const char* name);
TESS_EXPORT const char* ms_get_nodetype_name(unsigned short number);
TESS_EXPORT unsigned short ms_get_nodetype(const char* name);
// The lower-case name of a job type code; null for a code the table does not hold.
TESS_EXPORT const char* ms_get_jobtype(unsigned char code);
TESS_EXPORT int ms_reset_db_info_buffer(void);

// List and number functions.
TESS_EXPORT short is_substring_exist(const char* text, int length, const char* list, int list_length, char separator,
                                     const char** element);
TESS_EXPORT const char* get_substring_by_index(int index, const char* list, int list_length, char separator,
                                               int* count);
TESS_EXPORT int db_atoi(const char* text, int length, char separator);
TESS_EXPORT int ms_count_element(const char* text, char separator);
TESS_EXPORT int ms_str_token(char* text, int length, char separator);
TESS_EXPORT int iscomment(char* text, short length);
TESS_EXPORT int is_device_status_flags(unsigned short flags);
}
