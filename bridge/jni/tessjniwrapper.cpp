// The library frame: load entries, the shared routines and the exception helpers.
//
// A native that raises an exception returns at once and makes no further JNI call that needs the
// exception clear. When the exception class itself cannot be found, the NoClassDefFoundError of
// the lookup is what stays pending: the Java caller still sees a failure, never a silent success.
#include "bridge/jni/tessjniwrapper.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridge/jni/classcache.h"
#include "bridge/tesscomm/tesscomm.h"

namespace tessjni {

char* copyString(JNIEnv* env, jstring text, int* length) {
  if (length) *length = 0;
  if (text == nullptr) return nullptr;
  jsize bytes = env->GetStringUTFLength(text);
  jsize chars = env->GetStringLength(text);
  if (length) *length = bytes;
  char* copy = static_cast<char*>(std::calloc(static_cast<size_t>(bytes) + 1, 1));
  if (copy == nullptr) {
    std::fprintf(stderr, "Conv - A memory allocation request for %d  bytes failed\n", bytes);
    return nullptr;
  }
  env->GetStringUTFRegion(text, 0, chars, copy);
  return copy;
}

int staticIntField(JNIEnv* env, jclass cls, const char* name) {
  jfieldID id = cachedStaticField(env, cls, name, "I");
  return id ? env->GetStaticIntField(cls, id) : -1;
}

void throwText(JNIEnv* env, const char* className, const char* text) {
  jclass cls = env->FindClass(className);
  if (cls == nullptr) return;  // NoClassDefFoundError stays pending
  env->ThrowNew(cls, text);
  env->DeleteLocalRef(cls);
}

void raiseMarshalling(JNIEnv* env, int type, int a, int b) {
  if (env->ExceptionCheck()) env->ExceptionDescribe();
  env->ExceptionClear();
  jclass cls = env->FindClass(kMarshallingException);
  if (cls == nullptr) return;
  jmethodID init = env->GetMethodID(cls, "<init>", "(III)V");
  if (init != nullptr) {
    auto ex = static_cast<jthrowable>(env->NewObject(cls, init, type, a, b));
    if (ex != nullptr) {
      env->Throw(ex);
      env->DeleteLocalRef(ex);
    }
  }
  env->DeleteLocalRef(cls);
}

void dumpBytes(const unsigned char* data, int length) {
  std::fputs("--tessjn::", stderr);
  for (int i = 0; i < length; ++i) {
    if (std::isprint(data[i])) std::fputc(data[i], stderr);
    else std::fprintf(stderr, "(%d)", static_cast<signed char>(data[i]));
  }
  std::fputc('\n', stderr);
}

}  // namespace tessjni

bool checkValidCondition(int value, bool report, const char* text) {
  if (value > 0) return true;
  if (report) std::fprintf(stderr, "TESSJNI Error : %s\n", text ? text : "");
  return false;
}

bool checkAndClearJNIException(JNIEnv* env, bool describe) {
  if (!env->ExceptionCheck()) return false;
  if (describe) env->ExceptionDescribe();
  env->ExceptionClear();
  return true;
}

bool isDebug(JNIEnv* env, jobject object) {
  jclass cls = env->GetObjectClass(object);
  jfieldID id = tessjni::cachedField(env, cls, "debug", "I");
  bool on = id != nullptr && env->GetIntField(object, id) > 0;
  if (!on) {
    jfieldID sid = tessjni::cachedStaticField(env, cls, "debug", "I");
    on = sid != nullptr && env->GetStaticIntField(cls, sid) > 0;
  }
  env->DeleteLocalRef(cls);
  return on;
}

int getIntField(JNIEnv* env, jobject object, const char* name) {
  jclass cls = env->GetObjectClass(object);
  jfieldID id = tessjni::cachedField(env, cls, name, "I");
  int value = id ? env->GetIntField(object, id) : -1;
  env->DeleteLocalRef(cls);
  return value;
}

bool derivedFromMsgBase(JNIEnv* env, const char* signature) {
  jclass base = env->FindClass(tessjni::kMsgBase);
  if (base == nullptr) {
    env->ExceptionClear();
    std::fprintf(stderr, "TESSJNI Error : derivedFromMsgBase: Failed to find %s\n", tessjni::kMsgBase);
    return false;
  }
  // The class path is the signature without its leading 'L' and its trailing ';' and '*' marks.
  // A signature longer than the work area names no class we could hold: it is refused.
  char work[256];
  size_t n = signature ? std::strlen(signature) : 0;
  if (n == 0 || n >= sizeof work) {
    std::fprintf(stderr, "TESSJNI Error : derivedFromMsgBase: Failed to find %s\n", signature ? signature : "");
    env->DeleteLocalRef(base);
    return false;
  }
  std::memcpy(work, signature, n + 1);
  if (n > 0 && work[n - 1] == '*') work[--n] = 0;
  if (n > 0 && work[n - 1] == ';') work[--n] = 0;
  jclass cls = env->FindClass(work + 1);
  if (cls == nullptr) {
    env->ExceptionClear();  // the answer is false; the error line tells why
    std::fprintf(stderr, "TESSJNI Error : derivedFromMsgBase: Failed to find %s\n", work + 1);
    env->DeleteLocalRef(base);
    return false;
  }
  bool derived = env->IsAssignableFrom(cls, base);
  env->DeleteLocalRef(cls);
  env->DeleteLocalRef(base);
  return derived;
}

extern "C" {

jint JNI_OnLoad(JavaVM*, void*) { return JNI_VERSION_1_2; }

void JNI_OnUnload(JavaVM*, void*) { cm_term(); }

void* FindClass(void*, char*, int) { return nullptr; }
int AddPathClassSource(char*, int) { return 0; }
void* execute_java_constructor(void*, char*, void*, char*, ...) { return nullptr; }
void exceptionSet(void*, void*) {}
void SignalError(void*, char*, char*) {}
int is_subclass_of(void*, void*, void*) { return 0; }

}  // extern "C"
