// Record and datagram transfer over a connection object's handle. Records are opaque here: the
// library frames them, Java and the marshalling make and read their content. A receive takes at
// most 2,097,144 bytes into the calling thread's 2 MiB buffer, kept for the thread's life, so no
// call allocates it again. Datagrams go to the central logger's service "vhlogudp", located once
// per native on first use (under a lock) and used for every later datagram of that native.
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "bridge/jni/cmconnection.h"
#include "bridge/jni/msgmarshal.h"
#include "bridge/jni/tessjniwrapper.h"
#include "bridge/runtime/cmstream.h"
#include "bridge/tesscomm/tesscomm.h"

using namespace tessjni;

namespace {

// Receives look first for a record kept by the end-of-connection probe and only then ask the
// library, so records keep their order. Failures of record transfer go through raiseCm with the
// code stored in errorState, while datagram failures name no connection and leave errorState
// alone. The logger state is shared by all threads and guarded by its lock; the record buffers
// belong to the calling thread and need none.
constexpr int kReceiveBuffer = 2097148;
constexpr int kReceiveCapacity = 2097144;

// Allocated on the thread's first receive; after a failed allocation it answers null and the next
// call tries again. The content lasts only until the thread's next receive, so callers copy it
// into a Java object before they return.
unsigned char* receiveBuffer() {
  thread_local std::unique_ptr<unsigned char[]> buffer;
  if (!buffer) buffer.reset(new (std::nothrow) unsigned char[kReceiveBuffer]);
  return buffer.get();
}

// A socket other than CM_NOHANDLE means that address and port are filled in too. All fields are
// read and written with the lock held.
struct Logger {
  std::mutex lock;
  int socket = CM_NOHANDLE;
  char address[256] = {0};
  unsigned short port = 0;
};
// Two separate loggers, one for sendLogger and one for sendLoggerString, so neither native waits
// for the other's lock.
Logger loggerOfBytes, loggerOfText;

// Locates the logger on first use; false after raising the failure.
bool setUpLogger(JNIEnv* env, Logger& logger, const char* host) {
  // The host matters only until the logger is set up; after that the stored address and port are
  // used.
  if (logger.socket != CM_NOHANDLE) return true;
  int code = cm_ap_locate_dgram(host, "vhlogudp", CM_KIND_LOGGER, logger.address, 255, &logger.port);
  if (code != 0) {
    std::string text = std::string("cm_ap_locate_dgram(") + (host ? host : "") + ")";
    // Limits the failure text to 255 bytes, however long the host name is.
    if (text.size() > 255) text.resize(255);
    raiseCm(env, nullptr, code, nullptr, text.c_str(), false, false);
    return false;
  }
  int handle = CM_NOHANDLE;
  code = cm_socket_dgram(&handle);
  if (code != 0) {
    raiseCm(env, nullptr, code, nullptr, "cm_socket_dgram", false, false);
    return false;
  }
  // Stored last, after both steps have succeeded. If either fails, the logger still counts as not
  // set up and the next datagram starts again with the locate.
  logger.socket = handle;
  return true;
}

void sendDatagram(JNIEnv* env, Logger& logger, const char* host, const void* bytes, int count) {
  // Held across set-up and send, so that two threads sending their first datagram together cannot
  // both locate the logger and open a socket.
  std::lock_guard<std::mutex> hold(logger.lock);
  if (!setUpLogger(env, logger, host)) return;
  int code = cm_sendto(logger.socket, bytes, count, logger.address, logger.port);
  if (code != 0) raiseCm(env, nullptr, code, nullptr, "cm_sendto", false, false);
}

// Receives one record into the thread's buffer: its length, or -1 after raising the failure.
int receive(JNIEnv* env, jobject self, int socket, unsigned char* buffer, bool debug) {
  int length = 0;
  // The buffer must hold at least kReceiveCapacity bytes; a caller that adds a closing zero needs
  // one more.
  int code = cm_recv_rec(socket, buffer, kReceiveCapacity, &length);
  if (code != 0) {
    // The object is both receiver and connection here, and the code is stored in its errorState
    // before the exception is raised.
    raiseCm(env, self, code, self, "cm_recv_rec", true, true);
    return -1;
  }
  if (debug) std::fprintf(stderr, "--tessjn::Recieved bytes %d\n", length);
  return length;
}

}  // namespace

