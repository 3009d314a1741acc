// A byte stream over a file descriptor: files, pipes, the standard streams, the null device and
// client sockets. Failures return false, -1 or null with the last error set.
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/System/SystemObject.h"

class StreamSystemObject : public virtual SystemObject {
 public:
  // A stream not yet open (a UnixFileSystemObject); the caller owns it.
  static StreamSystemObject* create();

  // Anonymous pipe: this object gets the read end, other the write end (both close-on-exec).
  virtual bool createPipe(StreamSystemObject& other) = 0;
  // Kind 1, 2, 3: descriptors 0, 1, 2. Returns the open flag.
  virtual bool openStandardStream(int kind) = 0;
  virtual bool openNullDevice() = 0;
  virtual void attachDescriptor(int descriptor) = 0;
  // Clears open without closing the descriptor.
  virtual void detachDescriptor() = 0;
  // Only named pipes can switch; the base stops the process.
  virtual bool setBlocking(bool blocking);
  // Count read, 0 at end of data, -1 on failure.
  virtual int64_t read(void* buffer, int64_t size) = 0;
  virtual int64_t blockingRead(void* buffer, int64_t size);
  // Count written, -1 on failure (one call).
  virtual int64_t write(const void* buffer, int64_t length) = 0;
  // Ends the sending direction of a socket; the base stops the process.
  virtual bool shutdownWrite();
  // Waits up to seconds for input or an exceptional condition; false only when the wait fails.
  virtual bool waitForInput(bool& ready, int seconds) = 0;
  virtual bool isAppendMode(bool& append) = 0;
  virtual bool flushToDisk() = 0;
  // On failure the stream stays open.
  virtual bool close() = 0;
  virtual bool isOpen() = 0;
  // Permission words: 1 read, 2 write, 4 execute; owner, then group and others together.
  virtual bool setPermissions(int owner, int groupAndOthers) = 0;
  // Origin 2 counts from the end, any other from the start.
  virtual bool seek(int64_t offset, int origin) = 0;
  virtual bool isRegularFile(bool& regular) = 0;
  virtual bool getDescriptor(int& descriptor) = 0;
  // A new stream over a duplicate descriptor (close-on-exec unless inheritable); null on failure.
  virtual StreamSystemObject* duplicate(bool inheritable) = 0;
};

// Writes every byte, call after call; false at the first failed write.
bool writeAll(StreamSystemObject& stream, const void* buffer, int64_t length);
