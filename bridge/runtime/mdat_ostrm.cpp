// Output streams of message data (see mdat_ostrm.h). Every element is written piece by piece into
// the print buffer; the path text of the full-path style grows with the levels and is cut back
// when they end.
#include "bridge/runtime/mdat_ostrm.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "bridge/runtime/ms_64bit.h"
#include "bridge/runtime/ms_proc.h"
#include "bridge/runtime/ms_types_db.h"

namespace {
// kTooDeep comes only from mdat_ostrm_x_print_level_begin and means that no level was opened, so
// the caller must leave out both the content and the matching end call. kNoLevel is the answer of
// mdat_ostrm_x_print_level_end at level 0.
constexpr int kTooDeep = 33, kNoLevel = 34;
// Type texts of primitives, full paths and structured strings start switched off; choosing style 2
// adds the full paths.
constexpr unsigned kInitialFlags = MDAT_OSTRM_NAMES | MDAT_OSTRM_DATATYPES | MDAT_OSTRM_INDEXES |
                                   MDAT_OSTRM_NEWLINES | MDAT_OSTRM_STRLEN;

// Indexed by style, with the texts in the member order of mdat_ostrm_punct. A data object x
// without type text that holds a = 1 and b = 2 comes out in style 1 as x={a=(1),b=(2)}. In style 0
// it is x=/ on one line, then "- a=1" and "- b=2" on lines of their own.
const mdat_ostrm_punct kStyles[3] = {
    {"/\n", nullptr, "/...", "- ", "\n", nullptr, "=", nullptr, ":", nullptr, nullptr},
    {"{", "}", "{...}", nullptr, ",", nullptr, "=", nullptr, nullptr, "(", ")"},
    {"/\n", nullptr, "/...", nullptr, "\n", nullptr, nullptr, "<", ">", "(", ")"},
};

// The stream stays null until mdat_print_get_ostrm first needs one or a caller installs its own.
mdat_print_x_glob g_print = {nullptr, reinterpret_cast<void*>(1)};

// Null stands for an absent punctuation text and writes nothing, so entries of the style tables
// can be passed unchecked.
void put(mdat_ostrm* s, const char* text) {
  if (text) ms_buff_sputn(s->buffer, text, static_cast<int>(std::strlen(text)));
}

// Text between the path of a level and the name of an element in it, chosen by the kind of that
// enclosing level. Data objects and pointers give msg->len, a structured string gives text.len,
// and an array gives nothing because its elements are told apart by their index.
const char* levelSeparator(int kind) { return kind == 0 || kind == 2 ? "->" : kind == 1 ? "" : "."; }

// Makes room for n bytes of path and its zero; 0 or 9000 + errno.
int pathRoom(mdat_ostrm* s, int n) {
  // The capacity counts the ending zero: with 64 bytes, a path of 63 characters still fits.
  if (n + 1 <= s->path_capacity) return 0;
  // Doubling is used when it is enough. From 64 bytes, n = 64 gives 128, while n = 200 would not
  // fit into 128 and gives 264.
  int capacity = s->path_capacity * 2 > n + 1 ? s->path_capacity * 2 : n + 64;
  // The result goes into a separate pointer, so after a failure s->path is still valid and still
  // owned by the stream. After success the text may have moved, so callers must take pointers into
  // the path only after this call.
  char* grown = static_cast<char*>(std::realloc(s->path, static_cast<size_t>(capacity)));
  if (grown == nullptr) return 9000 + errno;
  s->path = grown;
  s->path_capacity = capacity;
  return 0;
}

// Prints bytes in quotes, either as one primitive or, with MDAT_OSTRM_STRUCTSTR, as a level of
// kind 3 with the elements len and val. The three bytes a, b and zero come out as (3)"ab." in the
// first form. A negative length counts as 0.
int stringForm(mdat_ostrm* s, const char* bytes, int length, const char* name) {
  if (length < 0) length = 0;
  // The 33 extra bytes cover the length prefix, at most 12 characters for an int, the two quotes
  // and the ending zero.
  size_t size = static_cast<size_t>(length) + 33;
  char* text = static_cast<char*>(std::malloc(size));
  if (text == nullptr) return 9000 + errno;
  int n = 0;
  if (!(s->flags & MDAT_OSTRM_STRUCTSTR) && (s->flags & MDAT_OSTRM_STRLEN))
    n = std::snprintf(text, size, "(%d)", length);
  text[n++] = '"';
  for (int i = 0; i < length; ++i) {
    // A null pointer with a positive length is read as zero bytes, which print as dots. The
    // unsigned type keeps bytes above 127 from reaching isprint as negative numbers, for which it
    // is undefined.
    unsigned char c = static_cast<unsigned char>(bytes ? bytes[i] : 0);
    text[n++] = (c < 128 && std::isprint(c)) || (c == '\n' && (s->flags & MDAT_OSTRM_NEWLINES)) ? static_cast<char>(c)
                                                                                                 : '.';
  }
  text[n++] = '"';
  text[n] = 0;
  int rc;
  if (!(s->flags & MDAT_OSTRM_STRUCTSTR)) {
    rc = mdat_ostrm_x_print_primitive(s, text, name, "string_vr");
  } else {
    rc = mdat_ostrm_x_print_level_begin(s, nullptr, name, (s->flags & MDAT_OSTRM_PRIMTYPES) ? "string_vr" : nullptr, 3);
    if (rc == 0) {
      if (s->flags & MDAT_OSTRM_STRLEN) rc = mdat_ostrm_print_short_vr_(s, static_cast<short_vr>(length), "len");
      if (rc == 0) rc = mdat_ostrm_x_print_primitive(s, text, "val", "buff");
      if (rc == 0) rc = mdat_ostrm_x_print_level_end(s);
    } else if (rc == kTooDeep) {
      // The too-deep marker already stands in for the content and no level was opened, so there is
      // nothing to end and the string counts as printed.
      rc = 0;
    }
  }
  std::free(text);
  return rc;
}

int timeText(mdat_ostrm* s, time_t value, const char* name) {
  char when[64] = "";
  time_t t = value;
  // If vh_ctime gives no text, when stays empty and the value 5 prints as 5().
  if (const char* text = vh_ctime(&t)) {
    std::snprintf(when, sizeof when, "%s", text);
    size_t n = std::strlen(when);
    // Drops the last character, which in the ctime format is a newline and would break the
    // element's line before the closing bracket.
    if (n > 0) when[n - 1] = 0;
  }
  char text[128];
  std::snprintf(text, sizeof text, "%ld(%s)", static_cast<long>(value), when);
  return mdat_ostrm_x_print_primitive(s, text, name, "time_t");
}

}  // namespace

