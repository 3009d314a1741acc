// Message descriptors and message transport (see ms_msgd.h). A received record is walked token by
// token against its length before a parser reads it: parsers trust the bytes they are given.
#include "bridge/runtime/ms_msgd.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge/runtime/ms_list.h"
#include "bridge/runtime/ms_memor.h"
#include "bridge/runtime/ms_proc.h"
#include "bridge/runtime/ms_toks.h"
#include "bridge/runtime/qrnmsg.h"
#include "bridge/tesscomm/tesscomm.h"

namespace {
// Carries messages between a connection and a descriptor and hands them to the functions named in
// a message or command table. The calls that take a connection id find the connection and go
// through its function pointers; the TESSCOMM and file functions below have the parameters those
// pointers are called with. State travels in the descriptor: receiving records the connection,
// entry and type, and processing and discarding depend on them, so a receive has to come first. A
// successful send or receive is also counted in the connection's statistics.
constexpr int kMsgTrace = 1100, kMsgRuntimeCall = 1031, kMsgNoMemory = 1032, kMsgSent = 1505, kMsgReceived = 1506,
              kMsgTooManyArgs = 1507, kMsgArgument = 1508, kMsgStat = 1513, kMsgStatTotals = 1514,
              kMsgStatsFull = 1515, kMsgNotInTable = 1520, kMsgNoBuild = 1521, kMsgNoParse = 1522,
              kMsgBuildFailed = 1523, kMsgParseFailed = 1524, kMsgUnknownCommand = 1530;
constexpr int kDefaultBuffer = 31744;

void trace(const char* operation) {
  if (vhdebug > 2) msg_print(kMsgTrace, vh_mod_id, 0, operation);
}

// On a nonzero lookup code the result is null and rc holds that code, which the callers return
// unchanged.
ms_connection* findConnection(int id, int& rc) {
  ms_connection* c = nullptr;
  rc = ms_find_connection(ms_conn_hndl, 1, id, &c);
  return rc == 0 ? c : nullptr;
}

// Identifies the descriptor's message in the connection's table: 0, or 110 after message 1520.
int identify(ms_connection* c, ms_msgd* d, const ms_msg_entry** entry) {
  d->msgversion = static_cast<short>(c->msgversion);
  void* name = nullptr;
  auto* e = static_cast<const ms_msg_entry*>(ms_get_msg_entry(d, 0, c->msg_table, &name));
  if (e == nullptr) {
    msg_print(kMsgNotInTable, vh_mod_id, c->jobid, d->type);
    return 110;
  }
  // The descriptor keeps a pointer into the connection's table, not a copy, so the table must
  // outlive the descriptor's use of it.
  d->entry = e;
  d->type = e->type;
  // The name field has 49 bytes, so 48 characters and the NUL fit; an entry without a name gives
  // an empty one.
  std::snprintf(d->name, sizeof d->name, "%.48s", e->name ? e->name : "");
  *entry = e;
  return 0;
}

int ioFailure(ms_connection* c, const char* call) {
  // Saved first, because the message calls below may change errno before it is printed.
  int error = errno;
  msg_print_syserr(error, vh_mod_id, c->jobid);
  msg_print(kMsgRuntimeCall, vh_mod_id, c->jobid, call, error);
  return 10001;
}

// One scan for both table kinds. The two entry structs differ in size, so a table has to be
// stepped with its own type; commands selects which one.
void* lookup(void* key, int mode, void* table, void** out, bool commands) {
  if (out) *out = nullptr;
  if (table == nullptr) return nullptr;
  if (commands) {
    for (auto* e = static_cast<ms_cmd_entry*>(table); e->type != 0; ++e) {
      // Of a mode 0 key only the type is read, so a blank descriptor with its type set is enough,
      // as ms_print_msg_stats passes. Type 0 can't be found, since it ends the table.
      if (mode == 0 && e->type == static_cast<ms_msgd*>(key)->type) {
        if (out) *out = const_cast<char*>(e->name);
        return e;
      }
      // The comparison is case-sensitive; ms_read_file_msg upper-cases its word before it asks.
      if (mode == 1 && e->name && std::strcmp(e->name, static_cast<const char*>(key)) == 0) {
        if (out) *out = e;
        return e;
      }
    }
    return nullptr;
  }
  for (auto* e = static_cast<ms_msg_entry*>(table); e->type != 0; ++e) {
    if (mode == 0 && e->type == static_cast<ms_msgd*>(key)->type) {
      if (out) *out = const_cast<char*>(e->name);
      return e;
    }
    if (mode == 1 && e->name && std::strcmp(e->name, static_cast<const char*>(key)) == 0) {
      if (out) *out = e;
      return e;
    }
  }
  return nullptr;
}
}  // namespace

