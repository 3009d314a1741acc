// Message object marshalling (see msgmarshal.h). The layout of a message of type T:
//   KEYWORD T, SHORT id (unless the class's isIdRequired is 1), then the members in _signature
//   order; a nested message contributes only its members.
// The id is a process-wide 16-bit counter guarded by the monitor of one Java string; flattening
// and unflattening each hold a recursive mutex for their member loops (nested objects re-enter).
// The token stream knows its buffer's size, so a message over 2 MiB and a truncated or hostile
// record end in marshallingException(-1, -1, 0), never in a write or read past a buffer.
#include "bridge/jni/msgmarshal.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/jni/classcache.h"
#include "bridge/jni/localeparser.h"
#include "bridge/jni/tessjniwrapper.h"
#include "bridge/runtime/ms_crypt.h"

// Turns a Java message object into a byte record and back, guided by the member descriptions of
// its class. The two JNI functions at the end set up a token stream, deal with the type keyword
// and the id, and hand over to flatten or unflatten; these walk the members through putVar or
// getVar, which come back to them for nested messages. Both directions must visit the same members
// in the same order, so a change to what one writes needs its counterpart in the other. A failure
// travels up as false or as a C++ exception, and only the JNI functions turn it into a marshalling
// exception.
int globEncryptPassword = 0;
// The latest non-empty requestor, username or nodename written while globEncryptPassword is set,
// cut to 511 bytes plus a zero. It outlives the message, so such a member has to come before the
// password in member order if its value is to be the key for it.
char globEncKey[512] = {0};