mdat_ostrm* mdat_ostrm_new(ms_buff* buffer, int style) {
  // The zeroed block gives level 0, empty counters and max_level 0, which means that only the
  // table size limits the depth.
  auto* s = static_cast<mdat_ostrm*>(std::calloc(1, sizeof(mdat_ostrm)));
  if (s == nullptr) return nullptr;
  s->path = static_cast<char*>(std::calloc(64, 1));
  s->path_capacity = 64;
  if (buffer == nullptr) {
    buffer = ms_buff_new_msgprint(1, 0, nullptr, 0);
    // Tells mdat_ostrm_delete to delete the buffer as well. A buffer passed in stays the caller's
    // and must outlive the stream, because the delete still flushes it.
    s->owns_buffer = 1;
  }
  s->buffer = buffer;
  if (s->path == nullptr || buffer == nullptr) {
    std::free(s->path);
    std::free(s);
    return nullptr;
  }
  s->flags = kInitialFlags;
  s->kind[0] = 3;
  // Has to come after the flags are set, since style 2 adds MDAT_OSTRM_FULLPATH to them and a
  // later assignment would lose it.
  mdat_ostrm_x_set_style(s, style);
  return s;
}

void mdat_ostrm_delete(mdat_ostrm* stream) {
  if (stream == nullptr) return;
  // The flush needs a live buffer, so it comes before the buffer and the stream are released.
  mdat_ostrm_flush(stream);
  if (stream->owns_buffer) ms_buff_delete(stream->buffer);
  std::free(stream->path);
  std::free(stream);
}

