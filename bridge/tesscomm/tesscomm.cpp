// The stand-in libtesscomm over TCP and UDP sockets on this host (see tesscomm.h for the codes and
// cmwire.h for the wire). Handles index a fixed table; a handle is used by one thread at a time,
// the table's slots are taken and given back under one lock.
#include "bridge/tesscomm/tesscomm.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/tesscomm/cmwire.h"

namespace {

// Handles run from 0 to 1023. cm_init2 reports this number to the caller as the limit.
constexpr int kMaxHandles = 1024;
constexpr unsigned short kVersion = 0x0603;

// A Pending slot becomes a Stream in completePending. Stuck stands for an injected connect that
// does not finish, and cm_ready leaves it and Dgram out of its poll.
enum class Use { Free, Stream, Listen, Dgram, Pending, Stuck };

// The slot owns its descriptor but has no destructor that closes it: cm_closesocket must close fd
// before it overwrites the slot, or the descriptor leaks.
struct Slot {
  Use use = Use::Free;
  int fd = -1;
  // For a listening handle this is the registered kind, which decides what happens after an accept
  // and at close. Accepted connections keep 0.
  int kind = 0;
  std::string service;     // a listening handle's registered name
  std::string peerString;  // the peer's greeting text (connections)
  std::string ownString;   // this side's peer string, sent when a pending connect completes
  // Bytes received but not yet taken: records are read through this buffer, so that small
  // records cost one receive call for many.
  std::unique_ptr<char[]> in;
  // The unread bytes are those from inPos up to inEnd, and equal values mean empty. The buffer is
  // refilled just when empty, so a refill may start again at 0.
  size_t inPos = 0, inEnd = 0;
};

// This is both the size of one receive and the point from which slotRead bypasses the buffer.
constexpr size_t kInBuffer = 65536;

// Reads exactly n bytes of the connection through its buffer: 1 done, 0 clean end before the
// first byte, -1 failure or a cut.
int slotRead(Slot& s, void* data, size_t n) {
  auto* out = static_cast<char*>(data);
  size_t got = 0;
  while (got < n) {
    // Buffered bytes go out first to keep the stream in order. Example: a 200000-byte record whose
    // head came with a full buffer finds 65532 bytes here; the other 134468 are then read directly
    // below.
    if (s.inPos < s.inEnd) {
      size_t take = std::min(n - got, s.inEnd - s.inPos);
      std::memcpy(out + got, s.in.get() + s.inPos, take);
      s.inPos += take;
      got += take;
      continue;
    }
    if (n - got >= kInBuffer) {  // large remainders go straight to the caller's area
      int r = cmwire::readAll(s.fd, out + got, n - got);
      if (r == 1) return 1;
      // An end of data is clean only if nothing of this request was delivered before; otherwise
      // the record is cut and the answer is -1.
      return got == 0 && r == 0 ? 0 : -1;
    }
    // The buffer is made at the first buffered read, so listening and datagram handles do not
    // carry 64 KB.
    if (!s.in) s.in.reset(new char[kInBuffer]);
    ssize_t r;
    do r = ::recv(s.fd, s.in.get(), kInBuffer, 0);
    while (r < 0 && errno == EINTR);
    if (r <= 0) return got == 0 && r == 0 ? 0 : -1;
    s.inPos = 0;
    s.inEnd = static_cast<size_t>(r);
  }
  return 1;
}

// takeSlot and cm_closesocket hold this lock, and it is not recursive, so code that holds it must
// not call either of them. slotOf does not take it.
std::mutex slotLock;
Slot slots[kMaxHandles];

// Gives the lowest free index, so the number of a closed handle is soon used again. On -1 the
// table is full and the caller still owns fd.
int takeSlot(Use use, int fd) {
  std::lock_guard<std::mutex> hold(slotLock);
  for (int h = 0; h < kMaxHandles; ++h)
    if (slots[h].use == Use::Free) {
      slots[h] = Slot{};
      slots[h].use = use;
      slots[h].fd = fd;
      return h;
    }
  return -1;
}

// Null covers numbers outside the table as well as free slots. The pointer stays good until the
// handle is closed, after which the slot may belong to another connection.
Slot* slotOf(int h) {
  if (h < 0 || h >= kMaxHandles || slots[h].use == Use::Free) return nullptr;
  return &slots[h];
}

// The code a chosen call is to answer by the setting TESSCOMM_FAIL, or 0.
int injected(const char* call, const char* service = nullptr) {
  // The setting is a comma-separated list of call:code or call@service:code. With
  // "cm_ready:10060,cm_ap_connect@SVC:10061", cm_ready answers 10060 and cm_ap_connect answers
  // 10061 for SVC alone. It is read anew at every call, and the first matching entry decides.
  const char* spec = std::getenv("TESSCOMM_FAIL");
  if (!spec || !*spec) return 0;
  std::stringstream all(spec);
  std::string item;
  while (std::getline(all, item, ',')) {
    size_t colon = item.rfind(':');
    if (colon == std::string::npos) continue;
    std::string name = item.substr(0, colon);
    size_t at = name.find('@');
    std::string only = at == std::string::npos ? "" : name.substr(at + 1);
    if (at != std::string::npos) name.resize(at);
    if (name != call) continue;
    // An entry limited to a service passes over calls that name none, such as cm_ready.
    if (!only.empty() && (!service || only != service)) continue;
    return std::atoi(item.c_str() + colon + 1);
  }
  return 0;
}

int agentPort() {
  const char* p = std::getenv("CM_AGENT_PORT");
  return p && *p ? std::atoi(p) : 4464;
}

// A null or empty host means this machine. Dotted addresses are taken as they are; other names go
// to the resolver, and the first address found is used.
bool resolve(const char* host, in_addr& out) {
  if (!host || !*host) host = "127.0.0.1";
  if (::inet_pton(AF_INET, host, &out) == 1) return true;
  addrinfo hints{};
  // Restricting the answer to IPv4 is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return false;
  out = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
  ::freeaddrinfo(res);
  return true;
}

// Connects a TCP socket; with nonblocking set, EINPROGRESS answers 10036 with the socket kept.
int tcpConnect(const in_addr& addr, unsigned short port, bool nonblocking, int& fd) {
  fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return CM_EINVAL;
  // Records are often small and followed by a wait for the answer, so the socket is told not to
  // hold them back for more data.
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (nonblocking) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr = addr;
  a.sin_port = htons(port);
  int r;
  do r = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  while (r != 0 && errno == EINTR);
  if (r == 0) return 0;
  // The caller owns fd on 0 and on CM_PENDING. On other failures it is closed here and set to -1,
  // so there is nothing left to release.
  if (nonblocking && errno == EINPROGRESS) return CM_PENDING;
  ::close(fd);
  fd = -1;
  return CM_REFUSED;
}

// slotRead treats EAGAIN as a failure, so a connection left non-blocking would break at the first
// read that finds no data. The other descriptor flags are kept.
void setBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); }