void* ms_get_msg_entry(void* key, int mode, void* table, void** out) { return lookup(key, mode, table, out, false); }
void* ms_get_cmd_entry(void* key, int mode, void* table, void** out) { return lookup(key, mode, table, out, true); }

// Makes one block that holds the descriptor, then the argument pointers, then the buffer, so the
// three live and go together.
int ms_create_msgd(int size, int slots, const char* separators, int list, int alloc_list, ms_msgd** descriptor) {
  trace("ms_create_msgd");
  *descriptor = nullptr;
  if (size <= 0) size = kDefaultBuffer;
  if (slots < 0) slots = 0;
  // One pointer more than slots, for the null that ms_create_argv writes after the last argument:
  // 4 slots take 5 pointers.
  size_t total = sizeof(ms_msgd) + sizeof(char*) * (static_cast<size_t>(slots) + 1) + static_cast<size_t>(size);
  void* block = nullptr;
  if (alloc_list != 0) {
    if (MEM_malloc_list(static_cast<int>(total), &block, alloc_list) != 0) block = nullptr;
  } else {
    block = MEM_malloc(static_cast<int>(total));
  }
  if (block == nullptr) {
    msg_print(kMsgNoMemory, vh_mod_id, 0, static_cast<int>(total));
    return -1;
  }
  // Zeroing leaves entry, data and the argument vector null until something sets them.
  std::memset(block, 0, total);
  auto* d = static_cast<ms_msgd*>(block);
  // List 0 asks for a new list handle; any other value is used as given.
  if (list == 0) {
    short h = list_gethandle();
    if (h < 0) {
      msg_print(kMsgRuntimeCall, vh_mod_id, 0, "list_gethandle", h);
      // Only a plain allocation is released here; a block taken from alloc_list stays with that
      // list.
      if (alloc_list == 0) MEM_free(block);
      return -1;
    }
    list = h;
  }
  d->list = static_cast<short>(list);
  d->slots = static_cast<short>(slots);
  d->argv = reinterpret_cast<char**>(d + 1);
  d->buffer = reinterpret_cast<char*>(d->argv + slots + 1);
  d->size = size;
  d->start = d->parse = d->end = d->buffer;
  // Keeps at most 15 separator characters; null means a single blank.
  std::snprintf(d->separators, sizeof d->separators, "%.15s", separators ? separators : " ");
  *descriptor = d;
  return 0;
}

int ms_send_msg(int id, ms_msgd* d) {
  trace("ms_send_msg");
  int rc;
  ms_connection* c = findConnection(id, rc);
  if (c == nullptr) return rc;
  d->entry = nullptr;
  d->conn_id = id;
  if (c->send == nullptr) return 104;
  rc = c->send(c, d);
  // Stamped after a failed send too, while the counters and last_send change only on success.
  c->last_activity = vh_time(nullptr);
  if (rc == 0) {
    ++c->sent;
    c->last_send = c->last_activity;
    // Has to follow the send, because building the message is what settles d->type and d->length
    // for a TESSCOMM connection.
    ms_update_msg_stats(c, 0, d);
    if (vhdebug > 1) msg_print(kMsgSent, vh_mod_id, c->jobid, d->name, c->modname, c->host, id);
  }
  return rc;
}

