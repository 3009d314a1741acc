// Files, streams and sockets over descriptors; see UnixFileSystemObject.h.
#include "common/Generic/System/UnixFileSystemObject.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <typeinfo>

#include "common/Generic/System/FileSystemSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {

// Implements files, pipes, standard streams and TCP sockets over a single descriptor and an open_
// flag. The descriptor comes from open, connect, createPipe, openStandardStream or
// attachDescriptor, or from the constructor that duplicate uses. Reading, writing and the state
// calls use descriptor_ without checking open_, so it must be attached first. The destructor
// closes it only while open_ is set. path_ serves open and the checks made by name.
int openFlags(int mode) {
  int flags = 0;
  bool read = (mode & FileSystemObject::kRead) != 0;
  bool write = (mode & FileSystemObject::kWrite) != 0;
  if (read && write) {
    flags = O_RDWR;
  } else if (write) {
    flags = O_WRONLY;
  } else {
    // Also reached when neither kRead nor kWrite is given.
    flags = O_RDONLY;
  }
  if ((mode & FileSystemObject::kCreate) != 0) {
    flags |= O_CREAT;
    // O_EXCL is added only beside O_CREAT, because its effect is generally undefined alone.
    if ((mode & FileSystemObject::kExclusive) != 0) flags |= O_EXCL;
  }
  if ((mode & FileSystemObject::kTruncate) != 0) flags |= O_TRUNC;
  if ((mode & FileSystemObject::kAppend) != 0) flags |= O_APPEND;
  return flags;
}

bool markCloseOnExec(int descriptor) {
  // The present flags are read first so that setting FD_CLOEXEC keeps the others.
  int flags = fcntl(descriptor, F_GETFD);
  return flags >= 0 && fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC) == 0;
}

}  // namespace

UnixFileSystemObject::UnixFileSystemObject()
    : open_(false), descriptor_(-1), fileSystem_(FileSystemSystemObject::create()) {}

UnixFileSystemObject::UnixFileSystemObject(int descriptor)
    : open_(true), descriptor_(descriptor), fileSystem_(FileSystemSystemObject::create()) {}

UnixFileSystemObject::~UnixFileSystemObject() {
  if (open_) ::close(descriptor_);
  delete fileSystem_;
}