// Exchanges greetings on a new connection; the connector speaks first.
bool greet(int fd, bool connector, int kind, const char* peer, std::string& theirs) {
  // For kind 2 and peer "abc" the text is "CM1 2 abc". A null peer leaves the text ending in the
  // blank.
  std::string mine = "CM1 " + std::to_string(kind) + " " + (peer ? peer : "");
  std::string got;
  // The two sides must use opposite orders: if both read first, each would wait for the other.
  if (connector) {
    if (!cmwire::writeText(fd, mine) || !cmwire::readText(fd, got)) return false;
  } else {
    if (!cmwire::readText(fd, got) || !cmwire::writeText(fd, mine)) return false;
  }
  if (got.compare(0, 4, "CM1 ") != 0) return false;
  // The search starts behind "CM1 " and finds the blank after the kind. In "CM1 2 a b" that is
  // position 5, so the peer string is "a b" with its own blank kept.
  size_t blank = got.find(' ', 4);
  theirs = blank == std::string::npos ? "" : got.substr(blank + 1);
  return true;
}

// One request to the agent of host; answers its reply or "" when it cannot be reached.
std::string askAgent(const char* host, const std::string& request) {
  // One connection serves one request. It works on a bare descriptor and takes no slot, which lets
  // cm_closesocket call it while holding slotLock.
  in_addr addr;
  if (!resolve(host, addr)) return "";
  int fd;
  if (tcpConnect(addr, static_cast<unsigned short>(agentPort()), false, fd) != 0) return "";
  std::string theirs, answer;
  // A failed read may leave a string of the announced length behind, so the answer is cleared to
  // make failure mean the empty string.
  if (!greet(fd, true, 0, "", theirs) || !cmwire::writeText(fd, request) || !cmwire::readText(fd, answer))
    answer.clear();
  ::close(fd);
  return answer;
}

