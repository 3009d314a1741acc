// Output streams of message data: a writer that knows the nesting of data objects, arrays and
// pointers and lays their text out in one of three styles (0 an indented tree, 1 a flat line, 2 a
// list of full paths) into a print buffer, which hands the text line by line to the catalogue.
// The global print stream serves the mdat_print_* calls, which print one value and flush at once
// (message 2936 of module "GEN" per line, from debug level 1).
//
// Results: 0; 33 a level too deep (its content is left out; callers take this as success); 34 a
// level end without an open level; 9000 + errno when memory runs out. One thread at a time uses a
// stream; the global print stream is process-wide and unguarded.
#pragma once

#include <ctime>

#include "bridge/runtime/ms_buff.h"
#include "bridge/runtime/ms_types.h"
#include "bridge/runtime/tessexport.h"

extern "C" {
// The punctuation of a style; any text may be absent (null).
struct mdat_ostrm_punct {
  const char* opener;
  const char* closer;
  const char* too_deep;
  const char* indent;
  const char* separator;
  const char* before_name;
  const char* after_name;
  const char* before_type;
  const char* after_type;
  const char* before_value;
  const char* after_value;
};

enum {
  MDAT_OSTRM_NAMES = 0x01,       // print element names
  MDAT_OSTRM_FULLPATH = 0x02,    // names as full paths from the top level
  MDAT_OSTRM_PRIMTYPES = 0x04,   // type texts of primitives
  MDAT_OSTRM_DATATYPES = 0x08,   // type texts of data objects and arrays
  MDAT_OSTRM_INDEXES = 0x10,     // "[%d]" after elements of arrays
  MDAT_OSTRM_STRUCTSTR = 0x20,   // strings as a structure of "len" and "val"
  MDAT_OSTRM_NEWLINES = 0x40,    // keep newline bytes of strings
  MDAT_OSTRM_STRLEN = 0x80,      // print the length of strings
  MDAT_OSTRM_LEVELS = 256
};

struct mdat_ostrm {
  ms_buff* buffer;
  int owns_buffer;
  unsigned flags;
  int style;
  const mdat_ostrm_punct* punct;
  int level;
  int max_level;  // 0: no limit but the tables'
  char* path;     // the open levels' names (full-path flag only)
  int path_capacity;
  int prefix_length[MDAT_OSTRM_LEVELS];
  int segment_length[MDAT_OSTRM_LEVELS];
  int element_count[MDAT_OSTRM_LEVELS];
  int kind[MDAT_OSTRM_LEVELS];  // 0 data object, 1 array, 2 pointer, 3 top level or structured string
};

struct mdat_print_x_glob {
  mdat_ostrm* stream;
  void* debug_base;
};

// A stream over buffer (null: its own print buffer at level 1, message 2936, module "GEN").
TESS_EXPORT mdat_ostrm* mdat_ostrm_new(ms_buff* buffer, int style);
TESS_EXPORT void mdat_ostrm_delete(mdat_ostrm* stream);
TESS_EXPORT int mdat_ostrm_flush(mdat_ostrm* stream);
TESS_EXPORT int mdat_ostrm_x_set_style(mdat_ostrm* stream, int style);
// The three punctuation tables, tree first.
TESS_EXPORT const mdat_ostrm_punct* mdat_ostrm_x_glob_get(void);
TESS_EXPORT int mdat_ostrm_x_print_element(mdat_ostrm* stream, const char* value, const char* name, const char* type);
TESS_EXPORT int mdat_ostrm_x_print_primitive(mdat_ostrm* stream, const char* value, const char* name,
                                             const char* type);
TESS_EXPORT int mdat_ostrm_x_print_level_begin(mdat_ostrm* stream, const char* value, const char* name,
                                               const char* type, int kind);
TESS_EXPORT int mdat_ostrm_x_print_level_end(mdat_ostrm* stream);
TESS_EXPORT int mdat_ostrm_print_mdata_begin(mdat_ostrm* stream, const char* name, const char* type);
TESS_EXPORT int mdat_ostrm_print_mdata_end(mdat_ostrm* stream);
TESS_EXPORT int mdat_ostrm_print_array_begin(mdat_ostrm* stream, int count, const char* name, const char* type);
TESS_EXPORT int mdat_ostrm_print_array_end(mdat_ostrm* stream);
TESS_EXPORT int mdat_ostrm_print_ptr_begin(mdat_ostrm* stream, int has_data, const char* name, const char* type);
TESS_EXPORT int mdat_ostrm_print_ptr_end(mdat_ostrm* stream);

TESS_EXPORT int mdat_ostrm_print_char_vr_(mdat_ostrm* s, char_vr value, const char* name);
TESS_EXPORT int mdat_ostrm_print_uchar_vr_(mdat_ostrm* s, uchar_vr value, const char* name);
TESS_EXPORT int mdat_ostrm_print_short_vr_(mdat_ostrm* s, short_vr value, const char* name);
TESS_EXPORT int mdat_ostrm_print_rcode_vr_(mdat_ostrm* s, short_vr value, const char* name);
TESS_EXPORT int mdat_ostrm_print_ushort_vr_(mdat_ostrm* s, ushort_vr value, const char* name);
TESS_EXPORT int mdat_ostrm_print_keyword_vr_(mdat_ostrm* s, ushort_vr value, const char* name);
TESS_EXPORT int mdat_ostrm_print_long_vr_(mdat_ostrm* s, long_vr value, const char* name);
TESS_EXPORT int mdat_ostrm_print_ulong_vr_(mdat_ostrm* s, ulong_vr value, const char* name);
TESS_EXPORT int mdat_ostrm_print_vlong_vr_(mdat_ostrm* s, const vlong_vr* value, const char* name);
TESS_EXPORT int mdat_ostrm_print_double_vr_(mdat_ostrm* s, double_vr value, const char* name);
TESS_EXPORT int mdat_ostrm_print_CHUNKID_(mdat_ostrm* s, ulong_vr value, const char* name);
TESS_EXPORT int mdat_ostrm_print_FILEXID_(mdat_ostrm* s, long_vr value, const char* name);
TESS_EXPORT int mdat_ostrm_print_FSTYPE_(mdat_ostrm* s, short_vr value, const char* name);
TESS_EXPORT int mdat_ostrm_print_JOBID_(mdat_ostrm* s, long_vr value, const char* name);
TESS_EXPORT int mdat_ostrm_print_NODETYPE_(mdat_ostrm* s, ushort_vr value, const char* name);
TESS_EXPORT int mdat_ostrm_print_PARTITION_(mdat_ostrm* s, ushort_vr value, const char* name);
TESS_EXPORT int mdat_ostrm_print_REQID_(mdat_ostrm* s, short_vr value, const char* name);
TESS_EXPORT int mdat_ostrm_print_TASKID_(mdat_ostrm* s, long_vr value, const char* name);
TESS_EXPORT int mdat_ostrm_print_time_t_(mdat_ostrm* s, time_t value, const char* name);
TESS_EXPORT int mdat_ostrm_print_TIME_X_(mdat_ostrm* s, time_t value, const char* name);
TESS_EXPORT int mdat_ostrm_print_string_vr_(mdat_ostrm* s, const char* bytes, int length, const char* name);
TESS_EXPORT int mdat_ostrm_print_cstring_vr_(mdat_ostrm* s, const char* text, const char* name);

TESS_EXPORT mdat_print_x_glob* mdat_print_x_glob_get(void);
TESS_EXPORT void mdat_print_set_ostrm(mdat_ostrm* stream);
TESS_EXPORT mdat_ostrm* mdat_print_get_ostrm(void);
TESS_EXPORT void mdat_print_delete_ostrm(void);
TESS_EXPORT void mdat_print_set_debug_base(void* word);
TESS_EXPORT void* mdat_print_get_debug_base(void);

TESS_EXPORT int mdat_print_char_vr_(char_vr value, const char* name);
TESS_EXPORT int mdat_print_cstring_vr_(const char* text, const char* name);
TESS_EXPORT int mdat_print_string_vr_(const char* bytes, int length, const char* name);
TESS_EXPORT int mdat_print_uchar_vr_(uchar_vr value, const char* name);
TESS_EXPORT int mdat_print_double_vr_(double_vr value, const char* name);
TESS_EXPORT int mdat_print_rcode_vr_(short_vr value, const char* name);
TESS_EXPORT int mdat_print_short_vr_(short_vr value, const char* name);
TESS_EXPORT int mdat_print_ushort_vr_(ushort_vr value, const char* name);
TESS_EXPORT int mdat_print_keyword_vr_(ushort_vr value, const char* name);
TESS_EXPORT int mdat_print_long_vr_(long_vr value, const char* name);
TESS_EXPORT int mdat_print_ulong_vr_(ulong_vr value, const char* name);
TESS_EXPORT int mdat_print_vlong_vr_(const vlong_vr* value, const char* name);
TESS_EXPORT int mdat_print_CHUNKID_(ulong_vr value, const char* name);
TESS_EXPORT int mdat_print_FILEXID_(long_vr value, const char* name);
TESS_EXPORT int mdat_print_FSTYPE_(short_vr value, const char* name);
TESS_EXPORT int mdat_print_JOBID_(long_vr value, const char* name);
TESS_EXPORT int mdat_print_NODETYPE_(ushort_vr value, const char* name);
TESS_EXPORT int mdat_print_PARTITION_(ushort_vr value, const char* name);
TESS_EXPORT int mdat_print_REQID_(short_vr value, const char* name);
TESS_EXPORT int mdat_print_TASKID_(long_vr value, const char* name);
TESS_EXPORT int mdat_print_time_t_(time_t value, const char* name);
}
