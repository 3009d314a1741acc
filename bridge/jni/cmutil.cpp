// The small natives of cmBase: settings, password unscrambling, digests, dump files and the
// device command. Each copies its Java strings, does one job and returns; none touches the
// connection, and none keeps state.
#include <fcntl.h>
#include <jni.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "bridge/jni/cmconnection.h"
#include "bridge/jni/msgmarshal.h"
#include "bridge/jni/tessjniwrapper.h"
#include "bridge/runtime/ms_crypt.h"
#include "bridge/runtime/ms_sha.h"
#include "bridge/tesscomm/tesscomm.h"

using namespace tessjni;

namespace {
// Results travel back as new Java strings or arrays, built from local areas that end with the
// call. Text areas are zeroed and filled to at most one byte less than their size, so strlen finds
// an end. Files, the device and memory that cannot be had are reported as standard Java
// exceptions, while a missing setting or unusable password input gives an empty or null result
// instead.
constexpr int kPlainText = 101;     // the largest password decoded is 100 bytes
constexpr int kReadArea = 262144;   // nativeRead returns at most 262,143 bytes
constexpr int kReplyArea = 65536;   // XMLCommand's reply, at most 65,535 bytes and a zero
}  // namespace

extern "C" {

TESS_EXPORT JNIEXPORT jstring JNICALL Java_org_talvane_osv_cm_cmBase_getEnv(JNIEnv* env, jobject self, jstring name) {
  StringArg n(env, name);
  char value[512] = {0};
  if (cm_getenv(n.show(), value) != 0) {
    if (isDebug(env, self)) {
      std::fprintf(stderr, "cm_getenv(%s).", n.show());
      std::fflush(stderr);
      std::fputc('\n', stderr);
    }
    // Drops whatever the failed call may have left in the area. Java gets an empty string, not
    // null, and so cannot tell a missing setting from an empty one.
    value[0] = 0;
  }
  return newJavaString(env, value, std::strlen(value));
}

TESS_EXPORT JNIEXPORT jstring JNICALL Java_org_talvane_osv_cm_cmBase_decryptPassword(JNIEnv* env, jobject,
                                                                                     jstring key, jcharArray cipher) {
  StringArg k(env, key);
  // A missing or empty key, or a null cipher, gives null without an exception; so does an empty
  // array below.
  if (k.get() == nullptr || k.length() == 0 || cipher == nullptr) return nullptr;
  jsize n = env->GetArrayLength(cipher);
  if (n <= 0) return nullptr;
  // Only the bytes the array holds are decoded, at most as many as the plain text area takes.
  int count = n < kPlainText - 1 ? n : kPlainText - 1;
  jchar chars[kPlainText];
  env->GetCharArrayRegion(cipher, 0, count, chars);
  unsigned char bytes[kPlainText] = {0}, plain[kPlainText] = {0};
  // Each Java character carries one cipher byte in its low eight bits: 0x1234 gives 0x34.
  for (int i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(chars[i] & 0xFF);
  MS_CRYPT state;
  // The cipher state is set up from the key anew in each call, so no decoding depends on an
  // earlier one.
  ms_crypt_init(&state, 2, k.get(), k.length());
  ms_decode(&state, plain, bytes, count);
  return newJavaString(env, reinterpret_cast<char*>(plain), std::strlen(reinterpret_cast<char*>(plain)));
}

TESS_EXPORT JNIEXPORT jbyteArray JNICALL Java_org_talvane_osv_cm_cmBase_hash(JNIEnv* env, jobject, jstring text) {
  StringArg t(env, text);
  // The same digest function as in sendFile, given back as 20 raw bytes. A null text is digested
  // as an empty one. Java's own "SHA" digest is SHA-1 and would not match SHA-0.
  unsigned char digest[20];
  // Every byte of the text is digested, however long.
  ms_sha_pi(t.length(), reinterpret_cast<const unsigned char*>(t.show()), digest);
  jbyteArray out = env->NewByteArray(20);
  if (out) env->SetByteArrayRegion(out, 0, 20, reinterpret_cast<jbyte*>(digest));
  return out;
}

// A fixed answer; the object is not consulted.
TESS_EXPORT JNIEXPORT jint JNICALL Java_org_talvane_osv_cm_cmBase_LE(JNIEnv*, jobject) { return 1; }

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmBase_nativeDump(JNIEnv* env, jobject self, jstring path,
                                                                             jstring text) {
  StringArg p(env, path), t(env, text);
  if (isDebug(env, self)) std::fprintf(stderr, "nativeDump(%s)\n", p.show());
  // Mode "w" empties an existing file, so a null or empty text leaves a file of length 0. A null
  // path ends in the same exception as one that cannot be opened.
  FILE* file = p.get() ? std::fopen(p.get(), "w") : nullptr;
  if (file == nullptr) {
    throwText(env, "java/io/FileNotFoundException", p.show());
    return;
  }
  if (t.length() > 0) std::fwrite(t.get(), 1, static_cast<size_t>(t.length()), file);
  std::fflush(file);
  bool failed = std::ferror(file) != 0;
  // Closing can itself report a failed write, so its result counts as well. After a failure the
  // partly written file stays where it is.
  if (std::fclose(file) != 0) failed = true;
  if (failed) throwText(env, "java/io/IOException", p.show());
}

TESS_EXPORT JNIEXPORT jstring JNICALL Java_org_talvane_osv_cm_cmBase_nativeRead(JNIEnv* env, jobject self,
                                                                                jstring path) {
  StringArg p(env, path);
  if (isDebug(env, self)) std::fprintf(stderr, "--tessjn::nativeDump(%s)\n", p.show());
  FILE* file = p.get() ? std::fopen(p.get(), "rb") : nullptr;
  if (file == nullptr) {
    throwText(env, "java/io/FileNotFoundException", p.show());
    return nullptr;
  }
  std::unique_ptr<char[]> area(new (std::nothrow) char[kReadArea]());
  if (!area) {
    std::fclose(file);
    throwText(env, "java/lang/OutOfMemoryError", "Failed to allocate 256K buffer");
    return nullptr;
  }
  // The area's last byte is never filled and stays zero. Of a file of 300,000 bytes the first
  // 262,143 are read.
  std::fread(area.get(), 1, kReadArea - 1, file);
  // A short read is normal at the end of the file, so only ferror tells a failure, and it must be
  // asked before fclose ends the stream.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    throwText(env, "java/io/IOException", p.show());
    return nullptr;
  }
  // The text ends at the first zero byte, even if the file goes on after it.
  return newJavaString(env, area.get(), std::strlen(area.get()));
}

TESS_EXPORT JNIEXPORT jstring JNICALL Java_org_talvane_osv_cm_cmBase_XMLCommand(JNIEnv* env, jobject, jstring device,
                                                                                jstring first, jstring second) {
  StringArg d(env, device), a(env, first), b(env, second);
  std::fprintf(stderr, "XMLCommand(%s,%s,%s)\n", d.show(), a.show(), b.show());
  // One descriptor serves both the writes and the read, so it is opened for both; a null device
  // fails like one that cannot be opened.
  int fd = d.get() ? ::open(d.get(), O_RDWR | O_CLOEXEC) : -1;
  if (fd < 0) {
    throwText(env, "java/io/IOException", d.show());
    return nullptr;
  }
  // Goes back to offset 0 before each write, so that both commands start at the same place rather
  // than one behind the other. An empty string causes no write.
  auto put = [fd](const StringArg& s) {
    ::lseek(fd, 0, SEEK_SET);
    if (s.length() > 0 && ::write(fd, s.get(), static_cast<size_t>(s.length())) < 0) return false;
    return true;
  };
  put(a);
  put(b);
  ::lseek(fd, 0, SEEK_SET);
  std::unique_ptr<char[]> reply(new (std::nothrow) char[kReplyArea]());
  if (reply) {
    // One byte stays zero, so that a reply that fills the area still ends.
    ssize_t n = ::read(fd, reply.get(), kReplyArea - 1);
    (void)n;
  }
  ::close(fd);
  // Checked only after the device is closed, so that the failure path does not leave the
  // descriptor open.
  if (!reply) {
    throwText(env, "java/lang/OutOfMemoryError", "XMLCommand: no reply area");
    return nullptr;
  }
  return newJavaString(env, reply.get(), std::strlen(reply.get()));
}

}  // extern "C"