// The port and kind registered for service on host: 0, or 11001 / 10061.
int lookup(const char* host, const char* service, int& port, int& kind) {
  in_addr addr;
  if (!service || !*service) return CM_EINVAL;
  // The host is checked here first because askAgent answers an unknown host and an unreachable
  // agent alike with "".
  if (!resolve(host, addr)) return CM_HOSTNOTFOUND;
  // A reply "PORT 5000 1" sets port to 5000 and kind to 1. "NONE" and an empty reply both end as
  // CM_REFUSED, so callers cannot tell an unregistered service from an absent agent.
  std::istringstream in(askAgent(host, std::string("LOOKUP ") + service));
  std::string verb;
  in >> verb >> port >> kind;
  return verb == "PORT" ? 0 : CM_REFUSED;
}

// Connects to host:port; greets unless raw. Pending non-blocking connects keep their slot.
int connectTo(const char* host, unsigned short port, int kind, const char* peer, bool raw, bool nonblocking,
              int* handle) {
  if (!handle) return CM_EINVAL;
  *handle = CM_NOHANDLE;
  in_addr addr;
  if (!resolve(host, addr)) return CM_HOSTNOTFOUND;
  int fd;
  int code = tcpConnect(addr, port, nonblocking, fd);
  if (code != 0 && code != CM_PENDING) return code;
  int h = takeSlot(code == CM_PENDING ? Use::Pending : Use::Stream, fd);
  if (h < 0) {
    ::close(fd);
    return CM_EINVAL;
  }
  slots[h].kind = kind;
  // The marker tells completePending that a raw connection sends no greeting. Both places must use
  // the same text.
  slots[h].ownString = raw ? "\x01raw" : (peer ? peer : "");
  if (code == 0) {
    // A non-blocking connect can also succeed at once. Then completePending does not run, so the
    // switch to blocking and the greeting happen here.
    if (nonblocking) setBlocking(fd);
    if (!raw && !greet(fd, true, kind, peer, slots[h].peerString)) {
      // The slot already owns fd, so closing the handle releases both. The caller's handle still
      // holds CM_NOHANDLE.
      cm_closesocket(h);
      return CM_CLOSED;
    }
  }
  *handle = h;
  return code;
}

int connectByName(const char* call, const char* host, const char* service, int kind, const char* peer,
                  bool nonblocking, int* handle) {
  if (handle) *handle = CM_NOHANDLE;
  if (int code = injected(call, service)) {
    // For these two codes the caller gets a real handle along with the code, so its normal path of
    // waiting with cm_ready and closing can be exercised.
    if (nonblocking && (code == CM_PENDING || code == CM_TIMEOUT) && handle) {
      // A connect that never completes: its waits time out until it is closed.
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      int h = takeSlot(Use::Stuck, fd);
      if (h >= 0) *handle = h;
    }
    return code;
  }
  int port = 0, registered = 0;
  if (int code = lookup(host, service, port, registered)) return code;
  return connectTo(host, static_cast<unsigned short>(port), kind, peer, false, nonblocking, handle);
}

