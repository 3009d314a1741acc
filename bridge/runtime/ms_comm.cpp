// The module connection layer (see ms_comm.h). Connections are records on a handle-addressed list
// (ms_list.h); finding one leaves the list's cursor on it, which destroying relies on.
#include "bridge/runtime/ms_comm.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge/runtime/ms_list.h"
#include "bridge/runtime/ms_memor.h"
#include "bridge/runtime/ms_msgd.h"
#include "bridge/runtime/ms_proc.h"
#include "bridge/runtime/qrnmsg.h"
#include "bridge/tesscomm/tesscomm.h"

// Holds at most 14 characters and the closing zero. vh_mod_connect_data points at this array, so a
// name written here later is the one sent to peers.
char vh_mod_name[15] = "";
ms_connect_data vh_mod_connect_data = {vh_mod_name, vh_mod_version, osvmod_arch, osvmod_build_time, osvmod_build_date};
int ms_connection_count = 0;
// -1 means that no connection list exists yet; the first ms_create_connection makes it.
short ms_conn_hndl = -1;

namespace {
constexpr int kMsgVersionsDiffer = 10, kMsgNoVersion = 11, kMsgTrace = 1100, kMsgLibraryCall = 1101,
              kMsgRuntimeCall = 1031, kMsgNoMemory = 1032, kMsgCreated = 1500, kMsgDestroyed = 1501,
              kMsgConnected = 1502, kMsgDump = 1504, kMsgTimeout = 1509;
constexpr int kStatSlots = 100;
// Limits the whole identification string, sent or received, to 255 characters and the closing
// zero.
constexpr int kPeerString = 256;
constexpr int kRecvTimeoutAfterConnect = 300000;

void trace(const char* operation) {
  if (vhdebug > 2) msg_print(kMsgTrace, vh_mod_id, 0, operation);
}

// Returns the code it was given, so a caller can log a failed library call and return its code in
// one statement.
int libraryFailure(int job, const char* call, int code, int handle) {
  msg_print(kMsgLibraryCall, vh_mod_id, job, call, code, handle);
  return code;
}

// Cuts text that is too long and still closes it with a zero; null becomes an empty string.
void copyText(char* to, size_t size, const char* from) { std::snprintf(to, size, "%s", from ? from : ""); }

void applyTimeouts(ms_connection* c) {
  cm_set_sendtimeout(c->handle, c->send_timeout);
  cm_set_recvtimeout(c->handle, c->recv_timeout);
}

// Reads the peer's version and parameters (and name and host when asked) into the record.
void readPeer(ms_connection* c, bool nameAndHost) {
  if (nameAndHost) {
    cm_getpeeraddr(c->handle, c->host, sizeof c->host);
    // The name is read into a local array and replaces the record's name only on success, so a
    // failed or cut read keeps the earlier one.
    char name[kPeerString];
    if (ms_get_peer_modname(name, sizeof name, c->handle) == 0) {
      std::free(c->modname);
      c->modname = ::strdup(name);
    }
  }
  // The results are not checked: peerPart empties its target first, so a field that cannot be read
  // ends up empty. This also replaces the caller's own parameters, which ms_create_connection had
  // put into modparms.
  ms_get_peer_modversion(c->modversion, sizeof c->modversion, c->handle);
  ms_get_peer_modparms(c->modparms, sizeof c->modparms, c->handle);
  cm_getpeerport(c->handle, &c->port);
}

void libraryOperations(ms_connection* c) {
  c->lookup = ms_get_msg_entry;
  c->send = ms_send_tesscomm_msg;
  c->recv = ms_recv_tesscomm_msg;
  c->process = ms_process_tesscomm_msg;
  c->discard = ms_discard_tesscomm_msg;
}

void fileOperations(ms_connection* c) {
  c->lookup = ms_get_cmd_entry;
  c->send = ms_write_file_msg;
  c->recv = ms_read_file_msg;
  c->process = ms_process_file_msg;
  c->discard = ms_discard_file_msg;
}

// Opens a file connection: standard input or output by name, else the path. 0, or 1031 with errno
// when the file cannot be opened.
int openFile(ms_connection* c) {
  const char* name = c->modname ? c->modname : "";
  if (c->type_flags & MS_CONN_FILE_IN) {
    // "STDIN" stands for descriptor 0 without opening anything; any other name is a path, and
    // O_CLOEXEC keeps its descriptor from passing to programs started later.
    c->handle = std::strcmp(name, "STDIN") == 0 ? 0 : ::open(name, O_RDONLY | O_CLOEXEC);
  } else if (c->type_flags & MS_CONN_FILE_OUT) {
    // O_CREAT is not given, so the output file has to exist already.
    c->handle = std::strcmp(name, "STDOUT") == 0 ? 1 : ::open(name, O_RDWR | O_CLOEXEC);
  } else {
    c->handle = 0;
  }
  if (c->handle < 0) {
    // errno is saved first, because printing the message may change it.
    int error = errno;
    msg_print(kMsgRuntimeCall, vh_mod_id, c->jobid, "open", error);
    return kMsgRuntimeCall;
  }
  return 0;
}

const char* typeName(unsigned flags) {
  if (flags & MS_CONN_FILE) return "FILE";
  if (flags & MS_CONN_NDMP) return "NDMP";
  struct Row {
    unsigned flag;
    const char* name;
  };
  // These specific kinds are tried before the plain MS_CONN_TESSCOMM below, so a record with both
  // the TESSCOMM and ACCEPT flags is named "TESSCOMM-ACCEPT". The first matching row wins.
  static const Row rows[] = {{MS_CONN_REGISTER, "TESSCOMM-REGISTER"}, {MS_CONN_ACCEPT, "TESSCOMM-ACCEPT"},
                             {MS_CONN_CONNECT, "TESSCOMM-CONNECT"},   {MS_CONN_NBCONNECT, "TESSCOMM-NBCONNECT"},
                             {MS_CONN_RECONNECT, "TESSCOMM-RECONNECT"}, {MS_CONN_RAW, "TESSCOMM-RAW"},
                             {MS_CONN_NBRAW, "TESSCOMM-NBRAW"}};
  for (const Row& r : rows)
    if (flags & r.flag) return r.name;
  if (flags & MS_CONN_TESSCOMM) return "TESSCOMM";
  return "UNKNOWN";
}

bool isLibraryConnection(const ms_connection* c) { return (c->type_flags & MS_CONN_FILE) == 0; }

// Releases memory only. Closing the handle and taking the record off the list are the caller's
// part.
void freeRecord(ms_connection* c) {
  std::free(c->stats);
  std::free(c->modname);
  std::free(c);
}

// The peer string's parts, split in place: 0, or 22 when it is empty.
int splitPeer(char* buffer, char* parts[6]) {
  // Parts that the string does not contain stay null, so callers must test a part before using it.
  for (int i = 0; i < 6; ++i) parts[i] = nullptr;
  if (buffer[0] == 0) return 22;
  char* p = buffer;
  parts[0] = p;
  // Only the first space separates, and every later part ends at a newline. "srv 8.1/3\nlinux"
  // gives "srv", "8.1/3" and "linux", with the other three null. A name therefore cannot contain a
  // space, while a version can.
  p = std::strchr(p, ' ');
  for (int i = 1; i < 6 && p; ++i) {
    *p++ = 0;
    parts[i] = p;
    p = std::strchr(p, '\n');
  }
  if (p) *p = 0;  // the parameters end at their first newline
  return 0;
}

// Fetches the whole peer string and copies out one part. The parts point into the local text, so
// the copy must be made before returning. An absent part gives 22; a part that does not fit is cut
// to size - 1 characters and gives cut_code.
int peerPart(char* buffer, int size, int handle, int part, int cut_code) {
  if (buffer && size > 0) buffer[0] = 0;
  char text[kPeerString];
  char* parts[6];
  int rc = ms_get_peer_connect_data(&parts[0], &parts[1], &parts[2], &parts[3], &parts[4], &parts[5], text,
                                    sizeof text, handle);
  if (rc != 0) return rc;
  if (parts[part] == nullptr) return 22;
  size_t n = std::strlen(parts[part]);
  if (static_cast<int>(n) > size - 1) {
    if (size > 0) copyText(buffer, static_cast<size_t>(size), parts[part]);
    return cut_code;
  }
  std::memcpy(buffer, parts[part], n + 1);
  return 0;
}

// The connection whose handle is h, or null.
ms_connection* byHandle(int h) {
  ms_connection* c = nullptr;
  return ms_find_connection(ms_conn_hndl, 2, h, &c) == 0 ? c : nullptr;
}

}  // namespace

