// File sending, the end-of-connection probe and the peer kill (see cmsendfile.h).
#include "bridge/jni/cmsendfile.h"

#include <fcntl.h>
#include <jni.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "bridge/jni/cmconnection.h"
#include "bridge/jni/tessjniwrapper.h"
#include "bridge/runtime/ms_rest.h"
#include "bridge/runtime/ms_sha.h"
#include "bridge/tesscomm/tesscomm.h"

using namespace tessjni;

namespace {

// Each entry point reads the library handle from the object's socket field and passes it to the
// cm_ calls. sendFile works in strict steps on that handle: challenge and digest, announcement and
// answer, then raw bytes on the underlying socket, and last, if asked for, records again for the
// remote log. A failed step raises a Java exception and returns at once, so no later step runs
// with an exception pending. isEOF may have to receive a record to learn that the peer lives, and
// hands it to keepRecord for the next receive.
constexpr int kRecordArea = 1024;
constexpr size_t kTransferBlock = 524288;
constexpr int kLogBlock = 65536;
// Four bytes more than a probe may receive. The capacity below equals the one of the normal
// receive, so a record kept by the probe also fits the buffer it is later moved into.
constexpr int kProbeBuffer = 2097148;
constexpr int kProbeCapacity = 2097144;

// Raises cmException(code) with its (I)V constructor.
void raise(JNIEnv* env, int code) {
  // A failed lookup leaves the JVM's own error pending, which Java then sees instead of
  // cmException.
  jclass cls = env->FindClass(kCmException);
  if (cls == nullptr) return;
  jmethodID init = env->GetMethodID(cls, "<init>", "(I)V");
  if (init != nullptr) {
    auto ex = static_cast<jthrowable>(env->NewObject(cls, init, code));
    if (ex) {
      env->Throw(ex);
      env->DeleteLocalRef(ex);
    }
  }
  env->DeleteLocalRef(cls);
}

// An open file, closed on every path.
struct File {
  // -1 means nothing to close. Code that closes early must put -1 back, or the destructor would
  // close the same number again, which may by then belong to another open file.
  int fd = -1;
  ~File() {
    if (fd >= 0) ::close(fd);
  }
};

// Receives one record of at most 1024 bytes as text: 0, or the library's code.
int receiveText(int handle, std::string& text) {
  char area[kRecordArea + 1];
  int length = 0;
  int code = cm_recv_rec(handle, area, kRecordArea, &length);
  if (code != 0) return code;
  text.assign(area, static_cast<size_t>(length));
  text = text.c_str();  // the record is a text: it ends at its first zero
  return 0;
}

// Sends all n bytes on the plain socket: true, or false with errno.
bool sendAll(int socket, const char* data, size_t n) {
  // send may take only part of the data, so the loop moves on by what was taken: of 1000 bytes
  // with 600 taken, the next call offers the remaining 400. MSG_NOSIGNAL turns a write to a closed
  // peer into EPIPE instead of a SIGPIPE that could end the whole JVM.
  while (n > 0) {
    ssize_t sent = ::send(socket, data, n, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 1) {
      // A send of 0 bytes sets no errno, and the caller raises errno as the exception's code, so
      // one is supplied here.
      if (sent == 0) errno = EPIPE;
      return false;
    }
    data += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

// The value of a setting, or an empty text when cm_getenv reports a failure.
std::string setting(const char* name) {
  char value[256] = {0};
  return cm_getenv(name, value) == 0 ? value : "";
}

// Receives the peer's output into the remote log until the peer closes.
void receiveRemoteLog(JNIEnv* env, jobject self, int handle, bool debug) {
  char address[256] = {0};
  // The address becomes the start of the log's file name; 255 leaves the last byte of the zeroed
  // area as its end.
  cm_getpeeraddr(handle, address, 255);
  std::string path;
  // The first place that fits wins: the working directory, then /tmp, then the directory named by
  // TEMP or, if that is empty, OSVTEMP. With neither set the path stays relative.
  if (::access(".", W_OK) == 0) {
    path = std::string(address) + ".remoteout.log";
  } else if (::access("/tmp", W_OK) == 0) {
    if (debug) std::fprintf(stderr, "--tessjn::%d=access(.)\n", errno);
    path = std::string("/tmp/") + address + ".remoteout.log";
  } else {
    std::string dir = setting("TEMP");
    if (dir.empty()) dir = setting("OSVTEMP");
    if (!dir.empty()) dir += "/";
    path = dir + address + ".remoteout.log";
  }
  // A symbolic link planted under the log's name is refused, never followed.
  File log;
  log.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (log.fd < 0) {
    // Saved first, because the JNI calls in raise may change errno before the message is printed.
    int error = errno;
    raise(env, error);
    std::fprintf(stderr, "--tessjn::sendFile() - error %d opening file %s\n", error, path.c_str());
    return;
  }
  if (debug) std::fprintf(stderr, "Opened file %s\n", path.c_str());
  std::unique_ptr<char[]> block(new (std::nothrow) char[kLogBlock]);
  if (!block) {
    throwText(env, "java/lang/OutOfMemoryError", "sendFile: no receive block");
    return;
  }
  long long total = 0;
  for (;;) {
    char* first = block.get();
    char* last = first + kLogBlock - 1;
    if (debug) std::printf("Before memset buf range first(%p) last(%p)\n", static_cast<void*>(first), static_cast<void*>(last));
    std::memset(first, 0, kLogBlock);
    if (debug) std::printf("After memset buf range first(%p) last(%p)\n", static_cast<void*>(first), static_cast<void*>(last));
    int length = 0;
    int code = cm_recv_rec(handle, first, kLogBlock, &length);
    if (debug)
      std::printf("After cm_recv_rec buf range first(%p) last(%p)\n", static_cast<void*>(first), static_cast<void*>(last));
    // The peer's close is the normal end of the log, not a failure; other nonzero codes are raised
    // below.
    if (code == CM_PEERCLOSED) {
      std::fprintf(stderr, "--tessjn::sendFile()-received %lld bytes from %s\n", total, address);
      ::close(log.fd);
      // The log is already closed, so the destructor must leave it alone. A session without a
      // single byte of output leaves no log file behind.
      log.fd = -1;
      if (total == 0) ::unlink(path.c_str());
      return;
    }
    if (code != 0) {
      raise(env, code);
      return;
    }
    ssize_t written = length > 0 ? ::write(log.fd, first, static_cast<size_t>(length)) : 0;
    if (written != length) {
      // A short write sets no errno, so it is reported as a full disk.
      raise(env, written < 0 ? errno : ENOSPC);
      return;
    }
    total += length;
  }
  (void)self;
}

}  // namespace

extern "C" {

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmBase_sendFile(JNIEnv* env, jobject self, jstring first,
                                                                           jstring path, jstring third,
                                                                           jstring fourth) {
  StringArg p(env, path);
  File file;
  // The file is opened and measured before the first record is exchanged, so a missing file fails
  // without touching the connection. A null path counts as ENOENT.
  file.fd = p.get() ? ::open(p.get(), O_RDONLY | O_CLOEXEC) : -1;
  if (file.fd < 0) {
    raise(env, p.get() ? errno : ENOENT);
    return;
  }
  struct stat st;
  if (::fstat(file.fd, &st) != 0) {
    raise(env, errno);
    return;
  }
  int handle = getIntField(env, self, "socket");
  bool debug = isDebug(env, self);

  // The challenge, answered with the digest of the secret and the challenge together.
  std::string challenge;
  if (int code = receiveText(handle, challenge)) {
    raise(env, code);
    return;
  }
  if (debug) std::fprintf(stderr, "--tessjn::Recieved %s\n", challenge.c_str());
  // The secret comes first and the challenge follows without a separator: a challenge of 4
  // characters gives 56 digested bytes. The digest goes out as 20 raw bytes, not as hex text.
  std::string joined = std::string(kSendFileSecret) + challenge;
  unsigned char digest[20];
  ms_sha_pi(static_cast<int>(joined.size()), reinterpret_cast<const unsigned char*>(joined.data()), digest);
  if (int code = cm_send_rec(handle, digest, 20, nullptr)) {
    raise(env, code);
    return;
  }

  // The announcement and the peer's answer.
  StringArg a(env, first), c(env, third), d(env, fourth);
  bool remoteLog = std::strchr(d.show(), '\t') != nullptr;
  // Only a backslash parts the path, so C:\out\job.txt is announced as job.txt. The path cannot be
  // null here, since the open above succeeded.
  const char* name = std::strrchr(p.get(), '\\');
  name = name ? name + 1 : p.get();
  char announcement[kRecordArea];
  // With "A", job.txt of 1500 bytes, a null third and "B" the record reads A;job.txt;1500;;B, as
  // null strings show as empty text.
  int n = std::snprintf(announcement, sizeof announcement, "%s;%s;%lld;%s;%s", a.show(), name,
                        static_cast<long long>(st.st_size), c.show(), d.show());
  // snprintf returns the length the whole text would have had. Capped at 1023, the send cannot
  // read beyond the array.
  if (n >= static_cast<int>(sizeof announcement)) n = static_cast<int>(sizeof announcement) - 1;
  if (debug) std::fprintf(stderr, "--tessjn::%s\n", announcement);
  if (int code = cm_send_rec(handle, announcement, n, nullptr)) {
    raise(env, code);
    return;
  }
  std::string answer;
  if (int code = receiveText(handle, answer)) {
    raise(env, code);
    return;
  }
  // The peer's number is itself the exception's code: an answer of 13 raises cmException(13).
  if (int refusal = std::atoi(answer.c_str())) {
    raise(env, refusal);
    return;
  }

  // The file's bytes, raw on the connection's socket.
  int socket = -1;
  if (int code = cm_pkg_socket(handle, &socket)) {
    raise(env, code);
    return;
  }
  // The socket is made blocking, because sendAll takes a full send queue on a non-blocking socket
  // (EAGAIN) for a failure.
  int blocking = 0;
  ::ioctl(socket, FIONBIO, &blocking);
  std::unique_ptr<char[]> block(new (std::nothrow) char[kTransferBlock]);
  if (!block) {
    throwText(env, "java/lang/OutOfMemoryError", "sendFile: no transfer block");
    return;
  }
  for (;;) {
    ssize_t got = ::read(file.fd, block.get(), kTransferBlock);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      raise(env, errno);
      return;
    }
    if (got == 0) break;
    if (!sendAll(socket, block.get(), static_cast<size_t>(got))) {
      raise(env, errno);
      return;
    }
  }
  ::close(file.fd);
  // Marks the file as closed for the destructor; it need not stay open while the remote log is
  // received, which lasts until the peer closes.
  file.fd = -1;
  if (remoteLog) receiveRemoteLog(env, self, handle, debug);
}

TESS_EXPORT JNIEXPORT jboolean JNICALL Java_org_talvane_osv_cm_cmBase_isEOF(JNIEnv* env, jobject self) {
  int handle = getIntField(env, self, "socket");
  if (hasKeptRecord(handle)) return JNI_FALSE;  // a record already waits: the connection lives
  int event = 0, eventHandle = CM_NOHANDLE;
  // Waits at most 2000 ms. Only CM_CLOSED proves the end at this point; a timeout, another code or
  // another event answers false, so a silent peer counts as alive.
  int code = cm_ready(handle, &event, 2000, &eventHandle);
  bool debug = isDebug(env, self);
  if (debug) std::fprintf(stderr, "%d=cm_ready(%d,%d,%d)\n", code, handle, event, eventHandle);
  if (code == CM_CLOSED) return JNI_TRUE;
  if (code != 0 || event != CM_EV_DATA) return JNI_FALSE;
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kProbeBuffer]);
  if (!buffer) {
    throwText(env, "java/lang/OutOfMemoryError", "Failed to allocate 2M buffer");
    return JNI_TRUE;
  }
  int length = 0;
  code = cm_recv_rec(handle, buffer.get(), kProbeCapacity, &length);
  if (code != 0) {
    std::fprintf(stderr, "Error (%d) has occured reading a socket in ::%s().\n", code,
                 "Java_org_talvane_osv_cm_cmBase_isEOF");
    return JNI_TRUE;
  }
  if (debug) std::fprintf(stderr, "--tessjn::Received bytes %d\n", length);
  // An empty record counts as the end of the connection, as does a failed receive above.
  if (length < 1) return JNI_TRUE;
  // The record belongs to the caller's next receive.
  keepRecord(handle, buffer.get(), length);
  return JNI_FALSE;
}

TESS_EXPORT JNIEXPORT jint JNICALL Java_org_talvane_osv_cm_cmClient_killPeer(JNIEnv* env, jobject self) {
  // The result goes back to Java as it is; no exception is raised here.
  return ms_kill_module(getIntField(env, self, "socket"), 0);
}

}  // extern "C"