int ms_recv_msg(int id, int list, ms_msgd* d) {
  trace("ms_recv_msg");
  int rc;
  ms_connection* c = findConnection(id, rc);
  if (c == nullptr) return rc;
  // Forgets the previous message's entry, so a receive that fails can't leave it to be processed
  // again.
  d->entry = nullptr;
  d->conn_id = id;
  if (c->recv == nullptr) return 104;
  // List 0 puts the parsed data on the descriptor's own list, the one ms_discard_msg clears.
  rc = c->recv(c, list != 0 ? list : d->list, d);
  c->last_activity = vh_time(nullptr);
  if (rc == 0) {
    ++c->received;
    c->last_recv = c->last_activity;
    ms_update_msg_stats(c, 1, d);
    if (vhdebug > 1) msg_print(kMsgReceived, vh_mod_id, c->jobid, d->name, c->modname, c->host, id);
  }
  return rc;
}

// Relies on conn_id and entry as the last receive left them; a null entry means no table entry was
// identified.
int ms_process_msg(void* context, ms_msgd* d) {
  trace("ms_process_msg");
  int rc;
  ms_connection* c = findConnection(d->conn_id, rc);
  if (c == nullptr) return rc;
  if (d->entry == nullptr) return 110;
  if (c->process == nullptr) return 104;
  return c->process(context, d);
}

int ms_discard_msg(ms_msgd* d) {
  trace("ms_discard_msg");
  int rc;
  ms_connection* c = findConnection(d->conn_id, rc);
  if (c == nullptr) return rc;
  if (c->discard == nullptr) return 104;
  rc = 0;
  // The connection's discard function must see the data before the list holding it is cleared on
  // the next line. Without an entry or data it is skipped, but the list is still cleared.
  if (d->entry && d->data) rc = c->discard(d);
  list_clear(d->list);
  d->data = nullptr;
  d->aux = 0;
  return rc;
}

int ms_send_tesscomm_msg(ms_connection* c, ms_msgd* d) {
  trace("ms_send_tesscomm_msg");
  const ms_msg_entry* e = nullptr;
  if (int rc = identify(c, d, &e)) return rc;
  if (e->build == nullptr) {
    msg_print(kMsgNoBuild, vh_mod_id, c->jobid, d->type);
    return 111;
  }
  d->start = d->parse = d->buffer;
  // While building, end marks the end of the room available; after a receive it marks the end of
  // the record.
  d->end = d->buffer + d->size;
  // The builder returns the number of bytes written, or a negative code that becomes 113.
  d->length = e->build(d->data, d->buffer, d->buffer + d->size);
  if (d->length < 0) {
    msg_print(kMsgBuildFailed, vh_mod_id, c->jobid, d->length, d->type);
    return 113;
  }
  return cm_send_rec(c->handle, d->start, d->length, &d->transferred);
}

int ms_recv_tesscomm_msg(ms_connection* c, int list, ms_msgd* d) {
  trace("ms_recv_tesscomm_msg");
  int length = 0;
  if (int rc = cm_recv_rec(c->handle, d->buffer, d->size, &length)) return rc;
  d->length = length;
  d->transferred = length;
  d->start = d->parse = d->buffer;
  d->end = d->buffer + length;
  short keyword = 0;
  // The keyword reader gets no length, so the length is tested before it runs. It works on
  // d->parse itself, and the parser later starts from there.
  if (length < 3 || TOK_getkeyword(&d->parse, &keyword) != 0) return 115;
  d->type = keyword;
  // Returned before the table is asked, so a NOP record needs no entry.
  if (keyword == MS_MSG_NOP) return 0;
  const ms_msg_entry* e = nullptr;
  if (int rc = identify(c, d, &e)) return rc;
  if (e->parse == nullptr) {
    msg_print(kMsgNoParse, vh_mod_id, c->jobid, d->type);
    return 114;
  }
  // The record must hold whole tokens up to its end before anything parses it.
  if (!tessrt::tokensWithin(d->buffer, length)) {
    msg_print(kMsgParseFailed, vh_mod_id, c->jobid, -1, d->type);
    return 116;
  }
  void* data = nullptr;
  // Allocated on the caller's list, so the data stays owned by the list even when the parser
  // fails.
  if (MEM_malloc_list(e->data_size, &data, list) != 0) {
    msg_print(kMsgNoMemory, vh_mod_id, c->jobid, e->data_size);
    return 5;
  }
  // Fields the parser doesn't fill read as zero or null.
  std::memset(data, 0, static_cast<size_t>(e->data_size));
  d->data = data;
  int rc = e->parse(d->parse, data, list);
  if (rc != 0) {
    msg_print(kMsgParseFailed, vh_mod_id, c->jobid, rc, d->type);
    // Negative parser codes become 116 and positive ones pass through: -3 returns 116, 7 returns
    // 7.
    return rc < 0 ? 116 : rc;
  }
  return 0;
}