// Completes a pending connect that the socket reports writable: 0 and the event, or a code.
int completePending(int h, int& event) {
  // A socket turns writable when its connect fails as well as when it succeeds, so SO_ERROR
  // decides which it was. On a failure the slot stays Pending and the caller still has to close
  // the handle.
  Slot& s = slots[h];
  int err = 0;
  socklen_t len = sizeof err;
  ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len);
  if (err != 0) return CM_REFUSED;
  setBlocking(s.fd);
  bool raw = s.ownString == "\x01raw";
  if (!raw && !greet(s.fd, true, s.kind, s.ownString.c_str(), s.peerString)) return CM_CLOSED;
  // The slot becomes a Stream after the greeting, so cm_send_rec and cm_recv_rec refuse the handle
  // until then.
  s.use = Use::Stream;
  event = CM_EV_CONNECTED;
  return 0;
}

// Serves both port queries; peer chooses the far end. A null port is answered like a bad handle.
int portOf(int h, bool peer, unsigned short* port) {
  Slot* s = slotOf(h);
  if (!s || !port) return CM_NOTHANDLE;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  int r = peer ? ::getpeername(s->fd, reinterpret_cast<sockaddr*>(&a), &len)
               : ::getsockname(s->fd, reinterpret_cast<sockaddr*>(&a), &len);
  if (r != 0) return CM_CLOSED;
  *port = ntohs(a.sin_port);
  return 0;
}

void copyOut(const std::string& text, char* buffer, int capacity) {
  if (!buffer || capacity <= 0) return;
  size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

}  // namespace

