// Per-class cache of field identifiers (see classcache.h). Classes are found by their identity
// hash and compared with IsSameObject; the table is guarded by one mutex.
#include "bridge/jni/classcache.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace tessjni {
namespace {

// One entry stands for one Java class. Entries are made by entryOf and not erased, so a pointer to
// one stays good for the life of the process; the per-thread shortcut and the members pointer of
// cachedMembers rely on that.
struct ClassEntry {
  jclass cls;  // global reference
  std::unordered_map<std::string, jfieldID> fields;   // name + '\0' + signature
  std::unordered_map<std::string, jfieldID> statics;
  bool membersRead = false;
  bool membersOk = false;
  std::vector<MemberInfo> members;
};

std::mutex cacheLock;
std::unordered_multimap<jint, std::unique_ptr<ClassEntry>> classes;
jclass systemClass = nullptr;
jmethodID identityHash = nullptr;

// The caller must hold cacheLock, which also covers the one-time set-up of systemClass and
// identityHash. A class not met before gets an empty entry.
ClassEntry* entryOf(JNIEnv* env, jclass cls) {
  // Most calls of a thread ask about the class it asked about last: that one is tried first.
  thread_local ClassEntry* last = nullptr;
  if (last != nullptr && env->IsSameObject(last->cls, cls)) return last;
  if (systemClass == nullptr) {
    jclass local = env->FindClass("java/lang/System");
    systemClass = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    identityHash = env->GetStaticMethodID(systemClass, "identityHashCode", "(Ljava/lang/Object;)I");
  }
  // Identity hashes are not unique: two classes with the same hash sit side by side in the
  // multimap, and IsSameObject tells them apart.
  jint hash = env->CallStaticIntMethod(systemClass, identityHash, cls);
  env->ExceptionCheck();
  auto range = classes.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it)
    if (env->IsSameObject(it->second->cls, cls)) return last = it->second.get();
  auto entry = std::make_unique<ClassEntry>();
  // A local reference would die when the native returns; the global one can be compared in later
  // calls and from other threads.
  entry->cls = static_cast<jclass>(env->NewGlobalRef(cls));
  ClassEntry* raw = entry.get();
  classes.emplace(hash, std::move(entry));
  return last = raw;
}

// The zero byte cannot occur inside either C string, so name "ab" with "I" and name "a" with "bI"
// get different keys.
std::string key(const char* name, const char* signature) {
  std::string k(name);
  k += '\0';
  k += signature;
  return k;
}

std::string staticString(JNIEnv* env, jobjectArray array, jsize i) {
  auto s = static_cast<jstring>(env->GetObjectArrayElement(array, i));
  if (s == nullptr) return std::string();
  const char* chars = env->GetStringUTFChars(s, nullptr);
  std::string text = chars ? chars : "";
  if (chars) env->ReleaseStringUTFChars(s, chars);
  env->DeleteLocalRef(s);
  return text;
}

}  // namespace

jfieldID cachedField(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  std::lock_guard<std::mutex> hold(cacheLock);
  ClassEntry* e = entryOf(env, cls);
  std::string k = key(name, signature);
  auto it = e->fields.find(k);
  if (it != e->fields.end()) return it->second;
  jfieldID id = env->GetFieldID(cls, name, signature);
  // The NoSuchFieldError must be cleared before the caller makes further JNI calls. The null is
  // then stored as an answer, so asking again does not raise it a second time.
  if (id == nullptr) env->ExceptionClear();
  e->fields.emplace(std::move(k), id);
  return id;
}

jfieldID cachedStaticField(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  std::lock_guard<std::mutex> hold(cacheLock);
  ClassEntry* e = entryOf(env, cls);
  std::string k = key(name, signature);
  auto it = e->statics.find(k);
  if (it != e->statics.end()) return it->second;
  jfieldID id = env->GetStaticFieldID(cls, name, signature);
  if (id == nullptr) env->ExceptionClear();
  e->statics.emplace(std::move(k), id);
  return id;
}

bool cachedMembers(JNIEnv* env, jclass cls, const std::vector<MemberInfo>*& members) {
  std::lock_guard<std::mutex> hold(cacheLock);
  ClassEntry* e = entryOf(env, cls);
  members = &e->members;
  if (e->membersRead) return e->membersOk;
  // Set before the reads, so a class that fails a check below answers false from then on without
  // another lookup.
  e->membersRead = true;
  jfieldID sigId = env->GetStaticFieldID(cls, "_signature", "[Ljava/lang/String;");
  if (sigId == nullptr) env->ExceptionClear();
  jfieldID nameId = env->GetStaticFieldID(cls, "_memberNames", "[Ljava/lang/String;");
  if (nameId == nullptr) env->ExceptionClear();
  if (sigId == nullptr || nameId == nullptr) return false;
  auto sigs = static_cast<jobjectArray>(env->GetStaticObjectField(cls, sigId));
  auto names = static_cast<jobjectArray>(env->GetStaticObjectField(cls, nameId));
  // Extra names are ignored: 3 signatures and 4 names give 3 members, while 4 signatures and 3
  // names give false.
  if (sigs == nullptr || names == nullptr || env->GetArrayLength(names) < env->GetArrayLength(sigs)) return false;
  jsize n = env->GetArrayLength(sigs);
  for (jsize i = 0; i < n; ++i) {
    MemberInfo m;
    m.signature = staticString(env, sigs, i);
    m.name = staticString(env, names, i);
    // A signature such as "LFoo;*" is optional; "I*" is not, since it does not start with L. The
    // empty test comes first because back() must not be called on an empty string.
    m.optional = !m.signature.empty() && m.signature[0] == 'L' && m.signature.back() == '*';
    e->members.push_back(std::move(m));
  }
  env->DeleteLocalRef(sigs);
  env->DeleteLocalRef(names);
  e->membersOk = true;
  return true;
}

}  // namespace tessjni