int ms_process_tesscomm_msg(void* context, ms_msgd* d) {
  trace("ms_process_tesscomm_msg");
  if (d->type == MS_MSG_NOP) return 0;
  auto* e = static_cast<const ms_msg_entry*>(d->entry);
  if (e == nullptr || e->process == nullptr) return 117;
  return e->process(context, d);
}

int ms_discard_tesscomm_msg(ms_msgd*) { return 0; }

// Writes the bytes from d->start as they are, without a table or build function, so the caller
// sets start and length first. On failure transferred is -1.
int ms_write_file_msg(ms_connection* c, ms_msgd* d) {
  trace("ms_write_file_msg");
  ssize_t n = ::write(c->handle, d->start, static_cast<size_t>(d->length));
  d->transferred = static_cast<int>(n);
  if (n < 0) return ioFailure(c, "write");
  return 0;
}

// Reads a byte at a time so that nothing after the newline is consumed and the next call begins at
// the next line.
int ms_read_file_msg(ms_connection* c, int, ms_msgd* d) {
  trace("ms_read_file_msg");
  int n = 0;
  // Keeps room for the NUL. A longer line comes back in pieces: with size 4, "abcde" gives "abc",
  // then "de".
  while (n < d->size - 1) {
    char byte;
    ssize_t r = ::read(c->handle, &byte, 1);
    if (r < 0) {
      if (errno == EINTR) continue;
      d->buffer[n] = 0;
      return ioFailure(c, "read");
    }
    if (r == 0) {
      // A last line without a newline is still delivered, since the bytes already read are kept.
      c->status |= MS_CONN_EOF;
      break;
    }
    if (byte == '\n') break;
    d->buffer[n++] = byte;
  }
  d->buffer[n] = 0;
  d->start = d->parse = d->buffer;
  d->length = n;
  d->end = d->buffer + n;
  std::strcpy(d->name, "FILE_RECORD");
  // A blank line and the end of the file both end here; MS_CONN_EOF in the status tells them
  // apart.
  if (n == 0) return CM_PEERCLOSED;  // 12004: an empty record
  if (d->slots > 0) {
    int count = 0;
    // Splits the buffer in place, so argv points into it and is good only until the next read.
    if (ms_create_argv(d->buffer, d->slots, d->separators, &count, d->argv) != 0) return 10001;
    d->argc = count;
    // A line of separators alone has no arguments and returns 0 without an entry.
    if (count >= 1) {
      char name[49];
      std::snprintf(name, sizeof name, "%.48s", d->argv[0]);
      // Only the copy is upper-cased; argv[0] keeps the case it was read with. The cast is needed
      // because toupper is undefined for negative char values.
      for (char* p = name; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
      void* out = nullptr;
      auto* e = static_cast<ms_cmd_entry*>(ms_get_cmd_entry(name, 1, c->msg_table, &out));
      if (e == nullptr) {
        msg_print(kMsgUnknownCommand, vh_mod_id, c->jobid, name);
        return 110;
      }
      d->entry = e;
      d->type = e->type;
      std::snprintf(d->name, sizeof d->name, "%.48s", e->name);
    }
  }
  return 0;
}

int ms_process_file_msg(void* context, ms_msgd* d) {
  trace("ms_process_file_msg");
  auto* e = static_cast<const ms_cmd_entry*>(d->entry);
  if (e == nullptr || e->process == nullptr) return 117;
  return e->process(context, d);
}

int ms_discard_file_msg(ms_msgd*) { return 0; }

// With blank as separator, "copy  a b" gives copy, a and b and a count of 3. The vector must have
// room for slots + 1 pointers.
int ms_create_argv(char* text, int slots, const char* separators, int* count, char** vector) {
  trace("ms_create_argv");
  int n = 0;
  char* p = text;
  while (p && *p) {
    p += std::strspn(p, separators);
    if (*p == 0) break;
    char* start = p;
    p += std::strcspn(p, separators);
    // Ends the argument by overwriting its separator; at the end of the text the NUL is already
    // there.
    if (*p) *p++ = 0;
    vector[n++] = start;
    if (vhdebug >= 9) msg_print(kMsgArgument, vh_mod_id, 0, n - 1, start);
    // Tested after storing, so n doesn't pass slots and the closing null fits; the rest of the
    // text is dropped.
    if (n >= slots) {
      msg_print(kMsgTooManyArgs, vh_mod_id, 0, vector[0], slots);
      break;
    }
  }
  vector[n] = nullptr;
  *count = n;
  return 0;
}

void ms_update_msg_stats(ms_connection* c, int direction, const ms_msgd* d) {
  for (int i = 0; i < c->stat_slots; ++i) {
    ms_msg_stat& s = c->stats[i];
    // Takes the first slot that is free or has this type. Slots fill from the front, so reaching a
    // free one proves the type has none yet.
    if (s.type != 0 && s.type != d->type) continue;
    s.type = d->type;
    if (direction == 0) ++s.sent;
    else ++s.received;
    s.total += d->length;
    // A smallest of 0 means not set yet. Lengths 40 and then 25 leave smallest 25, largest 40 and
    // total 65.
    if (s.smallest == 0 || s.smallest > d->length) s.smallest = d->length;
    if (s.largest < d->length) s.largest = d->length;
    return;
  }
  if (vhdebug > 2) msg_print(kMsgStatsFull, vh_mod_id, c->jobid, c->id, c->stat_slots, d->type);
}

void ms_print_msg_stats(ms_connection* c) {
  if (c->lookup == nullptr) return;
  long total = 0;
  // Stops at the first free slot, since used slots have no gaps between them.
  for (int i = 0; i < c->stat_slots && c->stats[i].type != 0; ++i) {
    const ms_msg_stat& s = c->stats[i];
    ms_msgd key{};
    key.type = s.type;
    void* name = nullptr;
    c->lookup(&key, 0, c->msg_table, &name);
    total += s.total;
    int count = s.sent + s.received;
    if (vhdebug > 0)
      msg_print(kMsgStat, vh_mod_id, c->jobid, name ? static_cast<const char*>(name) : "UNKNOWN", s.sent, s.received,
                s.smallest, s.largest, count > 0 ? s.total / count : 0);
  }
  if (vhdebug > 0) msg_print(kMsgStatTotals, vh_mod_id, c->jobid, c->id, c->sent, c->received, total);
}

void ms_dump_msg_table(const char* module, FILE* file, const ms_msg_entry* table) {
  if (table == nullptr) return;
  std::string line(79, '-');
  std::fprintf(file, "Module %s handles the following TESSCOMM messages:\n%-50.50s %10.10s %5.5s %5.5s %5.5s\n%s\n",
               module, "Message Name", "St_Size", "Send", "Recv", "Proc", line.c_str());
  for (const ms_msg_entry* e = table; e->type != 0; ++e)
    std::fprintf(file, "%-50.50s %10ld %5.5s %5.5s %5.5s\n", e->name, static_cast<long>(e->data_size),
                 e->build ? "YES" : "NO", e->parse ? "YES" : "NO", e->process ? "YES" : "NO");
}

void ms_dump_cmd_table(const char* module, FILE* file, const ms_cmd_entry* table) {
  if (table == nullptr) return;
  std::string line(79, '-');
  std::fprintf(file, "Module %s handles the following FILE commands:\n%-50.50s %5.5s\n%s\n", module, "Command Name",
               "Proc", line.c_str());
  for (const ms_cmd_entry* e = table; e->type != 0; ++e)
    std::fprintf(file, "%-50.50s %5.5s\n", e->name, e->process ? "YES" : "NO");
}