extern "C" {

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmBase_sendRecord___3B(JNIEnv* env, jobject self,
                                                                                   jbyteArray record) {
  // A null array is sent as an empty record.
  jsize n = record ? env->GetArrayLength(record) : 0;
  // The record is copied into the thread's send area, which grows to the largest record sent.
  thread_local std::unique_ptr<jbyte[]> area;
  thread_local jsize areaSize = 0;
  // Sending 10 bytes makes an area of 11; a following record of 8 needs 9 and reuses it, while one
  // of 20 replaces it with 21. The extra byte also gives the first empty record an area, as 1 is
  // more than 0.
  if (n + 1 > areaSize) {
    area.reset(new (std::nothrow) jbyte[static_cast<size_t>(n) + 1]);
    // A failed allocation has already released the former area, so its size must fall to 0 for the
    // next call to allocate again.
    areaSize = area ? n + 1 : 0;
  }
  if (!area) {
    std::fprintf(stderr, "convBytes - A memory allocation request for %d bytes failed\n", n);
    n = 0;
  } else if (n > 0) {
    env->GetByteArrayRegion(record, 0, n, area.get());
  }
  int code = cm_send_rec(getIntField(env, self, "socket"), area.get(), n, nullptr);
  if (code != 0) raiseCm(env, self, code, self, "cm_send_rec", true, true);
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmBase_sendRecord__Ljava_lang_String_2(JNIEnv* env,
                                                                                                  jobject self,
                                                                                                  jstring record) {
  StringArg text(env, record);
  if (record != nullptr && text.get() == nullptr) {
    // The length is known but not the bytes: nothing is sent.
    throwText(env, "java/lang/OutOfMemoryError", "sendRecord: the text could not be copied");
    return;
  }
  if (isDebug(env, self)) std::fprintf(stderr, "--tessjn::%s Length %d\n", text.show(), text.length());
  // For a null string show() gives an empty text of length 0, so an empty record goes out.
  int code = cm_send_rec(getIntField(env, self, "socket"), text.show(), text.length(), nullptr);
  if (code != 0) raiseCm(env, self, code, self, "cm_send_rec", true, true);
}

TESS_EXPORT JNIEXPORT jstring JNICALL Java_org_talvane_osv_cm_cmBase_recvRecordS(JNIEnv* env, jobject self) {
  unsigned char* buffer = receiveBuffer();
  if (buffer == nullptr) {
    throwText(env, "java/lang/OutOfMemoryError", "Failed to allocate 2M buffer");
    return nullptr;
  }
  int socket = getIntField(env, self, "socket");
  // The kept record arrived before anything still in the library, so it has to be returned first.
  // Taking it also removes it, and -1 leads on to a real receive.
  int length = takeKeptRecord(socket, buffer);
  if (length < 0) length = receive(env, self, socket, buffer, isDebug(env, self));
  if (length < 0) return nullptr;
  // Always within the buffer: a record has at most 2,097,144 bytes and the buffer holds four more.
  buffer[length] = 0;
  return newJavaString(env, reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
}

TESS_EXPORT JNIEXPORT jbyteArray JNICALL Java_org_talvane_osv_cm_cmBase_recvRecord(JNIEnv* env, jobject self) {
  unsigned char* buffer = receiveBuffer();
  if (buffer == nullptr) {
    throwText(env, "java/lang/OutOfMemoryError", "Failed to allocate 2M buffer");
    return nullptr;
  }
  int socket = getIntField(env, self, "socket");
  int wait = waitMillis(env, self);
  // Waits in slices so that Java can cancel a receive. With a wait of 500 ms, cancel() is asked
  // after each half second without data; a kept record skips the wait altogether.
  for (bool kept = hasKeptRecord(socket); !kept;) {
    int event = 0, eventHandle = 0;
    int code = cm_ready(socket, &event, wait, &eventHandle);
    // Any result but a timeout ends the wait, failures included; the receive below then gets the
    // record or raises its own code.
    if (code != CM_TIMEOUT) break;
    if (ifCancel(env, self)) {
      // Nothing has been taken from the connection yet, so a cancelled call loses no record.
      raiseCancelled(env, CM_INTERRUPTED);
      return nullptr;
    }
  }
  bool debug = isDebug(env, self);
  if (debug) std::fprintf(stderr, "--tessjn:: cm_recv(socket=%d)\n", socket);
  int length = takeKeptRecord(socket, buffer);
  if (length < 0) length = receive(env, self, socket, buffer, debug);
  if (length < 0) return nullptr;
  // The leading keyword, when the record starts with one.
  try {
    // Parsing only looks at the buffer; the array returned below still holds the whole record,
    // keyword included. If no keyword can be read, lastToken keeps its former value and the record
    // is returned all the same.
    drel::cmstream s(buffer, length);
    drel::keyword_t keyword;
    s >> keyword;
    setInt(env, self, "lastToken", keyword.value);
  } catch (const drel::msg_exception_parse_error&) {
  }
  jbyteArray result = env->NewByteArray(length);
  // When the array cannot be made, the JVM's OutOfMemoryError is pending and null is returned.
  if (result != nullptr) env->SetByteArrayRegion(result, 0, length, reinterpret_cast<jbyte*>(buffer));
  return result;
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmBase_sendLogger(JNIEnv* env, jobject self, jstring host,
                                                                              jbyteArray datagram) {
  StringArg h(env, host);
  trace(env, self, std::string("cmBase.sendLogger()-") + h.show());
  // A null array becomes a datagram of length 0.
  jsize n = datagram ? env->GetArrayLength(datagram) : 0;
  std::unique_ptr<jbyte[]> copy(new (std::nothrow) jbyte[static_cast<size_t>(n) + 1]());
  if (!copy) {
    std::fprintf(stderr, "convBytes - A memory allocation request for %d bytes failed\n", n);
    n = 0;
  } else if (n > 0) {
    env->GetByteArrayRegion(datagram, 0, n, copy.get());
  }
  sendDatagram(env, loggerOfBytes, h.get(), copy.get(), n);
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmBase_sendLoggerString(JNIEnv* env, jobject self,
                                                                                    jstring host, jstring datagram) {
  StringArg h(env, host), text(env, datagram);
  trace(env, self, std::string("cmBase.sendLoggerString()-") + h.show() + ",[" + text.show() + "]");
  if (datagram != nullptr && text.get() == nullptr) {
    throwText(env, "java/lang/OutOfMemoryError", "sendLoggerString: the text could not be copied");
    return;
  }
  // The null check above leaves two cases: a copied text, or a null Java string that is sent as an
  // empty datagram.
  sendDatagram(env, loggerOfText, h.get(), text.show(), text.length());
}

}  // extern "C"
