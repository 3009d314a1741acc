// The message data families (see mdat.h). Each family is generated from its field list, so that
// the wire, printed, saved and loaded forms keep one field order; the per-kind helpers below say
// how one field of a kind is written, read, printed, saved and loaded. Bodies are written and read
// through the tracing token functions, which trace each member by name above debug level 2.
#include "bridge/runtime/mdat.h"

#include <cerrno>
#include <cstring>

#include "bridge/runtime/mdat_stree.h"
#include "bridge/runtime/ms_list.h"
#include "bridge/runtime/ms_memor.h"
#include "bridge/runtime/ms_tokinline.h"
#include "bridge/runtime/ms_toks.h"
#include "bridge/runtime/qrnmsg.h"

// Gives each message data type its printing, building, parsing, copying and tree code by expanding
// its field list through macros that pick a put, get, print, save or load helper by field kind.
// Building runs from the message builders into the mdat_create bodies. Parsing runs from the
// message parsers, which take the keyword and reqid, into a parseBody that takes the remaining
// fields. Every body works on a private cursor and stores it back only at the end, so a failed
// body leaves the caller's cursor where it was. The functions share the debug levels, the trace
// buffer and the writable threshold arrays below.
mdat_request_status rsmsgd;
mdat_emsg emsgmsgd;
mdat_msglog msglogmsgd;
// Elements 3 to 7 are read again on each call, so a change takes effect at once. A body parse
// reads element 4 twice: before the fields to trace its name, and after the last one to print the
// filled object. A parse that fails midway therefore shows its name but not the object.
long long mdat_x_glob[8] = {5, 5, 5, 5, 5, 5, 5, 5};
long long svc_x_glob[2] = {5, 5};

