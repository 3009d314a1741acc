// Print buffers: text written in pieces is collected in a 512-byte area and handed to the
// catalogue line by line, one catalogue message per line (2936 of module "GEN" by default), while
// the debug level vhdebug is at least the buffer's level; below it the text is dropped. A full
// area emits its complete lines and keeps the unfinished one; a flush emits everything, the last
// piece too (so an empty buffer emits one empty line). One thread at a time uses a buffer.
#pragma once

#include "bridge/runtime/tessexport.h"

extern "C" {
struct ms_buff_msgprint_info {
  int level;
  int msgnum;
  char* module;  // own copy
  int value;
};

struct ms_buff {
  char* start;  // 513 bytes: 512 of text and one for the closing zero
  char* end;    // start + 512
  char* position;
  int kind;  // 2: a message-print buffer
  int reserved;
  int mode;  // 0
  ms_buff_msgprint_info* info;
};

// A new buffer for lines of msgnum (0: 2936) of module (null: "GEN") at level; null without memory.
TESS_EXPORT ms_buff* ms_buff_new_msgprint(int level, int msgnum, const char* module, int value);
TESS_EXPORT ms_buff_msgprint_info* ms_buff_xinfo_msgprint_new(int level, int msgnum, const char* module, int value);
TESS_EXPORT void ms_buff_xinfo_msgprint_delete(ms_buff_msgprint_info* info);
// Frees the buffer without emitting its text.
TESS_EXPORT void ms_buff_delete(ms_buff* buffer);
TESS_EXPORT int ms_buff_sputn(ms_buff* buffer, const char* bytes, int n);
TESS_EXPORT int ms_buff_sputc(ms_buff* buffer, char c);
// Emits all buffered text and empties the buffer; 0.
TESS_EXPORT int ms_buff_overflow(ms_buff* buffer);
// The step of a full area: emits its complete lines (or the whole area as one line); 0.
TESS_EXPORT int ms_buff_x_overflow(ms_buff* buffer);
}