// Walks the list from its first record, comparing ids in mode 1 and handles in mode 2. Each
// failure, an empty list and an unknown mode all answer 100, so callers cannot tell them apart.
// The search moves the list's shared cursor, even when nothing is found.
int ms_find_connection(int list, int mode, int key, ms_connection** record) {
  trace("ms_find_connection");
  long n = varn_list_size(list);
  if (n < 0) {
    msg_print(kMsgRuntimeCall, vh_mod_id, 0, "varn_list_size", static_cast<int>(n));
    return 100;
  }
  if (n == 0) return 100;
  if (int rc = list_position_first(list)) {
    msg_print(kMsgRuntimeCall, vh_mod_id, 0, "list_position_first", rc);
    return 100;
  }
  for (;;) {
    void* data = nullptr;
    if (int rc = list_look_curr_data(list, &data)) {
      msg_print(kMsgRuntimeCall, vh_mod_id, 0, "list_look_curr_data", rc);
      return 100;
    }
    auto* c = static_cast<ms_connection*>(data);
    if ((mode == 1 && c->id == key) || (mode == 2 && c->handle == key)) {
      if (record) *record = c;
      return 0;
    }
    if (mode != 1 && mode != 2) return 100;
    int rc = list_position_next(list);
    // 9 is the list's answer at its end: no record matched, which is not worth a message.
    if (rc == 9) return 100;
    if (rc != 0) {
      msg_print(kMsgRuntimeCall, vh_mod_id, 0, "list_position_next", rc);
      return 100;
    }
  }
}