namespace {

constexpr int kBufferSize = 2097152;

// Two locks let one thread flatten while another unflattens. They are recursive because putVar and
// getVar call flatten and unflatten again for a nested message while the outer call still holds
// the lock.
std::recursive_mutex putVar_lock;
std::recursive_mutex getVar_lock;

// Guards only the creation of idMonitor; the counter itself is changed under the Java monitor.
std::mutex monitorLock;
jobject idMonitor = nullptr;  // global reference to the Java string "Hello"
// Incremented before use, so the first id is 1, and 65535 is followed by 0.
unsigned short messageId = 0;

// Each thread keeps its 2 MiB output buffer: a message never grows it and no call allocates it
// again.
unsigned char* outputBuffer() {
  thread_local std::unique_ptr<unsigned char[]> buffer;
  // A failed allocation leaves the pointer null, so the thread's next message tries again.
  if (!buffer) buffer.reset(new (std::nothrow) unsigned char[kBufferSize]);
  return buffer.get();
}

// A null string and a failed copy both give empty text.
std::string javaText(JNIEnv* env, jstring s) {
  if (s == nullptr) return std::string();
  int n = 0;
  char* copy = tessjni::copyString(env, s, &n);
  std::string text(copy ? copy : "", copy ? static_cast<size_t>(n) : 0);
  std::free(copy);
  return text;
}

// A new object of the class path's class made with its "()V" constructor, or null after the
// error line of the step.
jobject createNested(JNIEnv* env, const std::string& classPath, const char* step) {
  // Every failure in here leaves no Java exception pending, so that the caller can return false
  // and the JNI function can raise its own.
  if (classPath.empty()) {
    checkValidCondition(0, true, (std::string(step) + ": Invalid Input").c_str());
    return nullptr;
  }
  jclass cls = env->FindClass(classPath.c_str());
  if (cls == nullptr) {
    env->ExceptionClear();
    checkValidCondition(0, true, (std::string(step) + ": Invalid Input").c_str());
    return nullptr;
  }
  jmethodID init = env->GetMethodID(cls, "<init>", "()V");
  if (init == nullptr) {
    env->ExceptionClear();
    env->DeleteLocalRef(cls);
    checkValidCondition(0, true, (std::string(step) + ": GetMethodID Failed").c_str());
    return nullptr;
  }
  jobject object = env->NewObject(cls, init);
  env->DeleteLocalRef(cls);
  if (object == nullptr) {
    env->ExceptionClear();
    checkValidCondition(0, true, (std::string(step) + ": NewObject Failed").c_str());
  }
  return object;
}

// "Lpkg/Cls;" -> "pkg/Cls"
std::string classPathOf(const std::string& signature) {
  // Three characters are the least that leaves a name between 'L' and ';'. "La/B;" has 5, so 3 are
  // taken from index 1: "a/B". A signature that still ends in '*' gives an empty path, which
  // createNested refuses.
  if (signature.size() < 3 || signature[0] != 'L' || signature.back() != ';') return std::string();
  return signature.substr(1, signature.size() - 2);
}

// Copies the Java array out in its JNI type and then converts it element by element to the type
// the stream writes. A null array is written as an empty one, so the reader cannot tell the two
// apart.
template <typename T, typename J, typename ArrayT>
void putPrimitiveArray(JNIEnv* env, ArrayT array, drel::cmstream& s,
                       void (JNIEnv::*get)(ArrayT, jsize, jsize, J*)) {
  std::vector<T> values;
  if (array != nullptr) {
    jsize n = env->GetArrayLength(array);
    std::vector<J> raw(static_cast<size_t>(n));
    (env->*get)(array, 0, n, raw.data());
    values.assign(raw.begin(), raw.end());
  }
  s << values;
}

template <typename T, typename J, typename ArrayT>
ArrayT getPrimitiveArray(JNIEnv* env, drel::cmstream& s, ArrayT (JNIEnv::*make)(jsize),
                         void (JNIEnv::*set)(ArrayT, jsize, jsize, const J*)) {
  std::vector<T> values;
  s >> values;
  // An empty array comes back as null. Null is also the result when the array cannot be made;
  // getVar tells the cases apart by the pending exception.
  if (values.empty()) return nullptr;
  std::vector<J> raw(values.begin(), values.end());
  ArrayT array = (env->*make)(static_cast<jsize>(raw.size()));
  if (array != nullptr) (env->*set)(array, 0, static_cast<jsize>(raw.size()), raw.data());
  return array;
}

// Names are compared without regard to case, and as a whole: "userPassword" is not a password
// name.
bool isPasswordName(const char* name) { return !strcasecmp(name, "password") || !strcasecmp(name, "passwd"); }
bool isKeyName(const char* name) {
  return !strcasecmp(name, "requestor") || !strcasecmp(name, "username") || !strcasecmp(name, "nodename");
}

// The steps depend on their order: the key is taken first, then a password leaves by its own
// branch, then null and empty text, and only the rest looks up a code page. The text is owned by
// hold, which frees it on each return.
bool putString(JNIEnv* env, jobject object, jclass cls, jfieldID id, const char* name, bool password, bool key,
               drel::cmstream& s) {
  auto value = static_cast<jstring>(env->GetObjectField(object, id));
  int length = 0;
  char* text = value ? tessjni::copyString(env, value, &length) : nullptr;
  std::unique_ptr<char, decltype(&std::free)> hold(text, &std::free);
  // A string that exists but could not be copied is a failure and must not be sent as null.
  if (value && !text) return false;
  if (key && text && length > 0) {
    size_t n = std::min<size_t>(static_cast<size_t>(length), sizeof globEncKey - 1);
    std::memcpy(globEncKey, text, n);
    globEncKey[n] = 0;
  }
  if (password) {
    // Every cipher byte is sent, with a closing zero: a cipher byte of zero inside the password
    // must not cut it short, or it could never be decoded.
    std::vector<unsigned char> out(static_cast<size_t>(length) + 1, 0);
    // The cipher state is set up anew for each password from the key as it stands at this moment.
    // A null password has length 0 and is sent as the single closing zero, just as an empty one
    // is.
    MS_CRYPT state;
    ms_crypt_init(&state, 2, globEncKey, static_cast<int>(std::strlen(globEncKey)));
    if (length > 0) ms_encode(&state, out.data(), reinterpret_cast<unsigned char*>(text), length);
    drel::putStringBytes(s, reinterpret_cast<const char*>(out.data()), length + 1);
    return true;
  }
  if (text == nullptr || length == 0) {
    // A null string is sent with length 0, an empty one with length 1, its closing zero.
    drel::putStringBytes(s, "", value == nullptr ? 0 : 1);
    return true;
  }
  // The class may name a code page for a member in a static field: for "city" these are
  // city_encoding and city_encoding_flag. With the 14 characters of the longer suffix and the
  // zero, the 64 bytes hold member names of up to 49 characters whole.
  char staticName[64];
  std::snprintf(staticName, sizeof staticName, "%s_encoding", name);
  int codePage = tessjni::staticIntField(env, cls, staticName);
  std::snprintf(staticName, sizeof staticName, "%s_encoding_flag", name);
  int maskFlag = tessjni::staticIntField(env, cls, staticName);
  if (codePage == 65001 || codePage == 0 || codePage == -1) {
    drel::putStringBytes(s, text, length + 1);  // UTF-8 travels as it is
    return true;
  }
  CLocaleParser parser;
  std::string converted = parser.convertDataToLocale(env, text, length, codePage, maskFlag);
  const char* bytes = converted.c_str();
  s << bytes;
  return true;
}

bool putObjectArray(JNIEnv* env, jobject object, jfieldID id, const std::string& sig, drel::cmstream& s) {
  auto array = static_cast<jobjectArray>(env->GetObjectField(object, id));
  // Null and empty arrays both send the count 0, which getObjectArray reads back as null.
  if (array == nullptr) {
    s << static_cast<short>(0);
    return true;
  }
  jsize n = env->GetArrayLength(array);
  if (n > 32767) return false;  // the count cannot hold it
  // String elements are sent as javaText returns them; the code-page fields are not consulted for
  // arrays.
  if (sig == "[Ljava/lang/String;") {
    s << static_cast<short>(n);
    for (jsize i = 0; i < n; ++i) {
      auto e = static_cast<jstring>(env->GetObjectArrayElement(array, i));
      if (e == nullptr) {
        drel::putStringBytes(s, "", 0);
        continue;
      }
      std::string text = javaText(env, e);
      // Released within the loop, as an array may hold far more elements than the local frame of
      // its member was made for.
      env->DeleteLocalRef(e);
      const char* bytes = text.c_str();
      s << bytes;
    }
    return true;
  }
  std::string element = sig.substr(1);
  if (!derivedFromMsgBase(env, element.c_str())) return false;
  s << static_cast<short>(n);
  for (jsize i = 0; i < n; ++i) {
    jobject e = env->GetObjectArrayElement(array, i);
    // The record has no mark for a missing element, so a null one is sent as the members of a
    // newly made object to keep the reader in step.
    if (e == nullptr) e = createNested(env, classPathOf(element), "createNested");
    if (e == nullptr) return false;
    bool ok = flatten(env, e, s);
    env->DeleteLocalRef(e);
    if (!ok) return false;
  }
  return true;
}

bool getObjectArray(JNIEnv* env, jobject object, jfieldID id, const std::string& sig, drel::cmstream& s) {
  // The count is a signed short, so a negative one is possible in a record; it is treated like 0.
  short n = 0;
  s >> n;
  if (n <= 0) {
    env->SetObjectField(object, id, nullptr);
    return true;
  }
  if (sig == "[Ljava/lang/String;") {
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray array = env->NewObjectArray(n, stringClass, nullptr);
    env->DeleteLocalRef(stringClass);
    if (array == nullptr) return false;
    for (short i = 0; i < n; ++i) {
      std::string bytes;
      drel::getStringBytes(s, bytes);
      jstring e = newJavaString(env, bytes.data(), bytes.size());
      if (e == nullptr) return false;
      env->SetObjectArrayElement(array, i, e);
      env->DeleteLocalRef(e);
    }
    env->SetObjectField(object, id, array);
    env->DeleteLocalRef(array);
    return true;
  }
  std::string element = sig.substr(1);
  if (!derivedFromMsgBase(env, element.c_str())) return false;
  std::string classPath = classPathOf(element);
  // An array already in the field is filled in place when it is long enough, and its surplus
  // elements stay: with 5 present and 3 arriving, elements 3 and 4 keep their old content.
  auto array = static_cast<jobjectArray>(env->GetObjectField(object, id));
  if (array != nullptr && env->GetArrayLength(array) < n) {
    env->DeleteLocalRef(array);  // too short for what arrived: a new one takes its place
    array = nullptr;
  }
  if (array == nullptr) {
    jclass cls = classPath.empty() ? nullptr : env->FindClass(classPath.c_str());
    if (cls == nullptr) {
      env->ExceptionClear();
      checkValidCondition(0, true, "createNestedArray: Invalid Input");
      return false;
    }
    array = env->NewObjectArray(n, cls, nullptr);
    env->DeleteLocalRef(cls);
    if (array == nullptr) {
      env->ExceptionClear();
      checkValidCondition(0, true, "createNestedArray: CallObjectMethod Failed");
      return false;
    }
  }
  for (short i = 0; i < n; ++i) {
    // An element already there is read into rather than replaced, so other references to it see
    // the new values. Only a null place gets a new object, which is why the element is stored
    // again below.
    jobject e = env->GetObjectArrayElement(array, i);
    if (e == nullptr) e = createNested(env, classPath, "createNested");
    if (e == nullptr) return false;
    bool ok = unflatten(env, e, s);
    if (ok) env->SetObjectArrayElement(array, i, e);
    env->DeleteLocalRef(e);
    if (!ok) return false;
  }
  env->SetObjectField(object, id, array);
  env->DeleteLocalRef(array);
  return true;
}

// The member loop of flatten and unflatten.
bool eachMember(JNIEnv* env, jobject object, drel::cmstream& s, bool writing) {
  jclass cls = env->GetObjectClass(object);
  const std::vector<tessjni::MemberInfo>* members = nullptr;
  bool described = tessjni::cachedMembers(env, cls, members);
  env->DeleteLocalRef(cls);
  if (!described) return false;
  // Asked once for the object, so the trace setting holds for its whole member loop.
  bool debug = isDebug(env, object);
  std::string sig;
  for (const tessjni::MemberInfo& m : *members) {
    if (debug) {
      std::fprintf(stderr, "--tessjn::(%s) %s,%s", writing ? "flatten" : "unflatten", m.signature.c_str(), m.name.c_str());
      std::fflush(stderr);
      std::fputc('\n', stderr);
    }
    // Each member gets its own frame, because putVar and getVar leave some local references behind
    // and these would pile up over a long member list.
    tessjni::LocalFrame frame(env, 16);
    // The description belongs to the cache and is used for the next object too, so the callee must
    // be given a copy it can shorten.
    sig = m.signature;  // putVar and getVar may drop its '*' in place
    bool ok = writing ? putVar(env, object, sig.data(), m.name.c_str(), s) : getVar(env, object, sig.data(), m.name.c_str(), s);
    if (!ok) return false;
  }
  return true;
}

// A field of the object's class, or null (the lookup's exception cleared).
jfieldID fieldOf(JNIEnv* env, jobject object, const char* name, const char* type) {
  jclass cls = env->GetObjectClass(object);
  jfieldID id = tessjni::cachedField(env, cls, name, type);
  env->DeleteLocalRef(cls);
  return id;
}

}  // namespace