extern "C" {

// The record must have room for 64 bytes: the version at 0, the handle limit at 4, "TCP" at 14 and
// the variant text from 18 to the end, cut to 45 characters. Both numbers are in host byte order.
int cm_init2(void* version_record, const char* startup) {
  if (int code = injected("cm_init2")) return code;
  if (!version_record) return CM_EINVAL;
  auto* r = static_cast<unsigned char*>(version_record);
  std::memset(r, 0, 64);
  unsigned short version = kVersion;
  int limit = kMaxHandles;
  std::memcpy(r, &version, 2);
  std::memcpy(r + 4, &limit, 4);
  std::memcpy(r + 14, "TCP", 4);
  std::string variant = startup && *startup ? std::string("loopback ") + startup : "loopback";
  copyOut(variant, reinterpret_cast<char*>(r + 18), 46);
  return 0;
}

// cm_closesocket takes slotLock itself, so this loop must run without it.
int cm_term(void) {
  // Every handle closes with the library; the services it registered leave the agent's table.
  for (int h = 0; h < kMaxHandles; ++h)
    if (slots[h].use != Use::Free) cm_closesocket(h);
  return 0;
}

// No size is passed, so the buffer must hold 256 bytes; longer values are cut to 255 characters.
// An unset variable leaves the buffer as it was.
int cm_getenv(const char* name, char* buffer) {
  if (!name || !buffer) return CM_EINVAL;
  const char* v = std::getenv(name);
  if (!v) return CM_EINVAL;
  copyOut(v, buffer, 256);
  return 0;
}

int cm_ap_connect_str(const char* host, const char* service, int kind, const char* peer, int* handle) {
  return connectByName("cm_ap_connect_str", host, service, kind, peer, false, handle);
}

int cm_ap_connect_str_nb(const char* host, const char* service, int kind, const char* peer, int* handle) {
  return connectByName("cm_ap_connect_str_nb", host, service, kind, peer, true, handle);
}

int cm_ap_connect(const char* host, const char* service, int kind, int* handle) {
  return connectByName("cm_ap_connect", host, service, kind, nullptr, false, handle);
}

// The peer data is this side's peer string, as the module connection layer builds it; the other
// side's is read with cm_getpeerstring.
int cm_ap_connect_plim(const char* host, const char* service, int kind, int, char* peer_data, int* handle, int) {
  return connectByName("cm_ap_connect_plim", host, service, kind, peer_data, false, handle);
}

int cm_ap_connect_plim_nb(const char* host, const char* service, int kind, int, char* peer_data, int* handle, int) {
  return connectByName("cm_ap_connect_plim_nb", host, service, kind, peer_data, true, handle);
}

// Goes straight to the port: no agent lookup and no greeting, so cm_getpeerstring gives an empty
// string for such a handle.
int cm_ap_connect_raw(const char* host, unsigned short port, int* handle) {
  if (int code = injected("cm_ap_connect_raw")) return code;
  return connectTo(host, port, 0, nullptr, true, false, handle);
}

int cm_ap_connect_raw_nb(const char* host, unsigned short port, int* handle) {
  if (int code = injected("cm_ap_connect_raw_nb")) return code;
  return connectTo(host, port, 0, nullptr, true, true, handle);
}

// The caller already knows the port, so the agent is not asked. The service name serves just to
// match an injected failure.
int cm_ap_reconnect_enc(const char* host, const char* service, int, unsigned short port, int* handle) {
  if (int code = injected("cm_ap_reconnect_enc", service)) return code;
  return connectTo(host, port, CM_KIND_REUSABLE, nullptr, false, false, handle);
}

int cm_ap_reconnect_enc_str(const char* host, const char* service, int, unsigned short port, const char* peer,
                            int* handle) {
  if (int code = injected("cm_ap_reconnect_enc_str", service)) return code;
  return connectTo(host, port, CM_KIND_REUSABLE, peer, false, false, handle);
}

int cm_get_agent_port(unsigned short* port) {
  if (int code = injected("cm_get_agent_port")) return code;
  if (!port) return CM_EINVAL;
  *port = static_cast<unsigned short>(agentPort());
  return 0;
}

int cm_ap_register_str(const char* service, int kind, const char* peer, int* handle) {
  if (handle) *handle = CM_NOHANDLE;
  if (int code = injected("cm_ap_register_str", service)) return code;
  if (!service || !*service || !handle) return CM_EINVAL;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // Port 0 in the address lets the kernel choose a free port, and getsockname then tells which.
  // Listening starts before the registration, so a client that looks the service up at once can
  // already connect.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return CM_EINVAL;
  }
  std::string answer = askAgent("127.0.0.1", "REG " + std::string(service) + " " +
                                                 std::to_string(ntohs(a.sin_port)) + " " + std::to_string(kind));
  if (answer != "OK") {
    ::close(fd);
    return CM_REFUSED;
  }
  int h = takeSlot(Use::Listen, fd);
  if (h < 0) {
    ::close(fd);
    return CM_EINVAL;
  }
  slots[h].kind = kind;
  slots[h].service = service;
  slots[h].ownString = peer ? peer : "";
  *handle = h;
  return 0;
}