// Builds the record, puts it on the list, then opens the connection that type_flags asks for. The
// flags are tested in a fixed order and the first match decides. Returns 0, or CM_PENDING for a
// connect still under way, with *id set; any other result has removed the record again and set *id
// to 0.
int ms_create_connection(int job, const char* host, unsigned short port, const char* name, int options,
                         const char* parameters, unsigned type_flags, int send_timeout, int recv_timeout,
                         long long user_value, void* msg_table, int accepted, int* id) {
  trace("ms_create_connection");
  if (id) *id = 0;
  if (ms_conn_hndl == -1) {
    short h = list_gethandle();
    if (h < 0) {
      msg_print(kMsgRuntimeCall, vh_mod_id, job, "list_gethandle", h);
      return 5;
    }
    ms_conn_hndl = h;
  }
  auto* c = static_cast<ms_connection*>(std::calloc(1, sizeof(ms_connection)));
  auto* stats = static_cast<ms_msg_stat*>(std::calloc(kStatSlots, sizeof(ms_msg_stat)));
  char* modname = ::strdup(name ? name : "");
  // The three allocations are tested together; free accepts null, so whichever of them succeeded
  // is released.
  if (!c || !stats || !modname) {
    msg_print(kMsgNoMemory, vh_mod_id, job, static_cast<int>(sizeof(ms_connection)));
    std::free(c);
    std::free(stats);
    std::free(modname);
    return 5;
  }
  // Counting starts at 1, which leaves 0 free to mean "no connection" in *id.
  c->id = ++ms_connection_count;
  c->jobid = job;
  c->handle = CM_NOHANDLE;
  c->port = port;
  c->type_flags = type_flags;
  c->send_timeout = send_timeout;
  c->recv_timeout = recv_timeout;
  c->stat_slots = kStatSlots;
  c->stats = stats;
  c->modname = modname;
  if (parameters) copyText(c->modparms, sizeof c->modparms, parameters);
  if (host) copyText(c->host, sizeof c->host, host);
  c->user_value = user_value;
  c->msg_table = msg_table;
  // The record is listed before the connection is opened, because the failure path below removes
  // it through ms_destroy_connection, which looks it up by id.
  if (int rc = list_push(ms_conn_hndl, c)) {
    msg_print(kMsgRuntimeCall, vh_mod_id, job, "list_push", rc);
    freeRecord(c);
    return rc;
  }
  if (id) *id = c->id;

  int rc = 0;
  if (type_flags & MS_CONN_REGISTER) {
    rc = ms_register_module_str(job, name, options, parameters, &c->handle);
    // With option bit 0x4 the port really bound replaces the one passed in.
    if (rc == 0 && (options & 0x4)) cm_getsockport(c->handle, &c->port);
    if (rc == 0 && (options & 0x1)) {
      // This register kind serves one client: the handle becomes the connection to it. The
      // stand-in's register answers a listening handle, which is accepted on here.
      int joined = CM_NOHANDLE;
      // Once a client has joined, the listening handle is closed and the record keeps only the
      // joined one. If the accept fails, the listening handle stays in the record.
      if (cm_ap_accept(c->handle, 0, &joined) == 0) {
        cm_closesocket(c->handle);
        c->handle = joined;
      }
      readPeer(c, true);
      applyTimeouts(c);
    }
  } else if (type_flags & (MS_CONN_CONNECT | MS_CONN_NBCONNECT)) {
    rc = (type_flags & MS_CONN_CONNECT) ? ms_establish_connection_str(job, host, name, options, parameters, &c->handle)
                                        : ms_establish_connection_nb_str(job, host, name, options, parameters, &c->handle);
    // A pending connect has no peer data to read yet; ms_get_event does this step when
    // CM_EV_CONNECTED arrives.
    if (rc == 0) {
      readPeer(c, false);
      applyTimeouts(c);
    }
  } else if (type_flags & MS_CONN_ACCEPT) {
    // The handle was accepted by the caller, so name, host, version and port are all learned from
    // the peer. The timeouts are only stored, not applied.
    c->handle = accepted;
    readPeer(c, true);
  } else if (type_flags & (MS_CONN_RAW | MS_CONN_NBRAW)) {
    rc = (type_flags & MS_CONN_RAW) ? cm_ap_connect_raw(host, port, &c->handle) : cm_ap_connect_raw_nb(host, port, &c->handle);
    if (rc == 0) applyTimeouts(c);
  } else if (type_flags & MS_CONN_RECONNECT) {
    rc = cm_ap_reconnect_enc(host, name, options, port, &c->handle);
    if (rc == 0) {
      readPeer(c, false);
      applyTimeouts(c);
    }
  } else if (type_flags & MS_CONN_FILE) {
    rc = openFile(c);
  }
  // Sets the functions through which messages on this connection are handled. A record with none
  // of the listed kinds keeps the null pointers from calloc.
  if (type_flags & MS_CONN_FILE) fileOperations(c);
  else if (type_flags & (MS_CONN_REGISTER | MS_CONN_CONNECT | MS_CONN_NBCONNECT | MS_CONN_ACCEPT | MS_CONN_RAW |
                         MS_CONN_NBRAW | MS_CONN_RECONNECT))
    libraryOperations(c);
  // CM_PENDING counts as success here: the record stays so that the later event can find it by its
  // handle.
  if (rc != 0 && rc != CM_PENDING) {
    if (type_flags & MS_CONN_FILE) c->handle = -1;  // nothing was opened
    // Frees c, so nothing after this line may use it.
    ms_destroy_connection(c->id);
    if (id) *id = 0;
    return rc;
  }
  c->connect_time = vh_time(nullptr);
  if (vhdebug > 0)
    msg_print(kMsgCreated, vh_mod_id, job, c->id, c->type_flags, c->modname, c->host, c->handle, c->port);
  return rc;
}