namespace {
constexpr int kMsgTrace = 1100;
// A tree load treats this result of mdat_stree_get_mdata_begin as a success with nothing to load:
// it returns 0 at once, with the object untouched and without calling mdat_stree_get_mdata_end. A
// caller that must tell this from a real load should set the object to known values first.
constexpr int kNotMissing = 36;

// ---- writing and reading one field ----
// As the tracing token functions do (X_TOK_*): the token, then above debug level 2 a trace of the
// member, -1 when the token failed; inline, so that a body costs no call per field.
using namespace tessrt::tok;
// The test is strict, so level 3 is the first that traces members. It reads tess_vhdebug_local,
// whereas the operation traces compare vhdebug with their own thresholds, so the two kinds of
// trace are switched separately.
inline bool tracing() { return __builtin_expect(tess_vhdebug_local > 2, 0); }

// The token goes out first and is traced only once it fitted, so the trace never lists a member
// that is not in the buffer. The cast to unsigned affects the trace alone: a 16-bit -1 is traced
// as 65535, while the token function still receives -1.
inline short put_SHORT(const char* n, char** c, char* e, short_vr v) {
  if (k_TOK_putshort(c, e, v) != 0) return -1;
  if (tracing()) vh_debug_msg_ushort_cat(n, static_cast<ushort_vr>(v), debug_buf);
  return 0;
}
// REQID and RCODE fields are plain SHORT tokens on the wire. The separate names exist because the
// field macros paste the kind onto put_, and because printing and tree storage do treat these
// kinds separately.
inline short put_REQID(const char* n, char** c, char* e, short_vr v) { return put_SHORT(n, c, e, v); }
inline short put_RCODE(const char* n, char** c, char* e, short_vr v) { return put_SHORT(n, c, e, v); }
inline short put_LONG(const char* n, char** c, char* e, long_vr v) {
  if (k_TOK_putlong(c, e, v) != 0) return -1;
  if (tracing()) vh_debug_msg_ulong_cat(n, static_cast<ulong_vr>(v), debug_buf);
  return 0;
}
inline short put_JOBID(const char* n, char** c, char* e, long_vr v) { return put_LONG(n, c, e, v); }
inline short put_TASKID(const char* n, char** c, char* e, long_vr v) { return put_LONG(n, c, e, v); }
// The unsigned value travels as the signed value with the same bits, and get_ULONG casts it back.
// With 32-bit types, 4000000000 goes out as -294967296 and comes back as 4000000000.
inline short put_ULONG(const char* n, char** c, char* e, ulong_vr v) { return put_LONG(n, c, e, static_cast<long_vr>(v)); }
// A time survives the round trip only while its value fits long_vr, since the cast drops the
// higher bits before the token is written.
inline short put_TIME(const char* n, char** c, char* e, time_t v) {
  return put_LONG(n, c, e, static_cast<long_vr>(v));  // 32 bits on the wire
}
inline short put_UCHAR(const char* n, char** c, char* e, uchar_vr v) {
  if (k_TOK_putchar(c, e, v) != 0) return -1;
  if (tracing()) vh_debug_msg_char_cat(n, static_cast<char>(v), debug_buf);
  return 0;
}
inline short put_VLONG(const char* n, char** c, char* e, const vlong_vr& v) {
  if (k_TOK_putvlong(c, e, &v) != 0) return -1;
  if (tracing()) vh_debug_msg_vlong_cat(n, &v, debug_buf);
  return 0;
}
// The length goes with the bytes and counts the terminating zero, so "abc" is put with length 4.
// Nothing is measured here; the caller must have set a length that matches the bytes.
inline short put_STRING(const char* n, char** c, char* e, const string_vr& v) {
  if (k_TOK_putstring(c, e, v.bytes, v.length) != 0) return -1;
  if (tracing()) vh_debug_msg_str_cat(n, v.bytes, v.length, 48, debug_buf);
  return 0;
}
inline short put_CHUNK(const char* n, char** c, char* e, const string_vr& v) { return put_STRING(n, c, e, v); }

// The unnamed last parameter is the list number. Every get_ helper accepts it so that one macro
// can call them all, though only get_CHUNK acts on it. The value is read straight into the
// caller's field, before any later field is known to be good.
inline short get_SHORT(const char* n, char** c, short_vr& v, int) {
  if (k_TOK_getshort(c, &v) != 0) return -1;
  if (tracing()) vh_debug_msg_ushort_cat(n, static_cast<ushort_vr>(v), debug_buf);
  return 0;
}
inline short get_REQID(const char* n, char** c, short_vr& v, int l) { return get_SHORT(n, c, v, l); }
inline short get_RCODE(const char* n, char** c, short_vr& v, int l) { return get_SHORT(n, c, v, l); }
inline short get_LONG(const char* n, char** c, long_vr& v, int) {
  if (k_TOK_getlong(c, &v) != 0) return -1;
  if (tracing()) vh_debug_msg_ulong_cat(n, static_cast<ulong_vr>(v), debug_buf);
  return 0;
}
inline short get_JOBID(const char* n, char** c, long_vr& v, int l) { return get_LONG(n, c, v, l); }
inline short get_TASKID(const char* n, char** c, long_vr& v, int l) { return get_LONG(n, c, v, l); }
// Reading through a local leaves the field unchanged when the token is missing or of another kind.
// The local is also needed because get_LONG takes a reference to long_vr, which cannot bind to an
// unsigned field.
inline short get_ULONG(const char* n, char** c, ulong_vr& v, int l) {
  long_vr w;
  if (get_LONG(n, c, w, l) != 0) return -1;
  v = static_cast<ulong_vr>(w);
  return 0;
}
// The local holds the 32-bit wire value and the assignment widens it to time_t. Passing the field
// itself to get_LONG would not work, because the types differ.
inline short get_TIME(const char* n, char** c, time_t& v, int l) {
  long_vr w;
  if (get_LONG(n, c, w, l) != 0) return -1;
  v = w;
  return 0;
}
inline short get_UCHAR(const char* n, char** c, uchar_vr& v, int) {
  char w;
  if (k_TOK_getchar(c, &w) != 0) return -1;
  v = static_cast<uchar_vr>(w);
  if (tracing()) vh_debug_msg_char_cat(n, w, debug_buf);
  return 0;
}
inline short get_VLONG(const char* n, char** c, vlong_vr& v, int) {
  if (k_TOK_getvlong(c, &v) != 0) return -1;
  if (tracing()) vh_debug_msg_vlong_cat(n, &v, debug_buf);
  return 0;
}
// No bytes are copied: the field ends up pointing into the token buffer. That buffer must stay
// alive and unchanged for as long as the parsed object is used, or the string must be copied
// first.
inline short get_STRING(const char* n, char** c, string_vr& v, int) {
  if (k_TOK_getstring(c, &v.bytes, &v.length) != 0) return -1;
  if (tracing()) vh_debug_msg_str_cat(n, v.bytes, v.length, 48, debug_buf);
  return 0;
}
// With list 0 this is an ordinary string that borrows the token buffer. With a list the bytes get
// a block of their own, so the buffer may be reused after the parse. Any nonzero result of the
// allocating call becomes the field's position code in the macro, so a caller cannot tell a failed
// allocation from a missing token.
inline short get_CHUNK(const char* n, char** c, string_vr& v, int list) {
  if (list == 0) return get_STRING(n, c, v, 0);
  return TOK_getstring_alloc(c, &v.bytes, &v.length, list);
}

// ---- printing one field ----
inline int print_REQID(mdat_ostrm* s, short_vr v, const char* n) { return mdat_ostrm_print_REQID_(s, v, n); }
// From here the kinds that share a wire form part ways: an RCODE, a SHORT and a REQID each go to
// their own print function. Changing a field's kind between them keeps the wire bytes but changes
// which print and tree functions handle it.
inline int print_RCODE(mdat_ostrm* s, short_vr v, const char* n) { return mdat_ostrm_print_rcode_vr_(s, v, n); }
inline int print_SHORT(mdat_ostrm* s, short_vr v, const char* n) { return mdat_ostrm_print_short_vr_(s, v, n); }
inline int print_JOBID(mdat_ostrm* s, long_vr v, const char* n) { return mdat_ostrm_print_JOBID_(s, v, n); }
inline int print_TASKID(mdat_ostrm* s, long_vr v, const char* n) { return mdat_ostrm_print_TASKID_(s, v, n); }
inline int print_LONG(mdat_ostrm* s, long_vr v, const char* n) { return mdat_ostrm_print_long_vr_(s, v, n); }
inline int print_ULONG(mdat_ostrm* s, ulong_vr v, const char* n) { return mdat_ostrm_print_ulong_vr_(s, v, n); }
inline int print_UCHAR(mdat_ostrm* s, uchar_vr v, const char* n) { return mdat_ostrm_print_uchar_vr_(s, v, n); }
inline int print_VLONG(mdat_ostrm* s, const vlong_vr& v, const char* n) { return mdat_ostrm_print_vlong_vr_(s, &v, n); }
inline int print_TIME(mdat_ostrm* s, time_t v, const char* n) { return mdat_ostrm_print_time_t_(s, v, n); }
inline int print_STRING(mdat_ostrm* s, const string_vr& v, const char* n) {
  return mdat_ostrm_print_string_vr_(s, v.bytes, v.length, n);
}
// The bytes of a data chunk are never printed.
inline int print_CHUNK(mdat_ostrm* s, const string_vr&, const char* n) {
  // Constant text stands in for the value, so the trace of a chunk that is built or parsed shows
  // that the member exists but none of its content.
  return mdat_ostrm_x_print_primitive(s, "...", n, "...");
}

// ---- saving and loading one field ----
inline short save_REQID(stree* t, short_vr v, const char* n) { return mdat_stree_put_REQID_(t, v, n); }
inline short save_RCODE(stree* t, short_vr v, const char* n) { return mdat_stree_put_rcode_vr_(t, v, n); }
inline short save_SHORT(stree* t, short_vr v, const char* n) { return mdat_stree_put_short_vr_(t, v, n); }
inline short save_JOBID(stree* t, long_vr v, const char* n) { return mdat_stree_put_JOBID_(t, v, n); }
inline short save_TASKID(stree* t, long_vr v, const char* n) { return mdat_stree_put_TASKID_(t, v, n); }
inline short save_LONG(stree* t, long_vr v, const char* n) { return mdat_stree_put_long_vr_(t, v, n); }
inline short save_ULONG(stree* t, ulong_vr v, const char* n) { return mdat_stree_put_ulong_vr_(t, v, n); }
inline short save_UCHAR(stree* t, uchar_vr v, const char* n) { return mdat_stree_put_uchar_vr_(t, v, n); }
inline short save_VLONG(stree* t, const vlong_vr& v, const char* n) { return mdat_stree_put_vlong_vr_(t, &v, n); }
inline short save_TIME(stree* t, time_t v, const char* n) { return mdat_stree_put_time_t_(t, v, n); }
inline short save_STRING(stree* t, const string_vr& v, const char* n) {
  return mdat_stree_put_string_vr_(t, v.bytes, v.length, n);
}
// Unlike printing, saving stores the chunk's real bytes, as for any other string. A saved tree
// therefore holds the full data.
inline short save_CHUNK(stree* t, const string_vr& v, const char* n) { return save_STRING(t, v, n); }

inline short load_REQID(stree* t, short_vr& v, const char* n, int) { return mdat_stree_get_REQID_(t, &v, n); }
inline short load_RCODE(stree* t, short_vr& v, const char* n, int) { return mdat_stree_get_rcode_vr_(t, &v, n); }
inline short load_SHORT(stree* t, short_vr& v, const char* n, int) { return mdat_stree_get_short_vr_(t, &v, n); }
inline short load_JOBID(stree* t, long_vr& v, const char* n, int) { return mdat_stree_get_JOBID_(t, &v, n); }
inline short load_TASKID(stree* t, long_vr& v, const char* n, int) { return mdat_stree_get_TASKID_(t, &v, n); }
inline short load_LONG(stree* t, long_vr& v, const char* n, int) { return mdat_stree_get_long_vr_(t, &v, n); }
inline short load_ULONG(stree* t, ulong_vr& v, const char* n, int) { return mdat_stree_get_ulong_vr_(t, &v, n); }
inline short load_UCHAR(stree* t, uchar_vr& v, const char* n, int) { return mdat_stree_get_uchar_vr_(t, &v, n); }
inline short load_VLONG(stree* t, vlong_vr& v, const char* n, int) { return mdat_stree_get_vlong_vr_(t, &v, n); }
inline short load_TIME(stree* t, time_t& v, const char* n, int) { return mdat_stree_get_time_t_(t, &v, n); }
// The local is needed because the tree hands out const bytes while string_vr holds a plain
// pointer. The pointer is stored only on success. The bytes remain the tree's, so they must not be
// written or freed through the object, and the object must not outlive the tree.
inline short load_STRING(stree* t, string_vr& v, const char* n, int) {
  const char* bytes = nullptr;
  short rc = mdat_stree_get_bstring_vr_(t, &bytes, &v.length, n);
  if (rc == 0) v.bytes = const_cast<char*>(bytes);  // the tree's own bytes
  return rc;
}
// This is the one load helper that uses list. It passes the number on, so the choice between a new
// block on the list and a pointer into the tree is made by the tree function.
inline short load_CHUNK(stree* t, string_vr& v, const char* n, int list) {
  return mdat_stree_get_string_vr_(t, &v.bytes, &v.length, n, list);
}

// The test includes the threshold itself: with the starting value 5, vhdebug 5 traces and 4 does
// not. Raising one array element silences one operation without touching the rest.
bool traceAt(long long threshold) { return vhdebug >= threshold; }

void trace(const char* operation) { msg_print(kMsgTrace, "GEN", 0, operation); }

}  // namespace

