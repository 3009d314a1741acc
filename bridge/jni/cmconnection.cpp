// Connection object conventions and the start-up natives (see cmconnection.h).
//
// The library starts once per process: the first cmBase.init wins (an atomic exchange, so two
// first calls at the same time start it once), also when it fails.
#include "bridge/jni/cmconnection.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "bridge/jni/classcache.h"
#include "bridge/jni/localeparser.h"
#include "bridge/jni/msgmarshal.h"
#include "bridge/jni/tessjniwrapper.h"
#include "bridge/tesscomm/tesscomm.h"

// connectReusable holds this from before its trace until the connection facts are stored, so those
// connects run one at a time.
pthread_mutex_t connect_lock = PTHREAD_MUTEX_INITIALIZER;

void ms_err(...) {}

namespace {
// Not put back to 0, so a later init does not start the library again, even once cleanup2 has
// called cm_term.
std::atomic<int> once{0};
// Handed to cm_init2 and cut up by initialize, whose last piece ends at 18 + 46 = 64, the full
// size. Before init has run it is all zeros.
unsigned char cm_ver[64];
}  // namespace

namespace {
std::mutex keptLock;
std::map<int, std::vector<unsigned char>> kept;  // by handle
}  // namespace

namespace tessjni {

// The bytes are copied, so the caller keeps its buffer, and a record already kept for the handle
// is replaced. A length of 0 still keeps a record, an empty one.
void keepRecord(int handle, const unsigned char* data, int length) {
  std::lock_guard<std::mutex> hold(keptLock);
  kept[handle].assign(data, data + length);
}

// Hands the record out once and forgets it. -1 means none was kept, 0 an empty one. The buffer's
// size is not passed, so the caller must offer room for the whole record.
int takeKeptRecord(int handle, unsigned char* buffer) {
  std::lock_guard<std::mutex> hold(keptLock);
  auto it = kept.find(handle);
  if (it == kept.end()) return -1;
  int length = static_cast<int>(it->second.size());
  // An empty vector may give a null data pointer, which memcpy must not get even for 0 bytes.
  if (length > 0) std::memcpy(buffer, it->second.data(), it->second.size());
  kept.erase(it);
  return length;
}

// The lock is released before the caller can act on the answer, so another thread may take the
// record in between; the -1 of takeKeptRecord settles it.
bool hasKeptRecord(int handle) {
  std::lock_guard<std::mutex> hold(keptLock);
  return kept.count(handle) != 0;
}

void dropKeptRecord(int handle) {
  std::lock_guard<std::mutex> hold(keptLock);
  kept.erase(handle);
}

StringArg::StringArg(JNIEnv* env, jstring s) : text_(copyString(env, s, &length_)) {}
StringArg::~StringArg() { std::free(text_); }

// A class without the field is passed over silently: cachedField leaves no exception pending, so
// callers may set optional fields without a test.
void setInt(JNIEnv* env, jobject object, const char* name, int value) {
  jclass cls = env->GetObjectClass(object);
  jfieldID id = cachedField(env, cls, name, "I");
  if (id != nullptr) env->SetIntField(object, id, value);
  env->DeleteLocalRef(cls);
}

void setString(JNIEnv* env, jobject object, const char* name, const char* text) {
  jclass cls = env->GetObjectClass(object);
  jfieldID id = cachedField(env, cls, name, "Ljava/lang/String;");
  if (id != nullptr) {
    jstring value = text ? newJavaString(env, text, std::strlen(text)) : nullptr;
    // A null text stores null, but a text that cannot be converted leaves the field's old value in
    // place.
    if (text && value == nullptr) env->ExceptionClear();
    else env->SetObjectField(object, id, value);
    if (value) env->DeleteLocalRef(value);
  }
  env->DeleteLocalRef(cls);
}

// Null means either no such field or a null value. Otherwise the result is a local reference,
// which the callers delete after use.
jstring getString(JNIEnv* env, jobject object, const char* name) {
  jclass cls = env->GetObjectClass(object);
  jfieldID id = cachedField(env, cls, name, "Ljava/lang/String;");
  env->DeleteLocalRef(cls);
  if (id == nullptr) return nullptr;
  return static_cast<jstring>(env->GetObjectField(object, id));
}

// The exception is only made pending, so the caller must still return by itself. The four-argument
// constructor is tried first; the fallback takes the code alone and loses the text, connection and
// flag.
void raiseCm(JNIEnv* env, jobject receiver, int code, jobject connection, const char* text, bool flag, bool store) {
  // Done first, since fields must not be set while an exception is pending.
  if (store && receiver) setInt(env, receiver, "errorState", code);
  jclass cls = env->FindClass(kCmException);
  if (cls == nullptr) return;
  jthrowable ex = nullptr;
  jmethodID init = env->GetMethodID(cls, "<init>", "(IL" TESS_PKG "cm/cmBase;Ljava/lang/String;Z)V");
  if (init != nullptr) {
    jstring message = env->NewStringUTF(text ? text : "");
    if (message != nullptr)
      ex = static_cast<jthrowable>(env->NewObject(cls, init, code, connection, message, flag ? JNI_TRUE : JNI_FALSE));
    if (message) env->DeleteLocalRef(message);
  } else {
    env->ExceptionClear();
    init = env->GetMethodID(cls, "<init>", "(I)V");
    if (init == nullptr) env->ExceptionClear();
    else ex = static_cast<jthrowable>(env->NewObject(cls, init, code));
  }
  if (ex != nullptr) {
    env->Throw(ex);
    env->DeleteLocalRef(ex);
  }
  env->DeleteLocalRef(cls);
}

void raiseCancelled(JNIEnv* env, int code) {
  jclass cls = env->FindClass(kCmCancelled);
  if (cls == nullptr) return;
  jmethodID init = env->GetMethodID(cls, "<init>", "(I)V");
  if (init == nullptr) {
    env->DeleteLocalRef(cls);
    return;
  }
  auto ex = static_cast<jthrowable>(env->NewObject(cls, init, code));
  if (ex != nullptr) {
    env->Throw(ex);
    env->DeleteLocalRef(ex);
  }
  env->DeleteLocalRef(cls);
}

bool ifCancel(JNIEnv* env, jobject receiver) {
  jclass cls = env->GetObjectClass(receiver);
  jmethodID cancel = env->GetMethodID(cls, "cancel", "()Z");
  env->DeleteLocalRef(cls);
  if (cancel == nullptr) {
    env->ExceptionClear();
    return false;  // the default cancel handler never cancels
  }
  jboolean answer = env->CallBooleanMethod(receiver, cancel);
  // The answer means nothing when cancel() threw. The exception is printed and taken as no, so a
  // connect goes on waiting and its next JNI calls find nothing pending.
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    env->ExceptionClear();
    return false;
  }
  return answer == JNI_TRUE;
}

