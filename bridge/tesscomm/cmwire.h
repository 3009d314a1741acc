// The stand-in's wire: a record is a 4-byte little-endian length and its bytes. Every connection
// starts with a greeting record each way, "CM1 <kind> <peer string>"; the agent then answers
// request records "REG <service> <port> <kind>", "UNREG <service>" and "LOOKUP <service>"
// ("PORT <port> <kind>" or "NONE").
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace cmwire {

// Writes all n bytes; false when the connection failed.
inline bool writeAll(int fd, const void* data, size_t n) {
  auto* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pf{fd, POLLOUT, 0};
      ::poll(&pf, 1, -1);
      continue;
    }
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Reads exactly n bytes: 1 done, 0 end of data before the first byte, -1 failure or a cut.
inline int readAll(int fd, void* data, size_t n) {
  auto* p = static_cast<char*>(data);
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::recv(fd, p + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pf{fd, POLLIN, 0};
      ::poll(&pf, 1, -1);
      continue;
    }
    if (r == 0) return got == 0 ? 0 : -1;
    if (r < 0) return -1;
    got += static_cast<size_t>(r);
  }
  return 1;
}

// Writes the length and the bytes with one system call where the socket takes them at once.
inline bool writeRecord(int fd, const void* data, uint32_t n) {
  unsigned char head[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                           static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
  iovec parts[2] = {{head, 4}, {const_cast<void*>(data), n}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = n > 0 ? 2 : 1;
  ssize_t w;
  do w = ::sendmsg(fd, &message, MSG_NOSIGNAL);
  while (w < 0 && errno == EINTR);
  if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
  size_t sent = w < 0 ? 0 : static_cast<size_t>(w);
  if (sent < 4) return writeAll(fd, head + sent, 4 - sent) && writeAll(fd, data, n);
  sent -= 4;
  return writeAll(fd, static_cast<const char*>(data) + sent, n - sent);
}

// Reads one record's length: 1, 0 at a clean end, -1 on failure.
inline int readLength(int fd, uint32_t& n) {
  unsigned char head[4];
  int r = readAll(fd, head, 4);
  if (r != 1) return r;
  n = head[0] | (uint32_t(head[1]) << 8) | (uint32_t(head[2]) << 16) | (uint32_t(head[3]) << 24);
  return 1;
}

// Reads a small text record (greetings and agent requests, at most 4096 bytes).
inline bool readText(int fd, std::string& text) {
  uint32_t n;
  if (readLength(fd, n) != 1 || n > 4096) return false;
  text.assign(n, '\0');
  return n == 0 || readAll(fd, text.data(), n) == 1;
}

inline bool writeText(int fd, const std::string& text) {
  return writeRecord(fd, text.data(), static_cast<uint32_t>(text.size()));
}

}  // namespace cmwire