int ms_destroy_connection(int id) {
  trace("ms_destroy_connection");
  ms_connection* c = nullptr;
  // Besides finding the record, this puts the list's cursor on it, which the removal below depends
  // on.
  if (ms_find_connection(ms_conn_hndl, 1, id, &c) != 0) return 100;
  ms_print_msg_stats(c);
  if (isLibraryConnection(c)) {
    if (c->handle != CM_NOHANDLE) cm_closesocket(c->handle);
  } else if (c->handle > 1) {
    ::close(c->handle);  // standard input and output stay open
  }
  void* data = nullptr;
  // Removes whatever record the cursor is on, without comparing it with c. Any step placed between
  // the lookup and this call must leave the cursor alone, or another connection would drop off the
  // list while this one is freed.
  int rc = list_del_at_cur_pos(ms_conn_hndl, &data);
  if (rc < 0) msg_print(kMsgRuntimeCall, vh_mod_id, c->jobid, "list_del_at_cur_pos", rc);
  if (vhdebug > 0) msg_print(kMsgDestroyed, vh_mod_id, c->jobid, c->id, c->modname, c->host);
  freeRecord(c);
  return rc;
}

// Reads (mode 1) or sets (mode 2) one item of a record. value must point to the type of that item:
// long long for 1, unsigned short for 2 and 7, void* for 3, int for 4 and 5, const char* for the
// rest. Errors are 100 for an unknown id, 101 for a bad item and 102 for a bad mode.
int ms_conn_data_access(int id, void* value, int item, int mode) {
  trace("ms_conn_data_access");
  ms_connection* c = nullptr;
  if (ms_find_connection(ms_conn_hndl, 1, id, &c) != 0) return 100;
  if (item < 1 || item > 10) return 101;
  if (mode != 1 && mode != 2) return 102;
  // Items 6 to 10 describe the peer and can only be read.
  if (mode == 2 && item > 5) return 102;
  bool set = mode == 2;
  switch (item) {
    case 1:
      if (set) c->user_value = *static_cast<long long*>(value);
      else *static_cast<long long*>(value) = c->user_value;
      break;
    case 2:
      if (set) c->msgversion = *static_cast<unsigned short*>(value);
      else *static_cast<unsigned short*>(value) = c->msgversion;
      break;
    case 3:
      if (set) c->msg_table = *static_cast<void**>(value);
      else *static_cast<void**>(value) = c->msg_table;
      break;
    case 4:
    case 5: {
      int& field = item == 4 ? c->send_timeout : c->recv_timeout;
      if (!set) {
        *static_cast<int*>(value) = field;
        break;
      }
      field = *static_cast<int*>(value);
      // A new timeout takes effect at once on an open library connection; for a file or a closed
      // handle it is only stored.
      if (isLibraryConnection(c) && c->handle != CM_NOHANDLE)
        item == 4 ? cm_set_sendtimeout(c->handle, field) : cm_set_recvtimeout(c->handle, field);
      break;
    }
    // The caller gets a pointer into the record, not a copy, as with the other text items. It must
    // not be used after the connection is destroyed.
    case 6:
      *static_cast<const char**>(value) = c->host;
      break;
    case 7:
      *static_cast<unsigned short*>(value) = c->port;
      break;
    case 8:
      *static_cast<const char**>(value) = c->modname;
      break;
    case 9:
      *static_cast<const char**>(value) = c->modversion;
      break;
    case 10:
      *static_cast<const char**>(value) = c->modparms;
      break;
  }
  return 0;
}