int waitMillis(JNIEnv* env, jobject receiver) {
  jclass cls = env->GetObjectClass(receiver);
  int wakeup = staticIntField(env, cls, "wakeupValue");
  env->DeleteLocalRef(cls);
  // A wakeupValue of 5 gives 5000 milliseconds; -1 gives the default of 3000.
  return wakeup == -1 ? 3000 : wakeup * 1000;
}

// The library's return codes are not looked at: ports start at 0 and texts empty, so those values
// are stored if a call writes nothing. peerString is also an input, since a later connect or
// registration on the same object reads it back.
void setExtraFields(JNIEnv* env, jobject object, int handle) {
  unsigned short local = 0, peer = 0;
  cm_getsockport(handle, &local);
  cm_getpeerport(handle, &peer);
  setInt(env, object, "localPort", local);
  setInt(env, object, "peerPort", peer);
  char address[256] = {0};
  cm_getpeeraddr(handle, address, 255);
  setString(env, object, "peerIP", address);
  char peerString[512] = {0};
  cm_getpeerstring(handle, peerString, 511);
  if (isDebug(env, object)) std::fprintf(stderr, "--tessjn::peerstring `%s`\n", peerString);
  setString(env, object, "peerString", peerString);
}

void trace(JNIEnv* env, jobject object, const std::string& text) {
  if (!isDebug(env, object)) return;
  std::fputs(("--tessjn::" + text).c_str(), stderr);
  std::fflush(stderr);
  std::fputc('\n', stderr);
}

}  // namespace tessjni

using namespace tessjni;

