// Message descriptors and message transport over the module connection layer (ms_comm.h). A
// descriptor holds one message: its type, name and connection, its buffer and the start, parse
// position and end of the message in it, and the data parsed from it (kept on the descriptor's
// list). A module names its message types in a message table (builders and parsers are the
// message families of mdat.h); a file connection reads text command lines named in a command
// table instead. Statistics count each message type sent and received per connection.
//
// Codes: 5 out of memory; 100 no such connection; 104 the connection lacks the operation; 110
// message or command not identified; 111 no build function; 113 build failed; 114 no parse
// function; 115 no keyword; 116 parse failed with a negative code or the record's tokens do not fit
// in it; 117 no process function; 10001 file read or write failed; 12004 empty file record. One
// thread at a time.
#pragma once

#include <cstdio>

#include "bridge/runtime/ms_comm.h"
#include "bridge/runtime/tessexport.h"

extern "C" {
enum { MS_MSG_NOP = 20303 };  // a keyword that carries no message: received, never identified

struct ms_msg_entry {
  short type;  // 0 ends a table
  const char* name;
  int (*process)(void* context, ms_msgd* descriptor);
  int (*build)(const void* data, char* start, char* end);
  int (*parse)(char* position, void* data, int list);
  int data_size;
};

struct ms_cmd_entry {
  short type;  // 0 ends a table
  const char* name;
  int (*process)(void* context, ms_msgd* descriptor);
};

struct ms_msg_stat {
  short type;  // 0: free
  int sent, received;
  int total, smallest, largest;  // bytes
};

struct ms_msgd {
  short type;
  char name[49];
  int conn_id;
  short msgversion;
  long long aux;  // cleared by discarding
  void* data;
  char* buffer;
  int size;
  char* start;
  char* parse;
  char* end;
  int length;
  int transferred;
  const void* entry;  // the table entry once identified
  short list;         // owns the parsed data
  int argc;
  char** argv;
  char separators[16];
  short slots;
};

TESS_EXPORT int ms_send_msg(int id, ms_msgd* descriptor);
TESS_EXPORT int ms_recv_msg(int id, int list, ms_msgd* descriptor);
TESS_EXPORT int ms_process_msg(void* context, ms_msgd* descriptor);
TESS_EXPORT int ms_discard_msg(ms_msgd* descriptor);
// A descriptor with a buffer of size bytes (0: 31744) and slots argument slots; 0, or -1 when it
// cannot be allocated or no list can be made.
TESS_EXPORT int ms_create_msgd(int size, int slots, const char* separators, int list, int alloc_list,
                               ms_msgd** descriptor);
TESS_EXPORT void ms_dump_msg_table(const char* module, FILE* file, const ms_msg_entry* table);
TESS_EXPORT void ms_dump_cmd_table(const char* module, FILE* file, const ms_cmd_entry* table);
TESS_EXPORT void ms_print_msg_stats(ms_connection* connection);
// direction 0 sent, 1 received.
TESS_EXPORT void ms_update_msg_stats(ms_connection* connection, int direction, const ms_msgd* descriptor);
// Splits text in place at runs of separators into at most slots arguments, vector null-ended.
TESS_EXPORT int ms_create_argv(char* text, int slots, const char* separators, int* count, char** vector);
// Mode 0: the entry of the descriptor key's type, its name at *out; mode 1: the entry named by the
// text key, itself at *out. The entry, or null (and *out null).
TESS_EXPORT void* ms_get_msg_entry(void* key, int mode, void* table, void** out);
TESS_EXPORT void* ms_get_cmd_entry(void* key, int mode, void* table, void** out);

TESS_EXPORT int ms_send_tesscomm_msg(ms_connection* connection, ms_msgd* descriptor);
TESS_EXPORT int ms_recv_tesscomm_msg(ms_connection* connection, int list, ms_msgd* descriptor);
TESS_EXPORT int ms_process_tesscomm_msg(void* context, ms_msgd* descriptor);
TESS_EXPORT int ms_discard_tesscomm_msg(ms_msgd* descriptor);
TESS_EXPORT int ms_write_file_msg(ms_connection* connection, ms_msgd* descriptor);
TESS_EXPORT int ms_read_file_msg(ms_connection* connection, int list, ms_msgd* descriptor);
TESS_EXPORT int ms_process_file_msg(void* context, ms_msgd* descriptor);
TESS_EXPORT int ms_discard_file_msg(ms_msgd* descriptor);
}
