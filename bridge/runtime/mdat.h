// Message data families: the product's messages as fixed records of portable-typed fields, and
// for each data type the same operations: copy, print on an output stream, build into and parse
// from a token stream, save into and load from a string tree. A message is a KEYWORD token with
// the message type, a SHORT token with the request id, then the other fields as tokens in
// declaration order. Message kinds pair a fixed keyword with a data type's build and parse.
//
// Wire notes that peers rely on: a time_t travels as a 32-bit LONG (parsing widens it back), and
// emsg_log and msglog_startwatch_response share the keyword 3371 with one emsg body (a receiver
// tells them apart by context).
//
// Results: builders answer the bytes written, -1 (keyword), -2 (reqid) or the body's -3, -4, ...
// for the first, second, ... field after reqid that did not fit; parsers answer 0, -1 no KEYWORD,
// 3 another keyword, -2 no reqid, or -3, -4, ... for the field that is missing or of another kind.
// A cursor moves only when the whole body succeeded.
//
// The operations are generated per data type T from its field list: mdat_copy_T, mdat_ostrm_print_T,
// mdat_print_T, mdat_create_T, mdat_parse_T, mdat_msg_create_T, mdat_msg_parse_T, mdat_stree_put_T
// and mdat_stree_get_T (so mdat_create_request_status, mdat_print_request_status,
// mdat_parse_request_status, mdat_stree_get_emsg, ...), and msg_create_K and msg_parse_K per message
// kind K (msg_create_emsg_log, msg_parse_request_status, ...). They live in mdat_families.cpp.
#pragma once

#include <ctime>

#include "bridge/runtime/mdat_ostrm.h"
#include "bridge/runtime/ms_types.h"
#include "bridge/runtime/stree.h"
#include "bridge/runtime/tessexport.h"

extern "C" {
typedef short_vr REQID;
typedef short_vr rcode_vr;
typedef long_vr JOBID;
typedef long_vr TASKID;

// A counted string: the length counts the terminating zero (0: absent).
struct string_vr {
  short_vr length;
  char* bytes;
};

// The fields of each data type after reqid, in wire order: F(kind, name). Kinds: REQID, RCODE,
// SHORT, JOBID, TASKID, LONG, ULONG, UCHAR, VLONG, TIME, STRING, and CHUNK (a string of a data
// chunk, copied and loaded onto a list).
#define MDAT_FIELDS_request_status(F) F(RCODE, reqrc) F(STRING, req_msgp)
#define MDAT_FIELDS_next_file_list(F) F(SHORT, numfiles) F(LONG, flags)
#define MDAT_FIELDS_jobtask(F) F(JOBID, jobid) F(TASKID, taskid)
#define MDAT_FIELDS_srjobtask(F) F(JOBID, jobid) F(TASKID, taskid) F(SHORT, reqrc) F(SHORT, msg_flag)
#define MDAT_FIELDS_data_chunk(F) F(VLONG, offset) F(CHUNK, data) F(CHUNK, reserved1) F(ULONG, reserved_ulong1)
#define MDAT_FIELDS_lgctl(F) F(STRING, requestor) F(TIME, request_time) F(SHORT, parm1) F(SHORT, parm2)
#define MDAT_FIELDS_emsg(F) \
  F(SHORT, emsgnum) F(UCHAR, emsgclass) F(STRING, modulename) F(SHORT, moduleid) F(JOBID, jobid) F(STRING, emsg)
#define MDAT_FIELDS_msglog(F)                                                                                   \
  F(STRING, requestor) F(TIME, request_time) F(SHORT, emsgnum) F(STRING, emsgclass) F(STRING, nodeaddr)         \
  F(STRING, modulename) F(SHORT, moduleid) F(JOBID, jobid) F(LONG, logsize) F(STRING, emsg) F(LONG, offset)     \
  F(SHORT, numrecs) F(STRING, mailcmd) F(STRING, mailaddr) F(STRING, jobname) F(SHORT, jobtype) F(SHORT, rc)    \
  F(STRING, logical_drive_id)

#define MDAT_CTYPE_REQID REQID
#define MDAT_CTYPE_RCODE rcode_vr
#define MDAT_CTYPE_SHORT short_vr
#define MDAT_CTYPE_JOBID JOBID
#define MDAT_CTYPE_TASKID TASKID
#define MDAT_CTYPE_LONG long_vr
#define MDAT_CTYPE_ULONG ulong_vr
#define MDAT_CTYPE_UCHAR uchar_vr
#define MDAT_CTYPE_VLONG vlong_vr
#define MDAT_CTYPE_TIME time_t
#define MDAT_CTYPE_STRING string_vr
#define MDAT_CTYPE_CHUNK string_vr
#define MDAT_MEMBER(kind, name) MDAT_CTYPE_##kind name;

#define MDAT_DATA_TYPES(X) \
  X(request_status) X(next_file_list) X(jobtask) X(srjobtask) X(data_chunk) X(lgctl) X(emsg) X(msglog)

#define MDAT_STRUCT(T)      \
  struct mdat_##T {         \
    REQID reqid;            \
    MDAT_FIELDS_##T(MDAT_MEMBER) \
  };