int mdat_ostrm_flush(mdat_ostrm* stream) { return ms_buff_overflow(stream->buffer); }

int mdat_ostrm_x_set_style(mdat_ostrm* stream, int style) {
  stream->style = style;
  if (style == 1) {
    stream->punct = &kStyles[1];
  } else if (style == 2) {
    stream->punct = &kStyles[2];
    stream->flags |= MDAT_OSTRM_FULLPATH;
  } else {
    // Numbers other than 1 and 2 get the tree punctuation, though stream->style keeps the number
    // as given.
    stream->punct = &kStyles[0];
  }
  return 0;
}

const mdat_ostrm_punct* mdat_ostrm_x_glob_get(void) { return kStyles; }

// Writes one element in the order name, type, value, leaving out the parts that are null. A
// level's opener is written here by its first element, not when the level begins; later elements
// write the separator instead. An array arr of two in msg starts in style 0, without types, as
// msg=/ then "- arr=[2]/" then "- - [1]=5".
int mdat_ostrm_x_print_element(mdat_ostrm* s, const char* value, const char* name, const char* type) {
  const mdat_ostrm_punct* p = s->punct;
  int level = s->level;
  // The count goes up before anything else is printed, and both the index below and the path
  // segment in mdat_ostrm_x_print_level_begin rely on that. Top-level elements get neither opener
  // nor separator.
  if (level > 0) put(s, s->element_count[level]++ == 0 ? p->opener : p->separator);
  for (int i = 0; i < level; ++i) put(s, p->indent);
  if (name && (s->flags & MDAT_OSTRM_NAMES)) {
    put(s, p->before_name);
    if (s->flags & MDAT_OSTRM_FULLPATH) {
      // The path holds just the open levels, so the element's own name is added behind it. At
      // level 0 it is empty and needs no separator.
      put(s, s->path);
      if (level > 0) put(s, levelSeparator(s->kind[level]));
    }
    put(s, name);
    // The element is already counted, so indexes start at 1.
    if (s->kind[level] == 1 && (s->flags & MDAT_OSTRM_INDEXES)) {
      char index[16];
      std::snprintf(index, sizeof index, "[%d]", s->element_count[level]);
      put(s, index);
    }
    put(s, p->after_name);
  }
  if (type) {
    put(s, p->before_type);
    put(s, type);
    put(s, p->after_type);
  }
  if (value) {
    put(s, p->before_value);
    put(s, value);
    put(s, p->after_value);
  }
  return 0;
}

int mdat_ostrm_x_print_primitive(mdat_ostrm* s, const char* value, const char* name, const char* type) {
  return mdat_ostrm_x_print_element(s, value, name, (s->flags & MDAT_OSTRM_PRIMTYPES) ? type : nullptr);
}