// ---- the generated families ----

#define MDAT_CREATE_FIELD(kind, n) \
  if (put_##kind(#n, &p, end, object->n) != 0) return code; \
  --code;
// The code starts at -3 and drops by one after each field that succeeded, so it names the position
// of the failure. For emsg, a bad emsgnum gives -3 and a bad modulename, the third field, gives
// -5; for msglog the eighteenth and last field gives -20. Fields before the failure have already
// been overwritten in the object, so after an error its content is a mix of new and old.
#define MDAT_PARSE_FIELD(kind, n) \
  if (get_##kind(#n, &p, object->n, list) != 0) return code; \
  --code;
// Any nonzero result stops the printing and is returned as it is. A result of 33 from
// mdat_ostrm_print_mdata_begin is handled before the fields: the object is skipped and 0 returned,
// with no matching end call.
#define MDAT_PRINT_FIELD(kind, n) \
  if (int rc = print_##kind(stream, object->n, #n)) return rc;
// The member's name in the field list is also the name it is saved and loaded under, so renaming a
// member changes the saved form as well as the struct. The record's own name is the key argument,
// or the type name when key is null: "emsg" for an mdat_emsg.
#define MDAT_SAVE_FIELD(kind, n) \
  if (short rc = save_##kind(tree, object->n, #n)) return rc;
// Tree errors are passed on unchanged, not turned into position codes as in parsing. As there, the
// members loaded before the error keep their new values.
#define MDAT_LOAD_FIELD(kind, n) \
  if (short rc = load_##kind(tree, object->n, #n, list)) return rc;

// In msgParse, keyword 0 means that start is already at the reqid, so no keyword is read or
// compared. Otherwise the expected value is cut to a short before the comparison, because the
// token yields a short. The returned codes do not overlap: 3 means another keyword, -1 and -2 the
// keyword and reqid, -3 and below the body. A message builder that fails leaves the tokens already
// written in the buffer, so the content counts only when the result is positive.
#define MDAT_FAMILY(T)                                                                             \
  namespace {                                                                                      \
  int parseBody_##T(char** cursor, mdat_##T* object, int list) {                                   \
    (void)list;                                                                                    \
    if (traceAt(mdat_x_glob[4])) trace("mdat_parse_" #T);                                          \
    char* p = *cursor;                                                                             \
    int code = -3;                                                                                 \
    MDAT_FIELDS_##T(MDAT_PARSE_FIELD)(void) code;                                                  \
    *cursor = p;                                                                                   \
    if (traceAt(mdat_x_glob[4])) mdat_print_##T(object, "dat_p");                                  \
    return 0;                                                                                      \
  }                                                                                                \
  int msgParse_##T(char* start, mdat_##T* object, int list, int keyword) {                         \
    if (traceAt(mdat_x_glob[7])) trace("mdat_msg_parse_" #T);                                      \
    char* p = start;                                                                               \
    if (keyword != 0) {                                                                            \
      if (traceAt(mdat_x_glob[7])) mdat_print_keyword_vr_(static_cast<ushort_vr>(keyword), "keyword"); \
      short found;                                                                                 \
      if (k_TOK_getkeyword(&p, &found) != 0) return -1;                                              \
      if (found != static_cast<short>(keyword)) return 3;                                          \
    }                                                                                              \
    if (get_REQID("reqid", &p, object->reqid, 0) != 0) return -2;                               \
    return parseBody_##T(&p, object, list);                                                        \
  }                                                                                                \
  short loadTree_##T(stree* tree, mdat_##T* object, const char* key, int list) {                   \
    (void)list;                                                                                    \
    short rc = mdat_stree_get_mdata_begin(tree, key ? key : #T);                                   \
    if (rc == kNotMissing) return 0;                                                               \
    if (rc != 0) return rc;                                                                        \
    if ((rc = load_REQID(tree, object->reqid, "reqid", list))) return rc;                          \
    MDAT_FIELDS_##T(MDAT_LOAD_FIELD) return mdat_stree_get_mdata_end(tree);                        \
  }                                                                                                \
  }                                                                                                \
  int mdat_ostrm_print_##T(mdat_ostrm* stream, const mdat_##T* object, const char* name) {         \
    int begin = mdat_ostrm_print_mdata_begin(stream, name, "mdat_" #T);                            \
    if (begin == 33) return 0;                                                                     \
    if (begin != 0) return begin;                                                                  \
    if (int rc = print_REQID(stream, object->reqid, "reqid")) return rc;                           \
    MDAT_FIELDS_##T(MDAT_PRINT_FIELD) return mdat_ostrm_print_mdata_end(stream);                   \
  }                                                                                                \
  int mdat_print_##T(const mdat_##T* object, const char* name) {                                   \
    mdat_ostrm* stream = mdat_print_get_ostrm();                                                   \
    if (stream == nullptr) return 9000 + ENOMEM;                                                   \
    if (int rc = mdat_ostrm_print_##T(stream, object, name)) return rc;                            \
    return mdat_ostrm_flush(stream);                                                               \
  }                                                                                                \
  int mdat_create_##T(char** cursor, char* end, const mdat_##T* object) {                          \
    if (traceAt(mdat_x_glob[3])) {                                                                 \
      trace("mdat_create_" #T);                                                                    \
      mdat_print_##T(object, "dat_p");                                                             \
    }                                                                                              \
    char* p = *cursor;                                                                             \
    int code = -3;                                                                                 \
    MDAT_FIELDS_##T(MDAT_CREATE_FIELD)(void) code;                                                 \
    *cursor = p;                                                                                   \
    return 0;                                                                                      \
  }                                                                                                \
  int mdat_msg_create_##T(const mdat_##T* object, char* start, char* end, int keyword) {           \
    if (traceAt(mdat_x_glob[6])) {                                                                 \
      trace("mdat_msg_create_" #T);                                                                \
      mdat_print_keyword_vr_(static_cast<ushort_vr>(keyword), "keyword");                          \
    }                                                                                              \
    char* p = start;                                                                               \
    if (k_TOK_putkeyword(&p, end, keyword) != 0) return -1;                             \
    if (put_REQID("reqid", &p, end, object->reqid) != 0) return -2;                           \
    if (int rc = mdat_create_##T(&p, end, object)) return rc;                                      \
    return static_cast<int>(p - start);                                                            \
  }                                                                                                \
  short mdat_stree_put_##T(stree* tree, const mdat_##T* object, const char* key) {                 \
    if (short rc = mdat_stree_put_mdata_begin(tree, key ? key : #T)) return rc;                    \
    if (short rc = save_REQID(tree, object->reqid, "reqid")) return rc;                            \
    MDAT_FIELDS_##T(MDAT_SAVE_FIELD) return mdat_stree_put_mdata_end(tree);                        \
  }

// This must come before the wrappers and message kinds below, which call the parseBody, msgParse
// and loadTree functions it defines. A field added to a list reaches the struct, wire, print and
// tree forms together. Placed last it keeps the earlier error codes, while in the middle it shifts
// the codes and wire positions after it. A new field kind needs a MDAT_CTYPE_ entry and put_,
// get_, print_, save_ and load_ helpers.
MDAT_DATA_TYPES(MDAT_FAMILY)

#define MDAT_PLAIN(T)                                                                              \
  int mdat_copy_##T(mdat_##T* destination, const mdat_##T* source) {                              \
    if (traceAt(mdat_x_glob[5])) trace("mdat_copy_" #T);                                           \
    *destination = *source; /* strings share their bytes */                                        \
    return 0;                                                                                      \
  }                                                                                                \
  int mdat_parse_##T(char** cursor, mdat_##T* object) { return parseBody_##T(cursor, object, 0); } \
  int mdat_msg_parse_##T(char* start, mdat_##T* object, int keyword) {                             \
    return msgParse_##T(start, object, 0, keyword);                                                \
  }                                                                                                \
  short mdat_stree_get_##T(stree* tree, mdat_##T* object, const char* key) {                       \
    return loadTree_##T(tree, object, key, 0);                                                     \
  }
MDAT_PLAIN(request_status)
MDAT_PLAIN(next_file_list)
MDAT_PLAIN(jobtask)
MDAT_PLAIN(srjobtask)
MDAT_PLAIN(lgctl)
MDAT_PLAIN(emsg)
MDAT_PLAIN(msglog)
#undef MDAT_PLAIN

namespace {
// Copies a chunk string: a new block of the source length on list, or the destination's own block
// with list 0; bytes up to the first zero, the rest of the block zeros.
void copyChunkString(string_vr& to, const string_vr& from, int list) {
  // The destination pointer is cleared before the source is read, so with a list the two must be
  // different strings. Its old block is neither reused nor freed here. A length of zero or less
  // allocates nothing and leaves a null pointer with the source's length.
  if (list != 0) {
    to.bytes = nullptr;
    if (from.length > 0) {
      void* block = MEM_malloc(from.length);
      if (block == nullptr) {
        to.length = 0;  // no copy could be made: the destination holds no string
        return;
      }
      // Until the push succeeds nothing but this function knows the block, so a failed push has to
      // free it here. After a successful push the block belongs to the list, and the destination
      // merely points to it.
      if (list_push(list, block) != 0) {
        MEM_free(block);
        to.length = 0;
        return;
      }
      to.bytes = static_cast<char*>(block);
    }
  }
  // The length is taken over even when no bytes follow. With list 0 and a null destination
  // pointer, the result is the source's length beside a null pointer, so readers must check the
  // pointer too.
  to.length = from.length;
  if (to.bytes == nullptr || from.length <= 0) return;
  // Example: length 10 with "abc" gives n = 3, so three bytes are copied and seven zeros follow.
  // For a, b, zero, c, d and length 5, n is 2 and the c and d become zeros. Without a zero within
  // the length, n equals the length and the copy has no terminator either. A null source with a
  // positive length gives a block of zeros. With list 0 the destination's block must hold at least
  // the source's length, as its old length is not consulted.
  size_t n = from.bytes ? strnlen(from.bytes, static_cast<size_t>(from.length)) : 0;
  if (n > 0) std::memcpy(to.bytes, from.bytes, n);
  std::memset(to.bytes + n, 0, static_cast<size_t>(from.length) - n);
}
}  // namespace

int mdat_copy_data_chunk(mdat_data_chunk* destination, const mdat_data_chunk* source, int list) {
  if (traceAt(mdat_x_glob[5])) trace("mdat_copy_data_chunk");
  // The members are copied one by one because assigning the whole struct would replace the
  // destination's string pointers, which list 0 must keep to fill the blocks they point to. A
  // member added to the data_chunk list therefore has to be added here by hand.
  destination->reqid = source->reqid;
  destination->offset = source->offset;
  destination->reserved_ulong1 = source->reserved_ulong1;
  copyChunkString(destination->data, source->data, list);
  copyChunkString(destination->reserved1, source->reserved1, list);
  // The result is 0 even when a string could not be copied. A caller can detect that by a
  // destination length of 0 where the source length is positive.
  return 0;
}

// With a list, strings taken before a failure stay on it. If reserved1 cannot be read the result
// is -5, and the block already made for data is released only with the list.
int mdat_parse_data_chunk(char** cursor, mdat_data_chunk* object, int list) {
  return parseBody_data_chunk(cursor, object, list);
}
int mdat_msg_parse_data_chunk(char* start, mdat_data_chunk* object, int list, int keyword) {
  return msgParse_data_chunk(start, object, list, keyword);
}
// A null key looks for the record under "data_chunk", the name that mdat_stree_put_data_chunk uses
// for a null key, so both sides must pass the same key or both none.
short mdat_stree_get_data_chunk(stree* tree, mdat_data_chunk* object, const char* key, int list) {
  return loadTree_data_chunk(tree, object, key, list);
}

// ---- the message kinds ----

#define MDAT_KIND(K, keyword, T)                                                                   \
  int msg_create_##K(const mdat_##T* object, char* start, char* end) {                             \
    if (traceAt(svc_x_glob[0])) {                                                                  \
      trace("msg_create_" #K);                                                                     \
      mdat_print_keyword_vr_(keyword, "keyword");                                                  \
    }                                                                                              \
    char* p = start;                                                                               \
    if (k_TOK_putkeyword(&p, end, keyword) != 0) return -1;                                          \
    if (put_REQID("reqid", &p, end, object->reqid) != 0) return -2;                           \
    if (int rc = mdat_create_##T(&p, end, object)) return rc;                                      \
    return static_cast<int>(p - start);                                                            \
  }                                                                                                \
  int msg_parse_##K(char* position, mdat_##T* object) {                                            \
    if (traceAt(svc_x_glob[1])) trace("msg_parse_" #K);                                            \
    char* p = position;                                                                            \
    if (get_REQID("reqid", &p, object->reqid, 0) != 0) return -2;                               \
    return parseBody_##T(&p, object, 0);                                                           \
  }
// A kind builder writes the same tokens as the type's mdat_msg_create function given that keyword:
// lg_debug equals lgctl with 3701, and only the trace settings differ. The kind parser never sees
// the keyword, so the caller must have read it and chosen the right parser. Given a message of
// another kind, it fails only if some token does not match the expected field.
MDAT_MESSAGE_KINDS(MDAT_KIND)
#undef MDAT_KIND
