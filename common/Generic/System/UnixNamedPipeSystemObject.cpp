// Named pipes; see UnixNamedPipeSystemObject.h.
#include "common/Generic/System/UnixNamedPipeSystemObject.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "common/Generic/System/ThreadSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
// Creates a FIFO and moves bytes through a descriptor opened without waiting. setBlocking(false)
// has to come before open, because openDescriptor rejects the initial blocking state. open_ tells
// the caller the pipe is usable, while descriptorOpened_ tells whether a descriptor exists; a
// writer without a reader has the first but not the second, and write keeps retrying the open. In
// non-blocking use a 0 from read or write means "try again".
constexpr char kSource[] = "UnixNamedPipeSystemObject";

// Both access bits give O_RDWR, write with append gives O_WRONLY | O_APPEND, and neither bit falls
// back to O_RDONLY.
int flagsOf(int mode) {
  bool read = (mode & FileSystemObject::kRead) != 0;
  bool write = (mode & FileSystemObject::kWrite) != 0;
  int flags = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  if ((mode & FileSystemObject::kTruncate) != 0) flags |= O_TRUNC;
  if ((mode & FileSystemObject::kAppend) != 0) flags |= O_APPEND;
  return flags;
}
}  // namespace

NamedPipeSystemObject* NamedPipeSystemObject::create() { return new UnixNamedPipeSystemObject(); }

bool NamedPipeSystemObject::reservedPipeOperation() { reportInternalError(kSource, 60); }

void UnixNamedPipeSystemObject::pause() {
  // The blocking interval of -1 returns at once; only the non-blocking interval of 1 sleeps.
  if (waitInterval_ <= 0) return;
  std::unique_ptr<ThreadSystemObject> thread(ThreadSystemObject::create());
  thread->sleep(static_cast<uint32_t>(waitInterval_));
}

bool UnixNamedPipeSystemObject::openDescriptor() {
  if (waitInterval_ == -1) reportInternalError(kSource, 120);
  descriptorOpened_ = true;
  int descriptor = ::open(path_.c_str(), flagsOf(openMode_) | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    setLastErrorFromErrno();
    descriptorOpened_ = false;
    return false;
  }
  descriptor_ = descriptor;
  return true;
}

bool UnixNamedPipeSystemObject::open(int mode, bool noLock) {
  if (!noLock) reportInternalError(kSource, 95);
  // Comparing with the full mask demands both bits; one alone is not enough.
  if ((mode & (kCreate | kExclusive)) != (kCreate | kExclusive)) {
    reportInternalError(kSource, 96);
  }
  open_ = true;
  if (mkfifo(path_.c_str(), 0755) != 0) {
    setLastErrorFromErrno();
    open_ = false;
  } else {
    // The mode is stored for the deferred open in write as well. The creation bits are dropped
    // because mkfifo has already made the file.
    openMode_ = mode & ~(kCreate | kExclusive);
    if (!openDescriptor()) {
      open_ = false;
      std::string text;
      int number = 0;
      getLastError(text, number);
      // No reader yet: the object counts as open and the first write opens for real.
      if ((openMode_ & kWrite) != 0 && number == ENXIO) open_ = true;
    }
  }
  endOfData_ = false;
  return open_;
}

bool UnixNamedPipeSystemObject::setBlocking(bool blocking) {
  waitInterval_ = blocking ? -1 : 1;
  // Without a descriptor only the interval changes; there are no descriptor flags to adjust yet.
  if (!descriptorOpened_) return true;
  int flags = fcntl(descriptor_, F_GETFL);
  if (flags < 0 ||
      fcntl(descriptor_, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  return true;
}

int64_t UnixNamedPipeSystemObject::read(void* buffer, int64_t size) {
  if (endOfData_) return 0;
  ssize_t n = ::read(descriptor_, buffer, static_cast<size_t>(size));
  // The end is remembered only when blocking. In non-blocking use 0 may just mean that no writer
  // has connected yet, so later reads must still try.
  if (n == 0 && waitInterval_ == -1) endOfData_ = true;
  if (n < 0) {
    setLastErrorFromErrno();
    // A temporary condition becomes 0, although the last error has already been recorded; callers
    // must go by the result.
    if (errno == EAGAIN || errno == EINTR) n = 0;
  }
  if (n == 0 && waitInterval_ != -1) pause();
  return n;
}

int64_t UnixNamedPipeSystemObject::blockingRead(void* buffer, int64_t size) {
  if (waitInterval_ != -1) reportInternalError(kSource, 210);
  return StreamSystemObject::blockingRead(buffer, size);
}

int64_t UnixNamedPipeSystemObject::write(const void* buffer, int64_t length) {
  if (!descriptorOpened_) {
    bool opened = openDescriptor();
    bool waiting = false;
    if (!opened) {
      std::string text;
      int number = 0;
      getLastError(text, number);
      // ENXIO is what a non-blocking open for writing gives when no process has the FIFO open for
      // reading, so it means waiting, not failure.
      waiting = (openMode_ & kWrite) != 0 && number == ENXIO;
    }
    pause();
    if (!descriptorOpened_) return waiting ? 0 : -1;
  }
  // A zero length is refused because its result could not be told from "nothing moved now".
  if (length == 0) reportInternalError(kSource, 260);
  ssize_t n = ::write(descriptor_, buffer, static_cast<size_t>(length));
  if (n < 0) {
    setLastErrorFromErrno();
    if (errno == EAGAIN || errno == EINTR) n = 0;
  }
  if (n == 0 && waitInterval_ != -1) pause();
  return n;
}

bool UnixNamedPipeSystemObject::close() {
  endOfData_ = false;
  // A pipe whose open was deferred has no descriptor, so only the flag is reset and the base class
  // is not called.
  if (!descriptorOpened_) {
    open_ = false;
    return true;
  }
  bool closed = UnixFileSystemObject::close();
  // Stays set when the close fails, so the object still counts as having a descriptor.
  if (closed) descriptorOpened_ = false;
  return closed;
}