// Prints the level's heading as an element of the parent, then makes the new level current. After
// 0 the caller owes one mdat_ostrm_x_print_level_end; after kTooDeep it owes none, because the
// level has not changed.
int mdat_ostrm_x_print_level_begin(mdat_ostrm* s, const char* value, const char* name, const char* type, int kind) {
  mdat_ostrm_x_print_element(s, value, name, type);
  int parent = s->level;
  int level = parent + 1;
  // Level 0 uses the first table entry, so at most 255 levels can be open. With max_level 2, a
  // third level gets the marker instead.
  if (level >= MDAT_OSTRM_LEVELS || (s->max_level > 0 && level > s->max_level)) {
    put(s, s->punct->too_deep);
    return kTooDeep;
  }
  s->level = level;
  s->kind[level] = kind;
  s->element_count[level] = 0;
  if (s->flags & MDAT_OSTRM_FULLPATH) {
    char segment[64];
    const char* nm = name ? name : "";
    int prefix = 0;
    std::string_view sep;
    segment[0] = 0;
    if (parent > 0) {
      // The new segment starts where the parent's ends. With msg open (prefix 0, segment 3), the
      // array arr adds "->arr" and gets prefix 3 and segment 5; its first element, with an empty
      // name, adds "[1]" and gets prefix 8 and segment 3.
      prefix = s->prefix_length[parent] + s->segment_length[parent];
      sep = levelSeparator(s->kind[parent]);
      if (s->kind[parent] == 1 && (s->flags & MDAT_OSTRM_INDEXES))
        std::snprintf(segment, sizeof segment, "[%d]", s->element_count[parent]);
    }
    int length = static_cast<int>(sep.size() + std::strlen(nm) + std::strlen(segment));
    if (int rc = pathRoom(s, prefix + length)) return rc;
    // Taken after pathRoom, which may have moved the path.
    char* at = s->path + prefix;
    if (!sep.empty()) std::memcpy(at, sep.data(), sep.size());
    at += sep.size();
    std::memcpy(at, nm, std::strlen(nm));
    at += std::strlen(nm);
    // Copies the index, or an empty text outside arrays; either way it also writes the zero that
    // ends the path.
    std::strcpy(at, segment);
    // Elements of this level and the return from deeper levels both find the end of the path from
    // these two numbers.
    s->prefix_length[level] = prefix;
    s->segment_length[level] = length;
  }
  return 0;
}

int mdat_ostrm_x_print_level_end(mdat_ostrm* s) {
  if (s->level == 0) return kNoLevel;
  put(s, s->punct->closer);
  --s->level;
  if (s->flags & MDAT_OSTRM_FULLPATH) {
    // Cuts the path back to the end of the level that is current again. After arr in msg ends,
    // this is 0 + 3, which leaves msg; at level 0 the path becomes empty.
    int end = s->level > 0 ? s->prefix_length[s->level] + s->segment_length[s->level] : 0;
    s->path[end] = 0;
  }
  return 0;
}

int mdat_ostrm_print_mdata_begin(mdat_ostrm* s, const char* name, const char* type) {
  return mdat_ostrm_x_print_level_begin(s, nullptr, name, (s->flags & MDAT_OSTRM_DATATYPES) ? type : nullptr, 0);
}
int mdat_ostrm_print_mdata_end(mdat_ostrm* s) { return mdat_ostrm_x_print_level_end(s); }

// The element count is shown as the value of the heading, for example [2]. It is text only and is
// not checked against the elements that follow.
int mdat_ostrm_print_array_begin(mdat_ostrm* s, int count, const char* name, const char* type) {
  char value[24];
  std::snprintf(value, sizeof value, "[%d]", count);
  return mdat_ostrm_x_print_level_begin(s, value, name, (s->flags & MDAT_OSTRM_DATATYPES) ? type : nullptr, 1);
}
int mdat_ostrm_print_array_end(mdat_ostrm* s) { return mdat_ostrm_x_print_level_end(s); }

// Opens a level even without data, so the end call is due in both cases. Unlike data objects and
// arrays, the type is passed on whatever MDAT_OSTRM_DATATYPES says.
int mdat_ostrm_print_ptr_begin(mdat_ostrm* s, int has_data, const char* name, const char* type) {
  return mdat_ostrm_x_print_level_begin(s, has_data ? nullptr : "NULL", name, type, 2);
}
int mdat_ostrm_print_ptr_end(mdat_ostrm* s) { return mdat_ostrm_x_print_level_end(s); }

#define PRINTER(fn, ctype, format, cast, typetext)                      \
  int fn(mdat_ostrm* s, ctype value, const char* name) {                \
    char text[128];                                                     \
    std::snprintf(text, sizeof text, format, cast(value));              \
    return mdat_ostrm_x_print_primitive(s, text, name, typetext);       \
  }