// Decodes UTF-8 by hand because JNI's NewStringUTF expects modified UTF-8, which has no four-byte
// sequences. The text ends at the first zero byte. Surrogates encoded as three bytes each pass
// through as units, so a pair from modified UTF-8 gives the right character as well.
jstring newJavaString(JNIEnv* env, const char* bytes, size_t length) {
  const void* zero = std::memchr(bytes, 0, length);
  if (zero) length = static_cast<size_t>(static_cast<const char*>(zero) - bytes);
  std::vector<jchar> units;
  // Enough for any input, as no sequence yields more units than it has bytes.
  units.reserve(length);
  auto* p = reinterpret_cast<const unsigned char*>(bytes);
  size_t i = 0;
  while (i < length) {
    unsigned c = p[i];
    // Reads the number of following bytes from the high bits of the first: 0xC3 >> 5 is 6, so one
    // follows; 0xE2 >> 4 is 14, so two; 0xF0 >> 3 is 30, so three. A following byte such as 0x82
    // in first place gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    unsigned cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    bool good = extra >= 0 && i + static_cast<size_t>(extra) < length;
    for (int k = 1; good && k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) good = false;
      else cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Only one byte is skipped, and the next is tried as a new start. E2 82 41 gives two
    // replacement characters and then 'A', so a broken sequence does not swallow the valid text
    // behind it.
    if (!good) {
      units.push_back(0xFFFD);
      ++i;
      continue;
    }
    i += static_cast<size_t>(extra) + 1;
    if (cp >= 0x10000) {
      // Splits the code point into a surrogate pair. For U+1F600 the rest is 0xF600; its upper
      // part 0x3D gives 0xD83D and its lower ten bits 0x200 give 0xDE00.
      cp -= 0x10000;
      units.push_back(static_cast<jchar>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<jchar>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<jchar>(cp));
    }
  }
  return env->NewString(units.data(), static_cast<jsize>(units.size()));
}