int ms_get_connection_activity(int id, long* since_connect, long* since_activity, long* since_send, long* since_recv) {
  trace("ms_get_connection_activity");
  ms_connection* c = nullptr;
  if (ms_find_connection(ms_conn_hndl, 1, id, &c) != 0) return 100;
  time_t now = vh_time(nullptr);
  // A time of 0 means that it has not happened yet and is reported as -1, which keeps it apart
  // from 0 seconds ago.
  auto since = [now](time_t t) { return t == 0 ? -1L : static_cast<long>(now - t); };
  if (since_connect) *since_connect = static_cast<long>(now - c->connect_time);
  if (since_activity) *since_activity = since(c->last_activity);
  if (since_send) *since_send = since(c->last_send);
  if (since_recv) *since_recv = since(c->last_recv);
  return 0;
}

int ms_get_peer_addr(int id, char* buffer, int size) {
  trace("ms_get_peer_addr");
  ms_connection* c = nullptr;
  if (ms_find_connection(ms_conn_hndl, 1, id, &c) != 0) return 100;
  int n = static_cast<int>(std::strlen(c->host));
  // The closing zero needs room too: a host of 9 characters needs a size of 10. When it does not
  // fit, the buffer is left as it was.
  if (n + 1 > size) {
    gen_msg_dany(vh_mod_id, "Buffer length is not enough (%d)", size);
    return -1;
  }
  std::memcpy(buffer, c->host, static_cast<size_t>(n) + 1);
  return 0;
}

// Waits for one event and translates the library's handle into a connection id. With id -1 the
// wait is not tied to one connection. A new client gets its own record here, and a pending connect
// is completed here.
int ms_get_event(int id, int timeout, int* event, int* event_id) {
  trace("ms_get_event");
  if (event_id) *event_id = 0;
  int handle = CM_NOHANDLE;
  if (id != -1) {
    ms_connection* c = nullptr;
    if (ms_find_connection(ms_conn_hndl, 1, id, &c) != 0) return 100;
    handle = c->handle;
  }
  int ev = 0, event_handle = CM_NOHANDLE;
  int rc = cm_ready(handle, &ev, timeout, &event_handle);
  if (event) *event = ev;
  if (rc == CM_TIMEOUT) {
    // The message shows the timeout divided by 1000, so 5000 is reported as 5.
    if (vhdebug > 0) msg_print(kMsgTimeout, vh_mod_id, 0, timeout / 1000);
    return CM_TIMEOUT;
  }
  if (rc == CM_CLOSED) {
    // The record is not removed; the caller gets its id and has to destroy it.
    ms_connection* c = byHandle(event_handle);
    if (c && event_id) *event_id = c->id;
    return CM_CLOSED;
  }
  if (rc != 0) return rc;
  ms_connection* c = byHandle(event_handle);
  if (ev == CM_EV_DATA && c) {
    if (event_id) *event_id = c->id;
    return 0;
  }
  if (ev == CM_EV_CONNECTION) {
    // The stand-in reports the listening handle of a registered module: the new connection is
    // accepted on it. A library that reports the accepted handle itself passes it straight on.
    int accepted = event_handle;
    if (c && (c->type_flags & MS_CONN_REGISTER)) {
      if (int code = cm_ap_accept(event_handle, 0, &accepted)) return code;
    }
    int new_id = 0;
    // The new record takes over the message table of the listener, so its messages are looked up
    // in the same table. Its name and host come from the peer.
    if (int code = ms_create_connection(0, nullptr, 0, nullptr, 0, nullptr, MS_CONN_TESSCOMM | MS_CONN_ACCEPT, 0, 0, 0,
                                        c ? c->msg_table : nullptr, accepted, &new_id))
      return code;
    if (event_id) *event_id = new_id;
    return 0;
  }
  if (ev == CM_EV_CONNECTED && c) {
    if (event_id) *event_id = c->id;
    // Does what ms_create_connection left out while the connect was pending. The peer's version
    // can be checked only now.
    readPeer(c, false);
    applyTimeouts(c);
    if (vhdebug > 0)
      msg_print(kMsgConnected, vh_mod_id, c->jobid, c->id, c->type_flags, c->modname, c->host, c->handle, c->port);
    int check = ms_version_check(c->jobid, c->modname, c->handle);
    if (check != 0) {
      cm_closesocket(c->handle);
      // Marks the handle as closed, so that a later ms_destroy_connection does not close it a
      // second time. The record stays on the list and its id has already been reported.
      c->handle = CM_NOHANDLE;
    }
    return check;
  }
  // Reached when no case above fits, for example data on a handle that has no record. The handle
  // is closed and the caller sees a closed connection with id 0.
  cm_closesocket(event_handle);
  if (event_id) *event_id = 0;
  return CM_CLOSED;
}

