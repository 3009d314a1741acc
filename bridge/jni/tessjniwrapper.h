// The frame of libtessjni: the virtual machine's load entries, the routines every native method
// shares (condition check, exception check, debug switch, int fields, message class test) and
// the ways a native raises a Java exception. Natives run on the calling Java thread and keep no
// state between calls beyond the process-wide items their modules name.
#pragma once

#include <jni.h>

#include <string>

#include "bridge/runtime/tessexport.h"

// The package prefix of the Java classes the natives serve, as a JNI class path.
#define TESS_PKG "org/talvane/osv/"

namespace tessjni {
// Class paths of the classes the natives look up.
inline constexpr const char kMsgBase[] = TESS_PKG "msg/msgBase";
inline constexpr const char kMarshallingException[] = TESS_PKG "msg/marshallingException";
inline constexpr const char kCmBase[] = TESS_PKG "cm/cmBase";
inline constexpr const char kCmException[] = TESS_PKG "cm/cmException";
inline constexpr const char kCmCancelled[] = TESS_PKG "cm/cmCancelled";
inline constexpr const char kSortStats[] = TESS_PKG "util/SortStats";
inline constexpr const char kCodePageHandler[] = TESS_PKG "util/guicodepagehandler";

// A Java string's modified UTF-8 bytes in a new zero-filled heap block of length + 1 bytes (free
// it with std::free), or null for a null string. A block that cannot be allocated writes the
// allocation line to standard error and answers null; length gets the byte count either way.
char* copyString(JNIEnv* env, jstring text, int* length = nullptr);

// The static int field of cls, or -1 when there is none (the lookup's exception is cleared).
int staticIntField(JNIEnv* env, jclass cls, const char* name);

// Raises a Java exception of the class with a message text (JNI ThrowNew).
void throwText(JNIEnv* env, const char* className, const char* text);
// Raises marshallingException(a, b, c), describing (so clearing) a pending exception first.
void raiseMarshalling(JNIEnv* env, int type, int a, int b);

// Writes "--tessjn::" and every byte of data to standard error: printable bytes as they are,
// others as "(" signed value ")", then an end of line.
void dumpBytes(const unsigned char* data, int length);

// Keeps the local references a block of JNI work makes in a frame of their own.
class LocalFrame {
 public:
  LocalFrame(JNIEnv* env, int capacity) : env_(env) { pushed_ = env->PushLocalFrame(capacity) == 0; }
  ~LocalFrame() {
    if (pushed_) env_->PopLocalFrame(nullptr);
  }
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;

 private:
  JNIEnv* env_;
  bool pushed_;
};
}  // namespace tessjni

// Shared routines (exported).
TESS_EXPORT bool checkValidCondition(int value, bool report, const char* text);
TESS_EXPORT bool checkAndClearJNIException(JNIEnv* env, bool describe);
TESS_EXPORT bool isDebug(JNIEnv* env, jobject object);
TESS_EXPORT int getIntField(JNIEnv* env, jobject object, const char* name);
TESS_EXPORT bool derivedFromMsgBase(JNIEnv* env, const char* signature);

extern "C" {
TESS_EXPORT jint JNI_OnLoad(JavaVM* vm, void* reserved);
TESS_EXPORT void JNI_OnUnload(JavaVM* vm, void* reserved);

// Names of the raw native interface that predates JNI; each does nothing.
TESS_EXPORT void* FindClass(void*, char*, int);
TESS_EXPORT int AddPathClassSource(char*, int);
TESS_EXPORT void* execute_java_constructor(void*, char*, void*, char*, ...);
TESS_EXPORT void exceptionSet(void*, void*);
TESS_EXPORT void SignalError(void*, char*, char*);
TESS_EXPORT int is_subclass_of(void*, void*, void*);
}