extern "C" {

JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmBase_init(JNIEnv* env, jobject self, jstring text) {
  StringArg arg(env, text);
  if (once.exchange(1) != 0) return;
  std::string startup = arg.get() && *arg.get() ? arg.get() : "";
  bool haveStartup = !startup.empty();
  char setting[256] = {0};
  // Any non-empty value switches this on, "0" included.
  if (cm_getenv("CMJENCR", setting) == 0 && setting[0] != 0) globEncryptPassword = 1;
  std::memset(setting, 0, sizeof setting);
  if (cm_getenv("VHICBMOD", setting) == 0) {
    char named[256] = {0};
    // VHICBMOD holds the name of a second variable, and that one holds the text. If both can be
    // read, the text from Java is dropped, even when no marker is found; cm_init2 then gets null.
    if (cm_getenv(setting, named) == 0) {
      // The text after the second "--VHITESSCOMM" marker when there are several, else the first.
      const char* marker = "--VHITESSCOMM";
      const char* first = std::strstr(named, marker);
      // From "--VHITESSCOMM a --VHITESSCOMM b" the start-up text becomes "b".
      const char* second = first ? std::strstr(first + std::strlen(marker), marker) : nullptr;
      const char* at = second ? second : first;
      haveStartup = at != nullptr;
      startup.clear();
      if (at) {
        at += std::strlen(marker);
        while (*at && std::isspace(static_cast<unsigned char>(*at))) ++at;
        startup = at;
        std::fprintf(stderr, "VHITESSCOMM override = %s\n", startup.c_str());
      }
    }
  }
  int code = cm_init2(cm_ver, haveStartup ? startup.c_str() : nullptr);
  if (code != 0) {
    std::fprintf(stderr, "cm_init2() returned %d\n", code);
    raiseCm(env, self, code, nullptr, "cm_init2", false, false);
  }
}

JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmClient_initialize(JNIEnv* env, jobject self) {
  unsigned short version;
  int sockets;
  std::memcpy(&version, cm_ver, 2);
  std::memcpy(&sockets, cm_ver + 4, 4);
  char package[5] = {0};
  char variant[47] = {0};
  // Each array is one byte longer than what is copied into it, so the zero left at the end closes
  // the string.
  std::memcpy(package, cm_ver + 14, 4);
  std::memcpy(variant, cm_ver + 18, 46);
  setInt(env, self, "versioninfo", version);
  setInt(env, self, "max_sockets", sockets);
  setString(env, self, "pkg_name", package);
  setString(env, self, "variant_name", variant);
}

JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmBase_closeConnection(JNIEnv* env, jobject self) {
  int handle = getIntField(env, self, "socket");
  // Dropped before the close, so that a new connection given the same handle number cannot find
  // this one's record.
  dropKeptRecord(handle);
  cm_closesocket(handle);
  setInt(env, self, "socket", -1);
}

JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmServer_cleanup2(JNIEnv*, jobject) { cm_term(); }

JNIEXPORT jstring JNICALL Java_org_talvane_osv_cm_cmBase_getCmHostAddr(JNIEnv* env, jobject self) {
  char buffer[256] = {0};
  int code = cm_gethostaddr(buffer, sizeof buffer);
  if (code != 0) {
    raiseCm(env, self, code, nullptr, "cm_gethostaddr", false, true);
    return nullptr;
  }
  return newJavaString(env, buffer, std::strlen(buffer));
}

JNIEXPORT jstring JNICALL Java_org_talvane_osv_cm_cmBase_getCmHostName(JNIEnv* env, jobject self) {
  char buffer[256] = {0};
  int code = cm_gethostname(buffer, sizeof buffer);
  if (code != 0) {
    raiseCm(env, self, code, nullptr, "cm_gethostname", false, true);
    return nullptr;
  }
  return newJavaString(env, buffer, std::strlen(buffer));
}

JNIEXPORT jstring JNICALL Java_org_talvane_osv_cm_cmBase_tessjnVersion(JNIEnv* env, jobject) {
  return env->NewStringUTF("TESSJAVA-1.6.3");
}

JNIEXPORT jstring JNICALL Java_org_talvane_osv_cm_cmBase_osvUnmask(JNIEnv* env, jobject self, jstring text) {
  if (text == nullptr) return nullptr;
  StringArg arg(env, text);
  bool debug = isDebug(env, self);
  if (debug) std::fprintf(stderr, "--tessjn::osvUnmask(%s )\n", arg.show());
  char buffer[4096];
  short count = 0;
  // A text the 4096-byte area cannot hold is refused (-2) and comes back unchanged.
  int code = arg.get() ? CLocaleParser::ms_gen_separator_unmask(arg.get(), buffer, 4095, &count) : -1;
  if (code == 0) return newJavaString(env, buffer, std::strlen(buffer));
  if (debug) std::fprintf(stderr, "--tessjn::osvUnmask() - error %d\n", code);
  // The caller gets back the very string it passed in, so a failure shows only in the debug
  // output.
  return text;
}

JNIEXPORT jint JNICALL Java_org_talvane_osv_cm_cmClient_authenticateClient(JNIEnv*, jobject) { return 0; }

}  // extern "C"