int ms_set_peer_connect_data(const char* name, const char* version, const char* arch, const char* build_time,
                             const char* build_date, const char* parameters, char* buffer, int size) {
  trace("ms_set_peer_connect_data");
  const char* texts[5] = {name ? name : "", version ? version : "", arch ? arch : "", build_time ? build_time : "",
                          build_date ? build_date : ""};
  size_t need = 0;
  for (const char* t : texts) need += std::strlen(t);
  // Counts the separators and the closing zero. Texts of 3, 3, 1, 1 and 1 characters need 9 + 4 +
  // 1 = 14 bytes; parameters add one more newline and their own length.
  need += parameters ? 5 + std::strlen(parameters) + 1 : 4 + 1;
  // The size is tested before anything is written, so 26 leaves the buffer untouched and a string
  // is never sent cut.
  if (static_cast<int>(need) > size) return 26;
  int n = std::snprintf(buffer, static_cast<size_t>(size), "%s %s\n%s\n%s\n%s", texts[0], texts[1], texts[2], texts[3],
                        texts[4]);
  if (parameters) std::snprintf(buffer + n, static_cast<size_t>(size - n), "\n%s", parameters);
  return 0;
}

// The parts returned are pointers into buffer, which is split in place, so they last only as long
// as buffer does. Any output may be null when that part is not wanted. If the library call fails,
// the outputs are not written.
int ms_get_peer_connect_data(char** name, char** version, char** arch, char** build_time, char** build_date,
                             char** parameters, char* buffer, int size, int handle) {
  trace("ms_get_peer_connect_data");
  buffer[0] = 0;
  if (int rc = cm_getpeerstring(handle, buffer, size)) return libraryFailure(0, "CM_GETPEERSTRING", rc, handle);
  char* parts[6];
  int rc = splitPeer(buffer, parts);
  char** outs[6] = {name, version, arch, build_time, build_date, parameters};
  for (int i = 0; i < 6; ++i)
    if (outs[i]) *outs[i] = parts[i];
  return rc;
}

// The three calls differ in the part they pick and in the code for a value that was cut: 23 for
// the name, 24 for the version, 25 for the parameters.
int ms_get_peer_modname(char* buffer, int size, int handle) { return peerPart(buffer, size, handle, 0, 23); }
int ms_get_peer_modversion(char* buffer, int size, int handle) { return peerPart(buffer, size, handle, 1, 24); }
int ms_get_peer_modparms(char* buffer, int size, int handle) { return peerPart(buffer, size, handle, 5, 25); }

int ms_register_module_str(int job, const char* name, int options, const char* parameters, int* handle) {
  trace("ms_register_module_str");
  char peer[kPeerString];
  const ms_connect_data& d = vh_mod_connect_data;
  if (int rc = ms_set_peer_connect_data(d.name, d.version, d.arch, d.build_time, d.build_date, parameters, peer,
                                        sizeof peer))
    return rc;
  if (int rc = cm_ap_register_str(name, options, peer, handle))
    return libraryFailure(job, "CM_AP_REGISTER_STR", rc, handle ? *handle : CM_NOHANDLE);
  // The port is looked up only for the log line; failing to get it does not fail the registration.
  unsigned short port = 0;
  if (int rc = cm_getsockport(*handle, &port))
    gen_msg_dany("GEN", "ms_register_module_str: cm_getsockport() failed on TCP listen socket, rc = %d", rc);
  else
    gen_msg_dany("GEN", "ms_register_module_str: listening on TCP port %d", port);
  return 0;
}

