// The module connection layer: a program module's table of connections to other modules (through
// the communication library), to files and to its standard input and output. Each connection has
// an id, the peer's identity (module name, version, parameters, host, port), time-outs, activity
// times, counters, per-type statistics and four operations (send, receive, process, discard) chosen
// by its type (ms_msgd.h holds them). Every register and every connect to a named module exchanges
// a peer string, and the two sides' module versions must agree up to their first "/".
//
// Codes: 5 out of memory; 20 the versions differ; 21 the peer sent none; 22-26 peer string; 100 no
// such connection; 101 unknown item; 102 wrong access mode; 1031 a file that cannot be opened;
// 12005 an event on an unknown handle; codes of the communication library pass through. The table,
// the counter and the table's cursor are process-wide and unlocked: one thread uses the layer.
#pragma once

#include <ctime>

#include "bridge/runtime/tessexport.h"

extern "C" {
struct ms_connection;
struct ms_msgd;
struct ms_msg_stat;

typedef void* (*ms_lookup_fn)(void* key, int mode, void* table, void** out);
typedef int (*ms_send_fn)(ms_connection* connection, ms_msgd* descriptor);
typedef int (*ms_recv_fn)(ms_connection* connection, int list, ms_msgd* descriptor);
typedef int (*ms_process_fn)(void* context, ms_msgd* descriptor);
typedef int (*ms_discard_fn)(ms_msgd* descriptor);

enum {
  MS_CONN_REGISTER = 0x1, MS_CONN_CONNECT = 0x2, MS_CONN_NBCONNECT = 0x4, MS_CONN_ACCEPT = 0x8,
  MS_CONN_RAW = 0x10, MS_CONN_NBRAW = 0x20, MS_CONN_RECONNECT = 0x40, MS_CONN_FILE_IN = 0x100,
  MS_CONN_FILE_OUT = 0x200, MS_CONN_TESSCOMM = 0x1000000, MS_CONN_NDMP = 0x2000000, MS_CONN_FILE = 0x4000000,
  MS_CONN_EOF = 0x2  // status: end of file reached on a file connection
};

struct ms_connection {
  int id;
  int jobid;
  int handle;  // the library's handle (65535: none) or a file descriptor
  int send_timeout, recv_timeout;  // milliseconds
  time_t connect_time, last_activity, last_send, last_recv;  // 0: never
  int sent, received;
  int stat_slots;  // 100
  ms_msg_stat* stats;
  char* modname;  // the peer module's name, or a file's path, "STDIN" or "STDOUT" (any length)
  char modversion[15];
  char modparms[256];
  char host[256];
  unsigned short port;
  unsigned short msgversion;
  long long user_value;
  void* msg_table;  // message table, or command table of a file connection
  ms_lookup_fn lookup;
  ms_send_fn send;
  ms_recv_fn recv;
  ms_process_fn process;
  ms_discard_fn discard;
  unsigned type_flags;
  int status;
};

// This module's peer data: its name (the hosting program's), version and the library's build.
struct ms_connect_data {
  const char* name;
  const char* version;
  const char* arch;
  const char* build_time;
  const char* build_date;
};
TESS_EXPORT extern char vh_mod_name[15];
TESS_EXPORT extern ms_connect_data vh_mod_connect_data;
TESS_EXPORT extern int ms_connection_count;
TESS_EXPORT extern short ms_conn_hndl;

// Creates, connects and enters a connection; *id is its id (0 on failure). 0, 10036 (connect
// pending) or a code.
TESS_EXPORT int ms_create_connection(int job, const char* host, unsigned short port, const char* name, int options,
                                     const char* parameters, unsigned type_flags, int send_timeout, int recv_timeout,
                                     long long user_value, void* msg_table, int accepted, int* id);
TESS_EXPORT int ms_destroy_connection(int id);
// mode 1 by id, 2 by handle; 0 and the record, else 100. The table's cursor stays on it.
TESS_EXPORT int ms_find_connection(int list, int mode, int key, ms_connection** record);
// Items 1 user value, 2 message version, 3 message table, 4 send and 5 receive time-out (get,
// set), 6 host, 7 port, 8 module name, 9 version, 10 parameters (get); mode 1 get, 2 set.
TESS_EXPORT int ms_conn_data_access(int id, void* value, int item, int mode);
TESS_EXPORT int ms_get_connection_activity(int id, long* since_connect, long* since_activity, long* since_send,
                                           long* since_recv);
TESS_EXPORT int ms_get_peer_addr(int id, char* buffer, int size);
// Waits for the next event of a connection (-1: all); *event and the id of its connection.
TESS_EXPORT int ms_get_event(int id, int timeout, int* event, int* event_id);
TESS_EXPORT int ms_register_module_str(int job, const char* name, int options, const char* parameters, int* handle);
TESS_EXPORT int ms_register_module(int job, const char* name, int options, int* handle);
TESS_EXPORT int ms_establish_connection_str_plim(int job, const char* host, const char* name, int options,
                                                 const char* parameters, int* handle, int port_limit);
TESS_EXPORT int ms_establish_connection_str(int job, const char* host, const char* name, int options,
                                            const char* parameters, int* handle);
TESS_EXPORT int ms_establish_connection_plim(int job, const char* host, const char* name, int options, int* handle,
                                             int port_limit);
TESS_EXPORT int ms_establish_connection(int job, const char* host, const char* name, int options, int* handle);
TESS_EXPORT int ms_establish_connection_nb_plim(int job, const char* host, const char* name, int options,
                                                const char* parameters, int* handle, int port_limit);
TESS_EXPORT int ms_establish_connection_nb_str(int job, const char* host, const char* name, int options,
                                               const char* parameters, int* handle);
TESS_EXPORT int ms_establish_connection_nb(int job, const char* host, const char* name, int options, int* handle);
// The retrying forms: one attempt and then up to retries more, with no pause, until one succeeds;
// a negative count makes no attempt and answers 1.
TESS_EXPORT int ms_establish_connection_w_retry_plim(int job, const char* host, const char* name, int options,
                                                     int* handle, int retries, int port_limit);
TESS_EXPORT int ms_establish_connection_w_retry(int job, const char* host, const char* name, int options, int* handle,
                                                int retries);
// 0; 20 the versions differ before their "/"; 21 the peer sent none.
TESS_EXPORT int ms_version_check(int job, const char* name, int handle);
TESS_EXPORT int ms_set_peer_connect_data(const char* name, const char* version, const char* arch,
                                         const char* build_time, const char* build_date, const char* parameters,
                                         char* buffer, int size);
TESS_EXPORT int ms_get_peer_connect_data(char** name, char** version, char** arch, char** build_time,
                                         char** build_date, char** parameters, char* buffer, int size, int handle);
TESS_EXPORT int ms_get_peer_modname(char* buffer, int size, int handle);
TESS_EXPORT int ms_get_peer_modversion(char* buffer, int size, int handle);
TESS_EXPORT int ms_get_peer_modparms(char* buffer, int size, int handle);
// Connection reports (message 1504), written only at debug level 7 and above. One connection: 0,
// or 100 when there is none of that id. A list (0: the connection table): the last list status, 9
// after the last connection, 0 for an empty list.
TESS_EXPORT int ms_dump_connection(int id);
TESS_EXPORT int ms_dump_connection_data(const ms_connection* connection);
TESS_EXPORT int ms_dump_all_connections(int list);
}