// A timeout of 0 or less waits without limit. It covers the wait for a connection, not the
// greeting that follows, which needs the client to speak first.
int cm_ap_accept(int listening, int timeout, int* handle) {
  if (handle) *handle = CM_NOHANDLE;
  if (int code = injected("cm_ap_accept")) return code;
  Slot* s = slotOf(listening);
  if (!s || s->use != Use::Listen || !handle) return CM_NOTHANDLE;
  pollfd pf{s->fd, POLLIN, 0};
  int r;
  do r = ::poll(&pf, 1, timeout > 0 ? timeout : -1);
  while (r < 0 && errno == EINTR);
  if (r == 0) return CM_TIMEOUT;
  int fd = ::accept4(s->fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return CM_CLOSED;
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  std::string theirs;
  if (!greet(fd, false, s->kind, s->ownString.c_str(), theirs)) {
    ::close(fd);
    return CM_CLOSED;
  }
  int h = takeSlot(Use::Stream, fd);
  if (h < 0) {
    ::close(fd);
    return CM_EINVAL;
  }
  slots[h].peerString = theirs;
  // The shutdown stops further connections, while the descriptor and the listening slot stay until
  // cm_closesocket.
  if (s->kind == CM_KIND_SINGLE) {
    // A single-connection service serves one client: it leaves the agent's table.
    askAgent("127.0.0.1", "UNREG " + s->service);
    ::shutdown(s->fd, SHUT_RDWR);
  }
  *handle = h;
  return 0;
}

// Waits on one handle, or with CM_NOHANDLE on the whole table, and reports one event per call.
// Buffered data is looked for first, then the sockets are polled, and a ready socket is handled by
// the use of its slot.
int cm_ready(int handle, int* event, int timeout, int* event_handle) {
  if (int code = injected("cm_ready")) return code;
  if (event) *event = 0;
  if (event_handle) *event_handle = CM_NOHANDLE;
  std::vector<pollfd> fds;
  std::vector<int> owners;
  auto add = [&](int h) {
    Slot& s = slots[h];
    if (s.use == Use::Stuck) return;  // never ready
    // The end of a connect shows as writable; connections and listeners show their news as
    // readable.
    short want = s.use == Use::Pending ? POLLOUT : POLLIN;
    if (s.use == Use::Dgram) return;
    fds.push_back(pollfd{s.fd, want, 0});
    owners.push_back(h);
  };
  if (handle == CM_NOHANDLE) {
    // poll sees just what the kernel still holds. If two small records came in one receive, the
    // second sits in the buffer after the first is taken, and without this check the wait would
    // miss it.
    for (int h = 0; h < kMaxHandles; ++h)
      if (slots[h].use == Use::Stream && slots[h].inPos < slots[h].inEnd) {
        if (event) *event = CM_EV_DATA;
        if (event_handle) *event_handle = h;
        return 0;
      }
    for (int h = 0; h < kMaxHandles; ++h)
      if (slots[h].use != Use::Free) add(h);
  } else {
    Slot* one = slotOf(handle);
    if (!one) return CM_CLOSED;
    if (one->use == Use::Stream && one->inPos < one->inEnd) {
      if (event) *event = CM_EV_DATA;
      if (event_handle) *event_handle = handle;
      return 0;
    }
    add(handle);
  }
  int r;
  do r = ::poll(fds.data(), fds.size(), timeout < 0 ? -1 : timeout);
  while (r < 0 && errno == EINTR);
  if (r <= 0) return CM_TIMEOUT;
  // Sockets are looked at in handle order, so with several ready the lowest handle is reported and
  // the others wait for the next call.
  for (size_t i = 0; i < fds.size(); ++i) {
    if (!fds[i].revents) continue;
    int h = owners[i];
    // The handle is stored before the outcome is known, so a caller that gets CM_CLOSED or
    // CM_REFUSED can tell which connection it concerns.
    if (event_handle) *event_handle = h;
    Slot& s = slots[h];
    int ev = 0;
    if (s.use == Use::Listen) {
      ev = CM_EV_CONNECTION;
    } else if (s.use == Use::Pending) {
      if (int code = completePending(h, ev)) return code;
    } else {
      // Take what arrived into the connection's buffer: the receive that follows starts there.
      if (!s.in) s.in.reset(new char[kInBuffer]);
      // Streams with unread bytes have already returned above, so filling the buffer from its
      // start loses nothing. The receive must not block, since poll can also wake for an error.
      ssize_t n = ::recv(s.fd, s.in.get(), kInBuffer, MSG_DONTWAIT);
      if (n == 0) return CM_CLOSED;  // the peer closed: the wait reports a closed connection
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return CM_CLOSED;
      if (n > 0) {
        s.inPos = 0;
        s.inEnd = static_cast<size_t>(n);
      }
      ev = CM_EV_DATA;
    }
    if (event) *event = ev;
    return 0;
  }
  return CM_TIMEOUT;
}

int cm_send_rec(int handle, const void* data, int length, int* sent) {
  if (int code = injected("cm_send_rec")) return code;
  Slot* s = slotOf(handle);
  if (!s || s->use != Use::Stream) return CM_NOTHANDLE;
  // A length of 0 is a valid record made of its head alone, and then data may be null.
  if (length < 0 || (length > 0 && !data)) return CM_EINVAL;
  if (!cmwire::writeRecord(s->fd, data, static_cast<uint32_t>(length))) return CM_PEERCLOSED;
  // The count is of data bytes, without the 4-byte head. It is stored just when the whole record
  // has been handed to the socket.
  if (sent) *sent = length;
  return 0;
}

int cm_recv_rec(int handle, void* buffer, int capacity, int* length) {
  if (length) *length = 0;
  if (int code = injected("cm_recv_rec")) return code;
  Slot* s = slotOf(handle);
  if (!s || s->use != Use::Stream) return CM_NOTHANDLE;
  unsigned char head[4];
  int r = slotRead(*s, head, 4);
  // An end between two records is the peer's orderly close, while an end inside the head or the
  // data is reported as CM_CLOSED.
  if (r == 0) return CM_PEERCLOSED;
  if (r < 0) return CM_CLOSED;
  uint32_t n = head[0] | (uint32_t(head[1]) << 8) | (uint32_t(head[2]) << 16) | (uint32_t(head[3]) << 24);
  // The sign is tested first because a negative capacity would turn into a huge unsigned number
  // and let the record through.
  if (capacity < 0 || n > static_cast<uint32_t>(capacity)) {
    // Skip the record whole, so that the next one is read from its start.
    char sink[4096];
    // A record of 10000 bytes is skipped in pieces of 4096, 4096 and 1808. The caller's length
    // stays 0, so the size of the skipped record is not reported.
    while (n > 0) {
      uint32_t piece = std::min<uint32_t>(n, sizeof sink);
      if (slotRead(*s, sink, piece) != 1) return CM_CLOSED;
      n -= piece;
    }
    return CM_TOOBIG;
  }
  if (n > 0 && slotRead(*s, buffer, n) != 1) return CM_CLOSED;
  if (length) *length = static_cast<int>(n);
  return 0;
}

int cm_closesocket(int handle) {
  std::lock_guard<std::mutex> hold(slotLock);
  Slot* s = slotOf(handle);
  if (!s) return CM_NOTHANDLE;
  // The service leaves the agent's table before its socket closes, so new lookups are not sent to
  // a dead port.
  if (s->use == Use::Listen && !s->service.empty() && s->kind != CM_KIND_SINGLE)
    askAgent("127.0.0.1", "UNREG " + s->service);
  if (s->fd >= 0) ::close(s->fd);
  *s = Slot{};
  return 0;
}

int cm_set_sendtimeout(int handle, int ms) {
  Slot* s = slotOf(handle);
  if (!s) return CM_NOTHANDLE;
  // Milliseconds are split into seconds and microseconds: 2500 gives 2 and 500000. A value of 0
  // means no timeout to the socket.
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  return ::setsockopt(s->fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0 ? 0 : CM_EINVAL;
}

int cm_set_recvtimeout(int handle, int ms) {
  Slot* s = slotOf(handle);
  if (!s) return CM_NOTHANDLE;
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  return ::setsockopt(s->fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0 ? 0 : CM_EINVAL;
}

// The slot keeps ownership, so the caller must not close the descriptor. Reading from it directly
// would miss bytes that already sit in the slot's buffer.
int cm_pkg_socket(int handle, int* descriptor) {
  if (int code = injected("cm_pkg_socket")) return code;
  Slot* s = slotOf(handle);
  if (!s || !descriptor) return CM_NOTHANDLE;
  *descriptor = s->fd;
  return 0;
}

int cm_getsockport(int handle, unsigned short* port) { return portOf(handle, false, port); }
int cm_getpeerport(int handle, unsigned short* port) { return portOf(handle, true, port); }

int cm_getpeeraddr(int handle, char* buffer, int capacity) {
  Slot* s = slotOf(handle);
  if (!s) return CM_NOTHANDLE;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getpeername(s->fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return CM_CLOSED;
  char text[INET_ADDRSTRLEN];
  ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  copyOut(text, buffer, capacity);
  return 0;
}

int cm_getpeerstring(int handle, char* buffer, int capacity) {
  Slot* s = slotOf(handle);
  if (!s) return CM_NOTHANDLE;
  copyOut(s->peerString, buffer, capacity);
  return 0;
}

// Listening sockets are bound to the loopback address, so this is the address under which they can
// be reached.
int cm_gethostaddr(char* buffer, int size) {
  if (int code = injected("cm_gethostaddr")) return code;
  copyOut("127.0.0.1", buffer, size);
  return 0;
}

int cm_gethostname(char* buffer, int size) {
  if (int code = injected("cm_gethostname")) return code;
  // gethostname need not terminate a name that it cuts. The zeroed array and the length of one
  // less guarantee the final zero.
  char name[256] = {0};
  if (::gethostname(name, sizeof name - 1) != 0) return CM_EINVAL;
  copyOut(name, buffer, size);
  return 0;
}

int cm_gethostaddrbyname(const char* name, char* address, int address_size, unsigned long* value, char* canonical,
                         int canonical_size) {
  in_addr a;
  if (!resolve(name, a)) return CM_HOSTNOTFOUND;
  char text[INET_ADDRSTRLEN];
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  copyOut(text, address, address_size);
  if (value) *value = a.s_addr;
  copyOut(name ? name : "", canonical, canonical_size);
  return 0;
}

int cm_ap_locate_dgram(const char* host, const char* service, int kind, char* address, int size,
                       unsigned short* port) {
  if (int code = injected("cm_ap_locate_dgram", service)) return code;
  int p = 0, registered = 0;
  if (int code = lookup(host, service, p, registered)) return code;
  in_addr a;
  resolve(host, a);
  char text[INET_ADDRSTRLEN];
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  copyOut(text, address, size);
  if (port) *port = static_cast<unsigned short>(p);
  return 0;
}

// The socket is not bound here; the kernel gives it a local port at the first send.
int cm_socket_dgram(int* handle) {
  if (handle) *handle = CM_NOHANDLE;
  if (int code = injected("cm_socket_dgram")) return code;
  if (!handle) return CM_EINVAL;
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int h = takeSlot(Use::Dgram, fd);
  if (h < 0) {
    ::close(fd);
    return CM_EINVAL;
  }
  *handle = h;
  return 0;
}

int cm_sendto(int handle, const void* data, int length, const char* address, unsigned short port) {
  if (int code = injected("cm_sendto")) return code;
  Slot* s = slotOf(handle);
  if (!s || s->use != Use::Dgram) return CM_NOTHANDLE;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  // The address must be dotted IPv4, the form cm_ap_locate_dgram returns; host names are refused
  // because no lookup is made here.
  if (!address || ::inet_pton(AF_INET, address, &a.sin_addr) != 1) return CM_EINVAL;
  // The bytes go out as one datagram without a length head. A negative length sends an empty one.
  if (::sendto(s->fd, data, static_cast<size_t>(length < 0 ? 0 : length), 0, reinterpret_cast<sockaddr*>(&a),
               sizeof a) < 0)
    return CM_EINVAL;
  return 0;
}

}  // extern "C"