// The cast in each row must fit its format, since the value goes through the variable arguments of
// snprintf. A character value of zero ends the text at once and so prints as an empty value.
PRINTER(mdat_ostrm_print_char_vr_, char_vr, "%c", static_cast<char>, "char_vr")
PRINTER(mdat_ostrm_print_uchar_vr_, uchar_vr, "%c", static_cast<unsigned char>, "uchar_vr")
PRINTER(mdat_ostrm_print_short_vr_, short_vr, "%d", static_cast<int>, "short_vr")
PRINTER(mdat_ostrm_print_rcode_vr_, short_vr, "%d", static_cast<int>, "short_vr")
PRINTER(mdat_ostrm_print_ushort_vr_, ushort_vr, "%u", static_cast<unsigned>, "ushort_vr")
PRINTER(mdat_ostrm_print_keyword_vr_, ushort_vr, "%d", static_cast<int>, "keyword_vr")
PRINTER(mdat_ostrm_print_long_vr_, long_vr, "%ld", static_cast<long>, "long_vr")
PRINTER(mdat_ostrm_print_ulong_vr_, ulong_vr, "%lu", static_cast<unsigned long>, "ulong_vr")
PRINTER(mdat_ostrm_print_double_vr_, double_vr, "%g", static_cast<double>, "double_vr")
PRINTER(mdat_ostrm_print_CHUNKID_, ulong_vr, "%ld", static_cast<long>, "CHUNKID")
PRINTER(mdat_ostrm_print_FILEXID_, long_vr, "%ld", static_cast<long>, "FILEXID")
PRINTER(mdat_ostrm_print_FSTYPE_, short_vr, "%d", static_cast<int>, "FSTYPE")
PRINTER(mdat_ostrm_print_PARTITION_, ushort_vr, "%d", static_cast<int>, "PARTITION")
PRINTER(mdat_ostrm_print_REQID_, short_vr, "%d", static_cast<int>, "REQID")
PRINTER(mdat_ostrm_print_TASKID_, long_vr, "%d", static_cast<int>, "TASKID")
#undef PRINTER

int mdat_ostrm_print_vlong_vr_(mdat_ostrm* s, const vlong_vr* value, const char* name) {
  char text[32];
  VARN_print_dec_vlong_vr(text, value);
  return mdat_ostrm_x_print_primitive(s, text, name, "vlong_vr");
}

int mdat_ostrm_print_JOBID_(mdat_ostrm* s, long_vr value, const char* name) {
  char text[128];
  // Decimal, then the same bits in hexadecimal. The step through ulong_vr comes before the
  // widening, so -1 prints as -1(ffffffff) and is not extended to the width of long.
  std::snprintf(text, sizeof text, "%ld(%lx)", static_cast<long>(value),
                static_cast<unsigned long>(static_cast<ulong_vr>(value)));
  return mdat_ostrm_x_print_primitive(s, text, name, "JOBID");
}

int mdat_ostrm_print_NODETYPE_(mdat_ostrm* s, ushort_vr value, const char* name) {
  char text[128];
  std::snprintf(text, sizeof text, "%d(%s)", static_cast<int>(value), ms_get_nodetype_name(value));
  return mdat_ostrm_x_print_primitive(s, text, name, "NODETYPE");
}

int mdat_ostrm_print_time_t_(mdat_ostrm* s, time_t value, const char* name) { return timeText(s, value, name); }
int mdat_ostrm_print_TIME_X_(mdat_ostrm* s, time_t value, const char* name) { return timeText(s, value, name); }

int mdat_ostrm_print_string_vr_(mdat_ostrm* s, const char* bytes, int length, const char* name) {
  return stringForm(s, bytes, length, name);
}

int mdat_ostrm_print_cstring_vr_(mdat_ostrm* s, const char* text, const char* name) {
  // A null text prints like an empty one, as (0)"" with the initial flags.
  return stringForm(s, text, text ? static_cast<int>(std::strlen(text)) : 0, name);
}

// ---- the global print stream ----

mdat_print_x_glob* mdat_print_x_glob_get(void) { return &g_print; }

// Null is ignored. The stream replaced here is not deleted, while mdat_print_delete_ostrm deletes
// whichever stream is installed, so an installed stream must not also be deleted by its owner.
void mdat_print_set_ostrm(mdat_ostrm* stream) {
  if (stream) g_print.stream = stream;
}