bool flatten(JNIEnv* env, jobject object, drel::cmstream& s) {
  // Held for the whole message with its nested ones. The guard also releases it when the stream
  // throws, which the JNI functions rely on.
  std::lock_guard<std::recursive_mutex> hold(putVar_lock);
  return eachMember(env, object, s, true);
}

bool unflatten(JNIEnv* env, jobject object, drel::cmstream& s) {
  std::lock_guard<std::recursive_mutex> hold(getVar_lock);
  return eachMember(env, object, s, false);
}

// The signature must be writable, as a closing '*' is cut off in place. A false return may leave
// part of the member in the stream, so the record has to be discarded.
bool putVar(JNIEnv* env, jobject object, char* signature, const char* name, drel::cmstream& s) {
  bool password = false, key = false;
  if (globEncryptPassword) {
    password = isPasswordName(name);
    key = isKeyName(name);
  }
  char kind = signature[0];
  if (kind != 'L' && kind != '[') {
    // Parallel to letters: the type at an index is the Java field type for the letter there. 'K'
    // at index 4 maps to "S", since a keyword is kept in a Java short and differs only in how it
    // is written.
    static const char* const types[] = {"B", "Z", "C", "S", "S", "I", "J", "D", "F"};
    const char* letters = "BZCSKIJDF";
    // An empty signature has to be ruled out first: strchr finds the closing zero of letters too,
    // at index 9, beyond the end of types.
    const char* at = kind ? std::strchr(letters, kind) : nullptr;
    const char* type = at ? types[at - letters] : nullptr;
    if (type == nullptr) return false;
    jfieldID id = fieldOf(env, object, name, type);
    if (id == nullptr) return false;
    switch (kind) {
      case 'B': s << static_cast<signed char>(env->GetByteField(object, id)); break;
      case 'Z': s << static_cast<signed char>(env->GetBooleanField(object, id) ? 1 : 0); break;
      case 'C': s << static_cast<unsigned short>(env->GetCharField(object, id)); break;
      case 'S': s << static_cast<short>(env->GetShortField(object, id)); break;
      case 'K': s << drel::keyword_t(env->GetShortField(object, id)); break;
      case 'I': s << static_cast<int>(env->GetIntField(object, id)); break;
      case 'J': s << static_cast<long long>(env->GetLongField(object, id)); break;
      case 'D': s << static_cast<double>(env->GetDoubleField(object, id)); break;
      case 'F': s << static_cast<float>(env->GetFloatField(object, id)); break;
    }
    return true;
  }
  size_t n = std::strlen(signature);
  if (kind == 'L') {
    // The '*' marks an optional member and is no part of a Java type, so it must go before the
    // field lookup. For a string it has no further effect; the presence mark is written for nested
    // messages only.
    bool optional = n > 0 && signature[n - 1] == '*';
    if (optional) signature[--n] = 0;
    jfieldID id = fieldOf(env, object, name, signature);
    if (id == nullptr) return false;
    if (std::strcmp(signature, "Ljava/lang/String;") == 0) {
      jclass cls = env->GetObjectClass(object);
      bool ok = putString(env, object, cls, id, name, password, key, s);
      env->DeleteLocalRef(cls);
      return ok;
    }
    if (!derivedFromMsgBase(env, signature)) return false;
    jobject member = env->GetObjectField(object, id);
    // An absent optional message is the short 0 and nothing else; a present one is the short 1
    // followed by its members.
    if (member == nullptr && optional) {
      s << static_cast<short>(0);
      return true;
    }
    // A member that is not optional has no presence mark, so null is sent as a newly made object's
    // members and the reader finds what it expects.
    if (member == nullptr) member = createNested(env, classPathOf(signature), "createNested");
    if (member == nullptr) return false;
    if (optional) s << static_cast<short>(1);
    return flatten(env, member, s);
  }
  // Arrays.
  std::string sig = signature;
  // There is no Java type 'K'; the field is a short array, and the elements are written as plain
  // shorts, not as keywords.
  std::string lookup = sig == "[K" ? "[S" : sig;
  jfieldID id = fieldOf(env, object, name, lookup.c_str());
  if (id == nullptr) return false;
  if (sig.size() == 2) {
    jobject array = env->GetObjectField(object, id);
    switch (sig[1]) {
      case 'B': putPrimitiveArray<signed char, jbyte>(env, static_cast<jbyteArray>(array), s, &JNIEnv::GetByteArrayRegion); break;
      case 'Z': putPrimitiveArray<signed char, jboolean>(env, static_cast<jbooleanArray>(array), s, &JNIEnv::GetBooleanArrayRegion); break;
      case 'C': putPrimitiveArray<unsigned short, jchar>(env, static_cast<jcharArray>(array), s, &JNIEnv::GetCharArrayRegion); break;
      case 'S':
      case 'K': putPrimitiveArray<short, jshort>(env, static_cast<jshortArray>(array), s, &JNIEnv::GetShortArrayRegion); break;
      case 'I': putPrimitiveArray<int, jint>(env, static_cast<jintArray>(array), s, &JNIEnv::GetIntArrayRegion); break;
      case 'J': putPrimitiveArray<long long, jlong>(env, static_cast<jlongArray>(array), s, &JNIEnv::GetLongArrayRegion); break;
      case 'F': putPrimitiveArray<float, jfloat>(env, static_cast<jfloatArray>(array), s, &JNIEnv::GetFloatArrayRegion); break;
      case 'D': putPrimitiveArray<double, jdouble>(env, static_cast<jdoubleArray>(array), s, &JNIEnv::GetDoubleArrayRegion); break;
      default: return false;
    }
    return true;
  }
  return putObjectArray(env, object, id, sig, s);
}