bool UnixFileSystemObject::createPipe(StreamSystemObject& other) {
  // Throws std::bad_cast for another kind of stream, before the pipe exists, so no descriptor is
  // left behind.
  auto& writeEnd = dynamic_cast<UnixFileSystemObject&>(other);
  int ends[2];
  // Both ends get close-on-exec as they are made, so a program started meanwhile by another thread
  // cannot inherit them. This object becomes the reading end.
  if (pipe2(ends, O_CLOEXEC) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  attachDescriptor(ends[0]);
  writeEnd.attachDescriptor(ends[1]);
  return true;
}

bool UnixFileSystemObject::openStandardStream(int kind) {
  // Kinds 1 to 3 map to descriptors 0 to 2, so kind 2 is standard output. Another kind changes
  // nothing, and the result is then the object's present state.
  if (kind >= 1 && kind <= 3) attachDescriptor(kind - 1);
  return open_;
}

bool UnixFileSystemObject::openNullDevice() {
  path_ = "/dev/null";
  // With noLock true no record lock is requested, so users of this shared device cannot shut each
  // other out.
  return open(kRead | kWrite, true);
}

void UnixFileSystemObject::attachDescriptor(int descriptor) {
  descriptor_ = descriptor;
  open_ = true;
}

// Gives up ownership without closing: the number stays in descriptor_, but the destructor leaves
// it alone.
void UnixFileSystemObject::detachDescriptor() { open_ = false; }

int64_t UnixFileSystemObject::read(void* buffer, int64_t size) {
  ssize_t n = ::read(descriptor_, buffer, static_cast<size_t>(size));
  if (n < 0) setLastErrorFromErrno();
  return n;
}

int64_t UnixFileSystemObject::write(const void* buffer, int64_t length) {
  // May write fewer bytes than asked; the caller has to compare the count and continue with the
  // rest.
  ssize_t n = ::write(descriptor_, buffer, static_cast<size_t>(length));
  if (n < 0) setLastErrorFromErrno();
  return n;
}

bool UnixFileSystemObject::shutdownWrite() {
  if (::shutdown(descriptor_, SHUT_WR) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  return true;
}

// The return value tells whether select worked, and ready whether it reported anything. End of
// file also counts as ready, and 0 seconds polls without waiting.
bool UnixFileSystemObject::waitForInput(bool& ready, int seconds) {
  fd_set readable, exceptional;
  FD_ZERO(&readable);
  FD_ZERO(&exceptional);
  FD_SET(descriptor_, &readable);
  FD_SET(descriptor_, &exceptional);
  struct timeval timeout = {seconds, 0};
  int n = select(descriptor_ + 1, &readable, nullptr, &exceptional, &timeout);
  if (n < 0) {
    setLastErrorFromErrno();
    return false;
  }
  ready = n > 0;
  return true;
}

bool UnixFileSystemObject::isAppendMode(bool& append) {
  int flags = fcntl(descriptor_, F_GETFL);
  if (flags < 0) {
    setLastErrorFromErrno();
    return false;
  }
  append = (flags & O_APPEND) != 0;
  return true;
}

bool UnixFileSystemObject::flushToDisk() {
  fsync(descriptor_);
  return true;
}

bool UnixFileSystemObject::close() {
  if (::close(descriptor_) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  open_ = false;
  return true;
}

bool UnixFileSystemObject::setPermissions(int owner, int groupAndOthers) {
  // In both arguments 1 is read, 2 write and 4 execute. Owner 3 with groupAndOthers 1 gives 0400 +
  // 0200 + 044 = 0644. fchmod applies this without the umask.
  mode_t mode = 0;
  if ((owner & 1) != 0) mode |= 0400;
  if ((owner & 2) != 0) mode |= 0200;
  if ((owner & 4) != 0) mode |= 0100;
  if ((groupAndOthers & 1) != 0) mode |= 044;
  if ((groupAndOthers & 2) != 0) mode |= 022;
  if ((groupAndOthers & 4) != 0) mode |= 011;
  if (fchmod(descriptor_, mode) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  return true;
}

bool UnixFileSystemObject::seek(int64_t offset, int origin) {
  // Origin 2 counts from the end, any other value from the start; seek(0, 2) goes to the end of
  // the file.
  if (lseek(descriptor_, static_cast<off_t>(offset), origin == 2 ? SEEK_END : SEEK_SET) < 0) {
    setLastErrorFromErrno();
    return false;
  }
  return true;
}

bool UnixFileSystemObject::isRegularFile(bool& regular) {
  struct stat st;
  if (fstat(descriptor_, &st) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  regular = S_ISREG(st.st_mode);
  return true;
}

bool UnixFileSystemObject::getDescriptor(int& descriptor) {
  descriptor = descriptor_;
  return open_;
}

StreamSystemObject* UnixFileSystemObject::duplicate(bool inheritable) {
  // dup leaves close-on-exec clear in the copy, so a started program inherits it; the other call
  // sets the flag. Either way the copy shares its file position with the original.
  int copy = inheritable ? dup(descriptor_) : fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    setLastErrorFromErrno();
    return nullptr;
  }
  return new UnixFileSystemObject(copy);
}

bool UnixFileSystemObject::open(int mode, bool noLock) {
  int flags = openFlags(mode);
  // Truncation waits until the lock is held; otherwise opening a file that another process has
  // locked would empty it before the lock is refused.
  bool truncateAfterLock = !noLock && (flags & O_TRUNC) != 0;
  if (truncateAfterLock) flags &= ~O_TRUNC;
  int descriptor = ::open(path_.c_str(), flags | O_CLOEXEC, 0755);
  if (descriptor < 0) {
    setLastErrorFromErrno();
    open_ = false;
    return false;
  }
  bool ok = markCloseOnExec(descriptor);
  if (ok && !noLock) {
    struct flock lock = {};
    lock.l_type = (mode & kWrite) != 0 ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    // F_SETLK does not wait: a conflicting lock of another process makes the open fail at once.
    // Length 0 covers the file to its end, however far it grows. Such locks belong to the process,
    // which loses them when it closes any descriptor of the file, a duplicate included.
    ok = fcntl(descriptor, F_SETLK, &lock) == 0;
  }
  if (ok && truncateAfterLock) ok = ftruncate(descriptor, 0) == 0;
  if (!ok) {
    // errno is saved before the close, which could overwrite it.
    setLastErrorFromErrno();
    ::close(descriptor);
    open_ = false;
    return false;
  }
  descriptor_ = descriptor;
  open_ = true;
  return true;
}

bool UnixFileSystemObject::isReadable() {
  // access judges by the real user id, not the effective one.
  if (access(path_.c_str(), R_OK) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  return true;
}

// Compares resolved path names, so two hard links to one file count as different.
bool UnixFileSystemObject::isSameFile(FileSystemObject& other) {
  FileSystemSystemObject* fileSystem = FileSystemSystemObject::create();
  std::string mine, theirs;
  fileSystem->getRealPath(path_, mine);
  fileSystem->getRealPath(other.getPath(), theirs);
  delete fileSystem;
  return mine == theirs;
}

bool UnixFileSystemObject::exists() {
  FileSystemSystemObject* fileSystem = FileSystemSystemObject::create();
  bool found = fileSystem->checkAsUser(path_, nullptr, true);
  delete fileSystem;
  return found;
}

bool UnixFileSystemObject::connect(const std::string& host, uint16_t port) {
  struct addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  int code = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (code != 0) {
    // getaddrinfo returns its own codes, whose text comes from gai_strerror and not from errno.
    setLastError(gai_strerror(code), code);
    return false;
  }
  if (found == nullptr) reportInternalError("UnixFileSystemObject", 1088);
  // Only the first address found is tried.
  int descriptor = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  if (descriptor < 0) {
    setLastErrorFromErrno();
  } else if (::connect(descriptor, found->ai_addr, found->ai_addrlen) != 0) {
    setLastErrorFromErrno();
    ::close(descriptor);
  } else if (!markCloseOnExec(descriptor)) {
    setLastErrorFromErrno();
    ::close(descriptor);
  } else {
    attachDescriptor(descriptor);
  }
  freeaddrinfo(found);
  return open_;
}

std::string UnixFileSystemObject::getPeerAddress() {
  struct sockaddr_storage address = {};
  socklen_t length = sizeof address;
  if (getpeername(descriptor_, reinterpret_cast<struct sockaddr*>(&address), &length) != 0) {
    setLastErrorFromErrno();
    return std::string();
  }
  // A peer that is not IPv4 gives an empty string without setting an error.
  if (address.ss_family != AF_INET) return std::string();
  char text[INET_ADDRSTRLEN];
  const auto* ipv4 = reinterpret_cast<const struct sockaddr_in*>(&address);
  if (inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text) == nullptr) return std::string();
  return text;
}

// The time limit covers the wait for input, not the read after it. Both a timeout and a failure
// return -1, and timedOut tells them apart; 0 is end of file when size is above 0.
int64_t UnixFileSystemObject::readWithTimeout(void* buffer, int64_t size, int seconds,
                                              bool& timedOut) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(descriptor_, &readable);
  struct timeval timeout = {seconds, 0};
  int n = select(descriptor_ + 1, &readable, nullptr, nullptr, &timeout);
  if (n == 0) {
    timedOut = true;
    return -1;
  }
  timedOut = false;
  if (n < 0) {
    setLastErrorFromErrno();
    return -1;
  }
  return read(buffer, size);
}