mdat_ostrm* mdat_print_get_ostrm(void) {
  // Made on first use with its own buffer and the tree style. After a failure the pointer stays
  // null, so the next call tries again.
  if (g_print.stream == nullptr) g_print.stream = mdat_ostrm_new(nullptr, 0);
  return g_print.stream;
}

void mdat_print_delete_ostrm(void) {
  mdat_ostrm_delete(g_print.stream);
  // Cleared so that the next print call makes a new stream instead of using the freed one.
  g_print.stream = nullptr;
}

void mdat_print_set_debug_base(void* word) { g_print.debug_base = word; }
void* mdat_print_get_debug_base(void) { return g_print.debug_base; }

// Prints on the global stream and flushes; without a stream (no memory) nothing is printed and the
// result is 9000 + ENOMEM.
#define GLOBAL(fn, stream_fn, ctype)                                   \
  int fn(ctype value, const char* name) {                              \
    mdat_ostrm* s = mdat_print_get_ostrm();                            \
    if (s == nullptr) return 9000 + ENOMEM;                            \
    if (int rc = stream_fn(s, value, name)) return rc;                 \
    return mdat_ostrm_flush(s);                                        \
  }
// Each row pairs a global call with the stream printer of the same type. If a level is open on the
// global stream, the value becomes an element of it. An error from the printer returns before the
// flush.
GLOBAL(mdat_print_char_vr_, mdat_ostrm_print_char_vr_, char_vr)
GLOBAL(mdat_print_cstring_vr_, mdat_ostrm_print_cstring_vr_, const char*)
GLOBAL(mdat_print_uchar_vr_, mdat_ostrm_print_uchar_vr_, uchar_vr)
GLOBAL(mdat_print_double_vr_, mdat_ostrm_print_double_vr_, double_vr)
GLOBAL(mdat_print_rcode_vr_, mdat_ostrm_print_rcode_vr_, short_vr)
GLOBAL(mdat_print_short_vr_, mdat_ostrm_print_short_vr_, short_vr)
GLOBAL(mdat_print_ushort_vr_, mdat_ostrm_print_ushort_vr_, ushort_vr)
GLOBAL(mdat_print_keyword_vr_, mdat_ostrm_print_keyword_vr_, ushort_vr)
GLOBAL(mdat_print_long_vr_, mdat_ostrm_print_long_vr_, long_vr)
GLOBAL(mdat_print_ulong_vr_, mdat_ostrm_print_ulong_vr_, ulong_vr)
GLOBAL(mdat_print_vlong_vr_, mdat_ostrm_print_vlong_vr_, const vlong_vr*)
GLOBAL(mdat_print_CHUNKID_, mdat_ostrm_print_CHUNKID_, ulong_vr)
GLOBAL(mdat_print_FILEXID_, mdat_ostrm_print_FILEXID_, long_vr)
GLOBAL(mdat_print_FSTYPE_, mdat_ostrm_print_FSTYPE_, short_vr)
GLOBAL(mdat_print_JOBID_, mdat_ostrm_print_JOBID_, long_vr)
GLOBAL(mdat_print_NODETYPE_, mdat_ostrm_print_NODETYPE_, ushort_vr)
GLOBAL(mdat_print_PARTITION_, mdat_ostrm_print_PARTITION_, ushort_vr)
GLOBAL(mdat_print_REQID_, mdat_ostrm_print_REQID_, short_vr)
GLOBAL(mdat_print_TASKID_, mdat_ostrm_print_TASKID_, long_vr)
GLOBAL(mdat_print_time_t_, mdat_ostrm_print_time_t_, time_t)
#undef GLOBAL

int mdat_print_string_vr_(const char* bytes, int length, const char* name) {
  // Written out because the extra length argument does not fit the macro; the steps are the same.
  mdat_ostrm* s = mdat_print_get_ostrm();
  if (s == nullptr) return 9000 + ENOMEM;
  if (int rc = mdat_ostrm_print_string_vr_(s, bytes, length, name)) return rc;
  return mdat_ostrm_flush(s);
}