int ms_register_module(int job, const char* name, int options, int* handle) {
  return ms_register_module_str(job, name, options, nullptr, handle);
}

namespace {
// The common body of the establish calls below. It sends this module's identification, connects,
// and hands out the handle only after the version check has passed. On a version failure the
// socket is closed and *handle is CM_NOHANDLE.
int establish(int job, const char* host, const char* name, int options, const char* parameters, int* handle,
              int port_limit, bool blocking) {
  trace(blocking ? "ms_establish_connection_str_plim" : "ms_establish_connection_nb_plim");
  *handle = CM_NOHANDLE;
  char peer[kPeerString];
  const ms_connect_data& d = vh_mod_connect_data;
  if (int rc = ms_set_peer_connect_data(d.name, d.version, d.arch, d.build_time, d.build_date, parameters, peer,
                                        sizeof peer))
    return rc;
  if (!blocking) {
    int rc = cm_ap_connect_plim_nb(host, name, options, 0, peer, handle, port_limit);
    // The handle is valid but not yet connected, so the version check is left to ms_get_event. A
    // connect that completes at once goes on to the check below.
    if (rc == CM_PENDING) {
      cm_set_recvtimeout(*handle, kRecvTimeoutAfterConnect);
      return rc;
    }
    if (rc != 0) return libraryFailure(job, "CM_AP_CONNECT_STR_NB", rc, *handle);
  } else if (int rc = cm_ap_connect_plim(host, name, options, 0, peer, handle, port_limit)) {
    return libraryFailure(job, "CM_AP_CONNECT_PLIM", rc, *handle);
  }
  int check = ms_version_check(job, name, *handle);
  if (check != 0) {
    // A failed close is only logged; the caller needs the reason for the refusal, so check is what
    // is returned.
    if (int rc = cm_closesocket(*handle)) libraryFailure(job, "CM_CLOSESOCKET", rc, *handle);
    *handle = CM_NOHANDLE;
    return check;
  }
  // When the call came from ms_create_connection, that function then sets its own timeouts over
  // this one.
  cm_set_recvtimeout(*handle, kRecvTimeoutAfterConnect);
  return 0;
}
}  // namespace

int ms_establish_connection_str_plim(int job, const char* host, const char* name, int options, const char* parameters,
                                     int* handle, int port_limit) {
  return establish(job, host, name, options, parameters, handle, port_limit, true);
}
int ms_establish_connection_str(int job, const char* host, const char* name, int options, const char* parameters,
                                int* handle) {
  return establish(job, host, name, options, parameters, handle, 0, true);
}
// The variants without "str" in their names send no parameters, and those without "plim" pass a
// port limit of 0.
int ms_establish_connection_plim(int job, const char* host, const char* name, int options, int* handle,
                                 int port_limit) {
  return establish(job, host, name, options, nullptr, handle, port_limit, true);
}
int ms_establish_connection(int job, const char* host, const char* name, int options, int* handle) {
  return establish(job, host, name, options, nullptr, handle, 0, true);
}
int ms_establish_connection_nb_plim(int job, const char* host, const char* name, int options, const char* parameters,
                                    int* handle, int port_limit) {
  return establish(job, host, name, options, parameters, handle, port_limit, false);
}
int ms_establish_connection_nb_str(int job, const char* host, const char* name, int options, const char* parameters,
                                   int* handle) {
  return establish(job, host, name, options, parameters, handle, 0, false);
}
int ms_establish_connection_nb(int job, const char* host, const char* name, int options, int* handle) {
  return establish(job, host, name, options, nullptr, handle, 0, false);
}
int ms_establish_connection_w_retry_plim(int job, const char* host, const char* name, int options, int* handle,
                                         int retries, int port_limit) {
  trace("ms_establish_connection_w_retry_plim");
  // A negative count returns 1 without trying to connect.
  if (retries < 0) return 1;
  int rc = 1;
  // retries counts the attempts after the first, so 2 allows up to three connects. There is no
  // wait between them, each kind of failure is tried again, a version mismatch too, and the last
  // code is returned.
  for (int attempt = 0; attempt <= retries; ++attempt)
    if ((rc = establish(job, host, name, options, nullptr, handle, port_limit, true)) == 0) break;
  return rc;
}
int ms_establish_connection_w_retry(int job, const char* host, const char* name, int options, int* handle,
                                    int retries) {
  return ms_establish_connection_w_retry_plim(job, host, name, options, handle, retries, 0);
}