// Reads what putVar writes, kind by kind, and stores it in the object at once. After a failure the
// members read before it keep their new values.
bool getVar(JNIEnv* env, jobject object, char* signature, const char* name, drel::cmstream& s) {
  char kind = signature[0];
  if (kind != 'L' && kind != '[') {
    static const char* const types[] = {"B", "Z", "C", "S", "S", "I", "J", "D", "F"};
    const char* letters = "BZCSKIJDF";
    const char* at = kind ? std::strchr(letters, kind) : nullptr;
    if (at == nullptr) return false;
    jfieldID id = fieldOf(env, object, name, types[at - letters]);
    if (id == nullptr) return false;
    switch (kind) {
      case 'B': { signed char v; s >> v; env->SetByteField(object, id, v); break; }
      case 'Z': { signed char v; s >> v; env->SetBooleanField(object, id, v != 0); break; }
      case 'C': { unsigned short v; s >> v; env->SetCharField(object, id, v); break; }
      case 'S': { short v; s >> v; env->SetShortField(object, id, v); break; }
      case 'K': { drel::keyword_t v; s >> v; env->SetShortField(object, id, static_cast<jshort>(v.value)); break; }
      case 'I': { int v; s >> v; env->SetIntField(object, id, v); break; }
      case 'J': { long long v; s >> v; env->SetLongField(object, id, v); break; }
      case 'D': { double v; s >> v; env->SetDoubleField(object, id, v); break; }
      case 'F': { float v; s >> v; env->SetFloatField(object, id, v); break; }
    }
    return true;
  }
  size_t n = std::strlen(signature);
  if (kind == 'L') {
    bool optional = n > 0 && signature[n - 1] == '*';
    if (optional) signature[--n] = 0;
    jfieldID id = fieldOf(env, object, name, signature);
    if (id == nullptr) return false;
    if (std::strcmp(signature, "Ljava/lang/String;") == 0) {
      std::string bytes;
      drel::getStringBytes(s, bytes);
      // The bytes may include the closing zero, which must not reach the conversion, so the length
      // runs to the first zero.
      size_t textLength = std::strlen(bytes.c_str());
      jclass cls = env->GetObjectClass(object);
      char staticName[64];
      std::snprintf(staticName, sizeof staticName, "%s_encoding_flag", name);
      int maskFlag = tessjni::staticIntField(env, cls, staticName);
      std::snprintf(staticName, sizeof staticName, "%s_encoding", name);
      int codePage = tessjni::staticIntField(env, cls, staticName);
      env->DeleteLocalRef(cls);
      jstring value;
      if (codePage == 65001 || codePage == 0 || codePage == -1) {
        // Empty text is stored as an empty string object, never as null, so the difference
        // putString makes between the two does not survive reading.
        value = newJavaString(env, bytes.data(), textLength);  // UTF-8 as it came
      } else {
        CLocaleParser parser;
        std::string text = parser.convertDataToUTF8(env, bytes.c_str(), static_cast<int>(textLength), codePage, maskFlag);
        value = newJavaString(env, text.data(), text.size());
      }
      if (value == nullptr) return false;
      env->SetObjectField(object, id, value);
      return true;
    }
    if (!derivedFromMsgBase(env, signature)) {
      std::fputs("--tessjn::not derived from msgBase!!!!!!!!!!!!!!!\n", stderr);
      return false;
    }
    jobject member = env->GetObjectField(object, id);
    // The object is fetched or made before the presence mark is read, so the class must be
    // creatable even for an optional member that turns out to be absent.
    if (member == nullptr) member = createNested(env, classPathOf(signature), "createNested");
    if (member == nullptr) return false;
    if (optional) {
      short present = 0;
      s >> present;
      if (present == 0) {
        // Clears whatever the object held before; no member bytes follow in this case.
        env->SetObjectField(object, id, nullptr);
        return true;
      }
    }
    if (!unflatten(env, member, s)) return false;
    env->SetObjectField(object, id, member);
    return true;
  }
  std::string sig = signature;
  std::string lookup = sig == "[K" ? "[S" : sig;
  jfieldID id = fieldOf(env, object, name, lookup.c_str());
  if (id == nullptr) return false;
  if (sig.size() == 2) {
    jobject array = nullptr;
    switch (sig[1]) {
      case 'B': array = getPrimitiveArray<signed char, jbyte>(env, s, &JNIEnv::NewByteArray, &JNIEnv::SetByteArrayRegion); break;
      // Booleans do not use the template because each byte is first brought to 0 or 1, the values
      // JNI defines for jboolean, whatever the record holds.
      case 'Z': {
        std::vector<signed char> values;
        s >> values;
        if (!values.empty()) {
          std::vector<jboolean> raw;
          for (signed char v : values) raw.push_back(v != 0);
          jbooleanArray a = env->NewBooleanArray(static_cast<jsize>(raw.size()));
          if (a) env->SetBooleanArrayRegion(a, 0, static_cast<jsize>(raw.size()), raw.data());
          array = a;
        }
        break;
      }
      case 'C': array = getPrimitiveArray<unsigned short, jchar>(env, s, &JNIEnv::NewCharArray, &JNIEnv::SetCharArrayRegion); break;
      case 'S':
      case 'K': array = getPrimitiveArray<short, jshort>(env, s, &JNIEnv::NewShortArray, &JNIEnv::SetShortArrayRegion); break;
      case 'I': array = getPrimitiveArray<int, jint>(env, s, &JNIEnv::NewIntArray, &JNIEnv::SetIntArrayRegion); break;
      case 'J': array = getPrimitiveArray<long long, jlong>(env, s, &JNIEnv::NewLongArray, &JNIEnv::SetLongArrayRegion); break;
      case 'F': array = getPrimitiveArray<float, jfloat>(env, s, &JNIEnv::NewFloatArray, &JNIEnv::SetFloatArrayRegion); break;
      case 'D': array = getPrimitiveArray<double, jdouble>(env, s, &JNIEnv::NewDoubleArray, &JNIEnv::SetDoubleArrayRegion); break;
      default: return false;
    }
    // A null array alone is no error, as it also stands for an empty one; a pending exception
    // shows that making or filling the array failed.
    if (env->ExceptionCheck()) return false;
    env->SetObjectField(object, id, array);
    return true;
  }
  return getObjectArray(env, object, id, sig, s);
}

