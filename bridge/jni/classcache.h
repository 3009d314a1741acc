// The field identifiers of the Java classes the natives serve, looked up once per class and kept.
// A JNI lookup of a field that a class does not have raises NoSuchFieldError, and making that
// exception costs more than the rest of a message's marshalling: the many optional fields (debug,
// isIdRequired, <name>_encoding, wakeupValue) are looked up by name on every call, so their
// answers, found or missing, are kept per class. A class seen once stays loaded (the cache holds
// a global reference to it). The values are read on every call; only the identifiers are kept.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

namespace tessjni {

// One member of a message class: its signature (the '*' mark dropped) and field name.
struct MemberInfo {
  std::string signature;
  std::string name;
  bool optional = false;
};

// The instance field of the class, or null when it has none (no exception is left pending).
jfieldID cachedField(JNIEnv* env, jclass cls, const char* name, const char* signature);
// The static field of the class (or of a superclass), or null.
jfieldID cachedStaticField(JNIEnv* env, jclass cls, const char* name, const char* signature);
// The members of a message class from its _signature and _memberNames statics, read once; false
// when the class lacks them or _memberNames is shorter.
bool cachedMembers(JNIEnv* env, jclass cls, const std::vector<MemberInfo>*& members);

}  // namespace tessjni