MDAT_DATA_TYPES(MDAT_STRUCT)
#undef MDAT_STRUCT

// The operations of each data type except data_chunk, whose copy, parse and tree load take a list.
#define MDAT_DECLARE(T)                                                                                       \
  TESS_EXPORT int mdat_ostrm_print_##T(mdat_ostrm* stream, const mdat_##T* object, const char* name);         \
  TESS_EXPORT int mdat_print_##T(const mdat_##T* object, const char* name);                                   \
  TESS_EXPORT int mdat_create_##T(char** cursor, char* end, const mdat_##T* object);                          \
  TESS_EXPORT int mdat_msg_create_##T(const mdat_##T* object, char* start, char* end, int keyword);           \
  TESS_EXPORT short mdat_stree_put_##T(stree* tree, const mdat_##T* object, const char* key);
MDAT_DATA_TYPES(MDAT_DECLARE)
#undef MDAT_DECLARE
#define MDAT_DECLARE_PLAIN(T)                                                                                 \
  TESS_EXPORT int mdat_copy_##T(mdat_##T* destination, const mdat_##T* source);                               \
  TESS_EXPORT int mdat_parse_##T(char** cursor, mdat_##T* object);                                            \
  TESS_EXPORT int mdat_msg_parse_##T(char* start, mdat_##T* object, int keyword);                             \
  TESS_EXPORT short mdat_stree_get_##T(stree* tree, mdat_##T* object, const char* key);
MDAT_DECLARE_PLAIN(request_status)
MDAT_DECLARE_PLAIN(next_file_list)
MDAT_DECLARE_PLAIN(jobtask)
MDAT_DECLARE_PLAIN(srjobtask)
MDAT_DECLARE_PLAIN(lgctl)
MDAT_DECLARE_PLAIN(emsg)
MDAT_DECLARE_PLAIN(msglog)
#undef MDAT_DECLARE_PLAIN
// With a list, the strings are new blocks on it; with 0 they point into the source (parse: the
// token buffer) or, for the copy, into the blocks the destination already has.
TESS_EXPORT int mdat_copy_data_chunk(mdat_data_chunk* destination, const mdat_data_chunk* source, int list);
TESS_EXPORT int mdat_parse_data_chunk(char** cursor, mdat_data_chunk* object, int list);
TESS_EXPORT int mdat_msg_parse_data_chunk(char* start, mdat_data_chunk* object, int list, int keyword);
TESS_EXPORT short mdat_stree_get_data_chunk(stree* tree, mdat_data_chunk* object, const char* key, int list);

// The message kinds: K(kind, keyword, data type).
#define MDAT_MESSAGE_KINDS(K)                                                                                    \
  K(next_file_list, 1011, next_file_list) K(emsg_log, 3371, emsg) K(msglog_startwatch_response, 3371, emsg)     \
  K(emsg_startwatch, 3378, emsg) K(emsg_stopwatch, 3379, emsg) K(request_status, 3580, request_status)          \
  K(msglog_mailfile, 3679, msglog) K(msglog_open, 3680, msglog) K(msglog_close, 3681, msglog)                   \
  K(msglog_read, 3682, msglog) K(msglog_delete, 3683, msglog) K(msglog_list, 3684, msglog)                      \
  K(msglog_get, 3685, msglog) K(msglog_read_response, 3686, msglog) K(msglog_list_response, 3687, msglog)       \
  K(msglog_get_response, 3688, msglog) K(msglog_stat, 3691, msglog) K(msglog_stat_response, 3692, msglog)       \
  K(msglog_listlastmsgs, 3693, msglog) K(msglog_listlastmsgs_response, 3694, msglog)                            \
  K(msglog_startwatch, 3695, msglog) K(msglog_shutdown, 3696, msglog) K(msglog_logbackup, 3697, msglog)         \
  K(msglog_mail, 3698, msglog) K(msglog_mailone, 3699, msglog) K(lg_shutdown, 3700, lgctl)                      \
  K(lg_debug, 3701, lgctl) K(lg_flush, 3702, lgctl)

// msg_create_K builds the whole message; msg_parse_K starts after the KEYWORD token.
#define MDAT_DECLARE_KIND(K, keyword, T)                                               \
  TESS_EXPORT int msg_create_##K(const mdat_##T* object, char* start, char* end);      \
  TESS_EXPORT int msg_parse_##K(char* position, mdat_##T* object);
MDAT_MESSAGE_KINDS(MDAT_DECLARE_KIND)
#undef MDAT_DECLARE_KIND

// The records the catalogue and a hosting program fill.
TESS_EXPORT extern mdat_request_status rsmsgd;
TESS_EXPORT extern mdat_emsg emsgmsgd;
TESS_EXPORT extern mdat_msglog msglogmsgd;

// Trace thresholds against vhdebug: the fourth to eighth of mdat_x_glob gate the body builds,
// body parses, copies, message builds and message parses; svc_x_glob the kind builders and
// parsers. All start at 5.
TESS_EXPORT extern long long mdat_x_glob[8];
TESS_EXPORT extern long long svc_x_glob[2];
}
