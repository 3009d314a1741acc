// A client socket: connecting to a host and port, the peer's address, reads with a time-out.
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/System/StreamSystemObject.h"

class SocketSystemObject : public virtual StreamSystemObject {
 public:
  // A socket object not yet connected; the caller owns it.
  static SocketSystemObject* create();

  // Resolves host (IPv4) and connects to its first address.
  virtual bool connect(const std::string& host, uint16_t port) = 0;
  // The peer's IPv4 address in dotted decimal; empty for another family or on failure.
  virtual std::string getPeerAddress() = 0;
  // -1 with timedOut set when nothing came within seconds; else as read.
  virtual int64_t readWithTimeout(void* buffer, int64_t size, int seconds, bool& timedOut) = 0;
};