int ms_version_check(int job, const char* name, int handle) {
  trace("ms_version_check");
  char text[kPeerString];
  char* parts[6];
  int rc = ms_get_peer_connect_data(&parts[0], &parts[1], &parts[2], &parts[3], &parts[4], &parts[5], text,
                                    sizeof text, handle);
  // 22, an empty peer string, is let through so that it is reported below as a missing version;
  // other codes are failures and returned as they are.
  if (rc != 0 && rc != 22) return rc;
  if (rc == 22 || parts[1] == nullptr || parts[1][0] == 0) {
    msg_print(kMsgNoVersion, vh_mod_id, job, name ? name : "");
    return 21;
  }
  const char* own = vh_mod_version;
  // Only the text before the first "/" has to agree, or the whole text if there is none: "8.1/12"
  // matches "8.1/15".
  size_t ownMajor = std::strcspn(own, "/");
  size_t peerMajor = std::strcspn(parts[1], "/");
  // The lengths are compared as well because a prefix test alone would accept "8.10" for "8.1".
  if (ownMajor == peerMajor && std::strncmp(own, parts[1], ownMajor) == 0) return 0;
  msg_print(kMsgVersionsDiffer, vh_mod_id, job, vh_mod_name, own, name ? name : "", parts[1]);
  return 20;
}

int ms_dump_connection_data(const ms_connection* c) {
  auto when = [](time_t t, char* out) {
    if (t == 0) {
      std::strcpy(out, "NONE");
      return;
    }
    const char* text = vh_ctime(&t);
    // The text from vh_ctime is cut to 24 characters, which in the usual ctime form leaves out the
    // closing newline.
    std::snprintf(out, 32, "%.24s", text ? text : "");
  };
  char connected[32], activity[32], sent[32], received[32];
  when(c->connect_time, connected);
  when(c->last_activity, activity);
  when(c->last_send, sent);
  when(c->last_recv, received);
  // The module name has no fixed limit, so its length is added to the room for the rest. snprintf
  // cuts whatever still does not fit.
  std::string text(1024 + std::strlen(c->modname), '\0');
  std::snprintf(text.data(), text.size(),
                "Type(%s), Version(%d), Status(%ld), Socket(%d)\n\tConnected to: Module(%s, Version %s) @ Host(%s) on "
                "Port (%d)\n\tActivity: Connect time(%.24s), Last activity time(%.24s)\n\t          Last send "
                "time(%.24s), Last receive time (%.24s)\n\t          Messages sent(%ld), Messages received (%ld)\n",
                typeName(c->type_flags), c->msgversion, static_cast<long>(c->status), c->handle, c->modname,
                c->modversion, c->host, c->port, connected, activity, sent, received, static_cast<long>(c->sent),
                static_cast<long>(c->received));
  if (vhdebug > 6) msg_print(kMsgDump, vh_mod_id, c->jobid, c->id, text.c_str());
  return 0;
}

int ms_dump_connection(int id) {
  trace("ms_dump_connection");
  ms_connection* c = nullptr;
  if (ms_find_connection(ms_conn_hndl, 1, id, &c) != 0) return 100;
  return ms_dump_connection_data(c);
}

// Dumps each record of the list, where 0 stands for the connection list of this module. It moves
// the list's cursor to the end, so it must not run between finding a record and removing it.
int ms_dump_all_connections(int list) {
  trace("ms_dump_all_connections");
  if (list == 0) {
    if (ms_conn_hndl == -1) return 0;  // no connection was made yet
    list = ms_conn_hndl;
  }
  long n = varn_list_size(list);
  if (n < 0) {
    msg_print(kMsgRuntimeCall, vh_mod_id, 0, "varn_list_size", static_cast<int>(n));
    return static_cast<int>(n);
  }
  if (n == 0) return 0;
  if (int rc = list_position_first(list)) {
    msg_print(kMsgRuntimeCall, vh_mod_id, 0, "list_position_first", rc);
    return rc;
  }
  int rc = 0;
  do {
    void* data = nullptr;
    if ((rc = list_look_curr_data(list, &data))) {
      msg_print(kMsgRuntimeCall, vh_mod_id, 0, "list_look_curr_data", rc);
      return rc;
    }
    ms_dump_connection_data(static_cast<ms_connection*>(data));
  } while ((rc = list_position_next(list)) == 0);
  // 9 marks the normal end of the walk and is returned as it is, whereas an empty list returned 0
  // above. A caller should take both as success.
  if (rc != 9) msg_print(kMsgRuntimeCall, vh_mod_id, 0, "list_position_next", rc);
  return rc;
}