extern "C" {

JNIEXPORT jbyteArray JNICALL Java_org_talvane_osv_msg_msgBase_flatten(JNIEnv* env, jobject self, jint type) {
  unsigned char* buffer = outputBuffer();
  if (buffer == nullptr) {
    tessjni::throwText(env, "java/lang/OutOfMemoryError", "Failed to allocate 2M buffer");
    return nullptr;
  }
  jclass cls = env->GetObjectClass(self);
  int idRequired = tessjni::staticIntField(env, cls, "isIdRequired");
  env->DeleteLocalRef(cls);
  {
    std::lock_guard<std::mutex> hold(monitorLock);
    if (idMonitor == nullptr) {
      jstring hello = env->NewStringUTF("Hello");
      if (hello == nullptr) return nullptr;  // OutOfMemoryError pending
      // A global reference is needed because a local one ends with this call and is valid in this
      // thread only. It is made once and kept for later messages.
      idMonitor = env->NewGlobalRef(hello);
      env->DeleteLocalRef(hello);
    }
  }
  drel::cmstream s(buffer, kBufferSize);
  bool ok = true;
  try {
    env->MonitorEnter(idMonitor);
    s << drel::keyword_t(type);
    // Taking and writing the number inside the monitor keeps two threads from drawing the same
    // value from the counter.
    if (idRequired != 1) s << static_cast<unsigned short>(++messageId);
    env->MonitorExit(idMonitor);
    ok = flatten(env, self, s);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    tessjni::raiseMarshalling(env, -1, -1, 0);
    return nullptr;
  }
  if (isDebug(env, self)) tessjni::dumpBytes(s.buffer, s.position);
  jbyteArray result = env->NewByteArray(s.position);
  // Copies only the bytes written. The buffer can then be used again by the thread's next message.
  if (result != nullptr) env->SetByteArrayRegion(result, 0, s.position, reinterpret_cast<jbyte*>(s.buffer));
  return result;
}

JNIEXPORT void JNICALL Java_org_talvane_osv_msg_msgBase_unflatten(JNIEnv* env, jobject self, jint type,
                                                                  jbyteArray bytes) {
  jclass cls = env->GetObjectClass(self);
  int idRequired = tessjni::staticIntField(env, cls, "isIdRequired");
  env->DeleteLocalRef(cls);
  jsize n = bytes ? env->GetArrayLength(bytes) : 0;
  // The extra byte makes the block non-empty even for a null or empty array and holds a zero
  // behind the data. The stream is told n only, so that byte is not part of the record.
  std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[static_cast<size_t>(n) + 1]);
  if (!copy) {
    std::fprintf(stderr, "convBytes - A memory allocation request for %d bytes failed\n", n);
    tessjni::raiseMarshalling(env, -1, -1, 0);
    return;
  }
  if (n > 0) env->GetByteArrayRegion(bytes, 0, n, reinterpret_cast<jbyte*>(copy.get()));
  copy[n] = 0;
  drel::cmstream s(copy.get(), n);
  int received = -1;
  try {
    drel::keyword_t k;
    s >> k;
    received = k.value;
    if (received == type) {
      // Must test the same value as the flatten function does, or the id would be taken for the
      // first member. The id itself is read only to step over it.
      if (idRequired != 1) {
        short id;
        s >> id;
      }
      if (!unflatten(env, self, s)) tessjni::raiseMarshalling(env, -1, -1, 0);
      return;
    }
    // With another type than expected, nothing is stored in the object. The next two shorts are
    // read and handed to the exception with the type that came, and they start at -1 for a record
    // too short to hold them.
    short a = -1, b = -1;
    try {
      s >> a;
      s >> b;
    } catch (const drel::msg_exception_parse_error&) {
      std::fprintf(stderr, "--tessjn::Message did not start with TOKEN KEYWORD but%d .\n", type);
      tessjni::dumpBytes(copy.get(), n);
    }
    tessjni::raiseMarshalling(env, received, a, b);
  } catch (const drel::msg_exception_parse_error& e) {
    std::fprintf(stderr, "\n--tessjn::%s\n", e.what());
    tessjni::dumpBytes(copy.get(), n);
    tessjni::raiseMarshalling(env, -1, -1, 0);
  } catch (const std::exception&) {
    tessjni::dumpBytes(copy.get(), n);
    tessjni::raiseMarshalling(env, -1, -1, 0);
  }
}

}  // extern "C"
