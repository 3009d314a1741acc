// The natives of the Java class tapeIO: each reads the object's descriptor (field fd, -1 for no
// device), calls one function of the tape layer and turns its failure into
// tapeIOException(errno). The descriptor lives in the Java object; the natives keep nothing.
#include <jni.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "bridge/jni/cmconnection.h"
#include "bridge/jni/tessjniwrapper.h"
#include "bridge/tape/ms_tapio.h"

using namespace tessjni;

namespace {

constexpr char kTapeIOException[] = TESS_PKG "cm/tapeIOException";

void raiseTape(JNIEnv* env, int error) {
  jclass cls = env->FindClass(kTapeIOException);
  if (cls == nullptr) return;
  jmethodID init = env->GetMethodID(cls, "<init>", "(I)V");
  if (init != nullptr) {
    auto ex = static_cast<jthrowable>(env->NewObject(cls, init, error));
    if (ex) {
      env->Throw(ex);
      env->DeleteLocalRef(ex);
    }
  }
  env->DeleteLocalRef(cls);
}

int fdOf(JNIEnv* env, jobject self) { return getIntField(env, self, "fd"); }

// The calling thread's read area, grown to the largest block asked for: a read allocates nothing
// but its result once the area has its size.
unsigned char* area(size_t size) {
  thread_local std::unique_ptr<unsigned char[]> buffer;
  thread_local size_t capacity = 0;
  if (size > capacity) {
    buffer.reset(new (std::nothrow) unsigned char[size]);
    capacity = buffer ? size : 0;
  }
  return buffer.get();
}

// The common pattern: the call's 16-bit result -1 raises.
void checked(JNIEnv* env, int result) {
  if (static_cast<short>(result) == -1) raiseTape(env, errno);
}

// Once the layer has closed the descriptor the object holds -1: the number may be handed to
// another file of the process at once, and a second close must not close that one.
void forget(JNIEnv* env, jobject self) { setInt(env, self, "fd", -1); }

}  // namespace

extern "C" {

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_tapeIO_open(JNIEnv* env, jobject self, jstring path,
                                                                       jboolean readOnly) {
  StringArg p(env, path);
  int fd = tio_opendev(p.get(), readOnly ? 1 : 0);
  if (fd == -1) {
    raiseTape(env, errno);
    return;
  }
  setInt(env, self, "fd", fd);
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_tapeIO_close(JNIEnv* env, jobject self) {
  // The system releases the number even when close reports a failure.
  int result = tio_closedev(fdOf(env, self));
  int error = errno;
  forget(env, self);
  if (static_cast<short>(result) == -1) raiseTape(env, error);
}

TESS_EXPORT JNIEXPORT jbyteArray JNICALL Java_org_talvane_osv_cm_tapeIO_read(JNIEnv* env, jobject self, jint size) {
  // The result has the size asked for; the bytes past what the device gave stay zero. The block
  // is read into the thread's area and copied into the new array: reading straight into the Java
  // heap measured several times slower, the kernel's copy meeting fresh heap pages on every call.
  if (size < 0) {
    raiseTape(env, EINVAL);
    return nullptr;
  }
  unsigned char* buffer = area(static_cast<size_t>(size) + 1);
  if (buffer == nullptr) {
    throwText(env, "java/lang/OutOfMemoryError", "tapeIO.read: no buffer");
    return nullptr;
  }
  int count = tio_readtape(fdOf(env, self), buffer, size);
  if (count == -1) {
    raiseTape(env, errno);
    return nullptr;
  }
  jbyteArray out = env->NewByteArray(size);
  if (out != nullptr && count > 0) env->SetByteArrayRegion(out, 0, count, reinterpret_cast<jbyte*>(buffer));
  return out;
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_tapeIO_write(JNIEnv* env, jobject self, jbyteArray data) {
  // The array's bytes go to the device straight from the array, read-only (nothing is copied
  // back).
  int fd = fdOf(env, self);
  jsize n = data ? env->GetArrayLength(data) : 0;
  void* bytes = n > 0 ? env->GetPrimitiveArrayCritical(data, nullptr) : nullptr;
  if (n > 0 && bytes == nullptr) {
    env->ExceptionClear();
    std::fprintf(stderr, "convBytes - A memory allocation request for %d bytes failed\n", n);
    n = 0;
  }
  int written = tio_writetape(fd, bytes, n);
  int error = errno;
  if (bytes) env->ReleasePrimitiveArrayCritical(data, bytes, JNI_ABORT);
  if (written == -1) raiseTape(env, error);
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_tapeIO_writeMark(JNIEnv* env, jobject self, jint count) {
  checked(env, tio_writefilemark(fdOf(env, self), count));
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_tapeIO_fsf(JNIEnv* env, jobject self, jint count) {
  checked(env, tio_fsf(fdOf(env, self), count));
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_tapeIO_bsf(JNIEnv* env, jobject self, jint count) {
  checked(env, tio_bsf(fdOf(env, self), count));
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_tapeIO_fsr(JNIEnv* env, jobject self, jint count) {
  checked(env, tio_fsr(fdOf(env, self), count));
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_tapeIO_bsr(JNIEnv* env, jobject self, jint count) {
  checked(env, tio_bsr(fdOf(env, self), count));
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_tapeIO_rewind(JNIEnv* env, jobject self) {
  checked(env, tio_rewind(fdOf(env, self)));
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_tapeIO_unload(JNIEnv* env, jobject self) {
  // Unloading a simulated tape closes its descriptor; a drive stays open.
  int fd = fdOf(env, self);
  bool simulated = tio_is_tape(fd) != 1 && tio_is_vjb(fd);
  int result = tio_unload(fd);
  if (static_cast<short>(result) == -1) {
    raiseTape(env, errno);
    return;
  }
  if (simulated) forget(env, self);
}

TESS_EXPORT JNIEXPORT jboolean JNICALL Java_org_talvane_osv_cm_tapeIO_isTape(JNIEnv* env, jobject self) {
  // A descriptor that cannot be examined is no tape.
  return tio_is_tape(fdOf(env, self)) == 1 ? JNI_TRUE : JNI_FALSE;
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_tapeIO_dump(JNIEnv* env, jobject self) {
  tio_dumpstatus(fdOf(env, self));
}

}  // extern "C"
