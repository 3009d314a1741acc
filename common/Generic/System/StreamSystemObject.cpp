// Stream operations that only some implementations provide, and the stream factories.
#include "common/Generic/System/StreamSystemObject.h"

#include "common/Generic/System/UnixFileSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"

// Both factories make the same class; the optional operations below stop the process unless
// overridden.
StreamSystemObject* StreamSystemObject::create() { return new UnixFileSystemObject(); }

SocketSystemObject* SocketSystemObject::create() { return new UnixFileSystemObject(); }

bool StreamSystemObject::setBlocking(bool) { reportInternalError("StreamSystemObject", 249); }

int64_t StreamSystemObject::blockingRead(void* buffer, int64_t size) {
  // A zero-size request returns 0 without a read, so 0 means end of data only for a larger size.
  return size == 0 ? 0 : read(buffer, size);
}

bool StreamSystemObject::shutdownWrite() { reportInternalError("StreamSystemObject", 157); }

bool writeAll(StreamSystemObject& stream, const void* buffer, int64_t length) {
  const char* at = static_cast<const char*>(buffer);
  while (length > 0) {
    int64_t n = stream.write(at, length);
    if (n < 0) return false;
    // A write may be partial: if 4 of 10 bytes go out, the next call starts at offset 4 with 6
    // left.
    at += n;
    length -= n;
  }
  return true;
}
