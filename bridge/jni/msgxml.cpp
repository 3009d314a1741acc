// XML of message objects and member comparison (see msgxml.h).
//
// Lookups of fields that the description names but the class lacks leave a NoSuchFieldError
// pending; every such lookup clears it and the member is left out, so a native never returns with
// an exception it did not mean to raise.
#include "bridge/jni/msgxml.h"

#include <cerrno>
#include <cstdarg>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridge/jni/classcache.h"
#include "bridge/jni/tessjniwrapper.h"

namespace {

// Reads a Java string as its modified UTF-8 bytes; "" for null.
std::string text(JNIEnv* env, jstring s) {
  if (s == nullptr) return std::string();
  int n = 0;
  // The length comes back through n, so the string is built from pointer and count; the copy
  // belongs to this function and is released with free. A null copy also reads as "".
  char* copy = tessjni::copyString(env, s, &n);
  std::string out(copy ? copy : "", copy ? static_cast<size_t>(n) : 0);
  std::free(copy);
  return out;
}

// Entry i of a String[]; "" for a null array, a null entry or an index beyond it.
std::string entry(JNIEnv* env, jobjectArray array, int i) {
  if (array == nullptr || i < 0 || i >= env->GetArrayLength(array)) return std::string();
  auto s = static_cast<jstring>(env->GetObjectArrayElement(array, i));
  std::string out = text(env, s);
  // Dropped at once because entry runs several times per member inside loops, and undropped local
  // references would pile up with the number of members.
  if (s) env->DeleteLocalRef(s);
  return out;
}

// Null when the class lacks the static. A non-null result is a local reference that the caller has
// to delete.
jobject staticObject(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  jfieldID id = tessjni::cachedStaticField(env, cls, name, signature);
  return id ? env->GetStaticObjectField(cls, id) : nullptr;
}

// The description statics of a message class.
struct Description {
  std::string name;
  jobjectArray signatures = nullptr, members = nullptr, vtypes = nullptr, scripts = nullptr, uris = nullptr;
  // Length of the signature array, which drives the member loops. The other arrays may be shorter
  // or null, since entry reads "" there.
  int count = 0;

  // Reads the statics once, so the loops only index arrays. A missing static stays null and does
  // not stop the others from loading. The name is copied and its reference dropped here, while the
  // five arrays are held until the destructor.
  Description(JNIEnv* env, jclass cls) : env_(env) {
    const char* kArray = "[Ljava/lang/String;";
    auto nameText = static_cast<jstring>(staticObject(env, cls, "_name", "Ljava/lang/String;"));
    name = text(env, nameText);
    if (nameText) env->DeleteLocalRef(nameText);
    signatures = static_cast<jobjectArray>(staticObject(env, cls, "_signature", kArray));
    members = static_cast<jobjectArray>(staticObject(env, cls, "_memberNames", kArray));
    vtypes = static_cast<jobjectArray>(staticObject(env, cls, "_vtypes", kArray));
    scripts = static_cast<jobjectArray>(staticObject(env, cls, "_scripts", kArray));
    uris = static_cast<jobjectArray>(staticObject(env, cls, "_uris", kArray));
    count = signatures ? env->GetArrayLength(signatures) : 0;
  }
  ~Description() {
    for (jobject o : {static_cast<jobject>(signatures), static_cast<jobject>(members), static_cast<jobject>(vtypes),
                      static_cast<jobject>(scripts), static_cast<jobject>(uris)})
      if (o) env_->DeleteLocalRef(o);
  }
  // A copy would hold the same five references, and both destructors would delete them.
  Description(const Description&) = delete;
  Description& operator=(const Description&) = delete;

 private:
  // Kept for the destructor. A JNIEnv is valid only on its own thread, so a Description must be
  // destroyed on the thread that built it.
  JNIEnv* env_;
};

// Escapes the four attributes itself, so callers pass them raw. The value is inserted as it stands
// and must already be escaped or be XML; escaping it here as well would turn "&lt;" into
// "&amp;lt;".
std::string element(const std::string& name, const std::string& vtype, const std::string& script,
                    const std::string& uri, const std::string& value) {
  return "<PR NM=\"" + StringToXML(name) + "\" MTY=\"" + StringToXML(vtype) + "\" VL=\"" + StringToXML(script) +
         "\" URI=\"" + StringToXML(uri) + "\">\n" + value + "</PR>\n";
}

// Turns the qualified name that toStringDeep builds back into a field name: "a.b.Msg.host" gives
// "host", and a name without a dot is returned whole.
std::string afterLastDot(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

// The test for zero is needed because strchr also finds the terminating zero, which would make a
// zero byte count as a primitive letter.
bool isPrimitive(char c) { return c && std::strchr("BCDFIJKSZ", c) != nullptr; }

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char small[64];
  va_list args;
  va_start(args, fmt);
  int n = std::vsnprintf(small, sizeof small, fmt, args);
  va_end(args);
  // vsnprintf returns the length needed without the terminator: 63 characters still fit in the 64
  // bytes, 64 do not and go on to the big buffer. A negative result, an encoding error, gives "".
  if (n < static_cast<int>(sizeof small)) return std::string(small, n < 0 ? 0 : static_cast<size_t>(n));
  // A double near its maximum prints over 300 digits: the text is never cut.
  std::string big(static_cast<size_t>(n) + 1, '\0');
  // The first call used up the argument list, so it has to be started again before the second
  // pass.
  va_start(args, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, args);
  va_end(args);
  // Drops the extra byte that was reserved for the terminator, so size() equals the text length.
  big.resize(static_cast<size_t>(n));
  return big;
}

// The value text of a primitive field, or false when the class has no such field.
bool primitiveText(JNIEnv* env, jobject object, const std::string& field, char letter, std::string& out) {
  jclass cls = env->GetObjectClass(object);
  // A keyword member is a Java short, so 'K' is looked up as "S"; JNI knows no 'K' signature and
  // the lookup would fail.
  char signature[2] = {letter == 'K' ? 'S' : letter, 0};
  jfieldID id = tessjni::cachedField(env, cls, field.c_str(), signature);
  env->DeleteLocalRef(cls);
  if (id == nullptr) return false;
  switch (letter) {
    case 'B': out = format("%d", env->GetByteField(object, id)); break;
    // A char is written as its numeric code, not as a character: 'A' gives "65".
    case 'C': out = format("%d", env->GetCharField(object, id)); break;
    // Doubles and floats are rounded to three decimals, so 2.5 gives "2.500" and 0.0004 gives
    // "0.000".
    case 'D': out = format("%.3f", env->GetDoubleField(object, id)); break;
    case 'F': out = format("%.3f", static_cast<double>(env->GetFloatField(object, id))); break;
    case 'I': out = format("%d", env->GetIntField(object, id)); break;
    case 'J': out = format("%" PRId64, static_cast<int64_t>(env->GetLongField(object, id))); break;
    case 'K':
    case 'S': out = format("%d", env->GetShortField(object, id)); break;
    case 'Z': out = format("%d", env->GetBooleanField(object, id) ? 1 : 0); break;
    default: return false;
  }
  return true;
}

// The elements of a primitive array member.
std::string primitiveArray(JNIEnv* env, jarray array, char letter, const std::string& name, const std::string& vtype,
                           const std::string& script, const std::string& uri) {
  std::string out;
  jsize n = env->GetArrayLength(array);
  // Each entry is copied into a local variable by a one-element region call, so no array buffer is
  // pinned and none has to be released. An empty array gives "".
  for (jsize i = 0; i < n; ++i) {
    std::string value;
    switch (letter) {
      case 'B': { jbyte v; env->GetByteArrayRegion(static_cast<jbyteArray>(array), i, 1, &v); value = format("%d", v); break; }
      case 'C': { jchar v; env->GetCharArrayRegion(static_cast<jcharArray>(array), i, 1, &v); value = format("%d", v); break; }
      case 'D': { jdouble v; env->GetDoubleArrayRegion(static_cast<jdoubleArray>(array), i, 1, &v); value = format("%.3f", v); break; }
      case 'F': { jfloat v; env->GetFloatArrayRegion(static_cast<jfloatArray>(array), i, 1, &v); value = format("%.3f", static_cast<double>(v)); break; }
      case 'I': { jint v; env->GetIntArrayRegion(static_cast<jintArray>(array), i, 1, &v); value = format("%d", v); break; }
      case 'J': { jlong v; env->GetLongArrayRegion(static_cast<jlongArray>(array), i, 1, &v); value = format("%" PRId64, static_cast<int64_t>(v)); break; }
      case 'K':
      case 'S': { jshort v; env->GetShortArrayRegion(static_cast<jshortArray>(array), i, 1, &v); value = format("%d", v); break; }
      case 'Z': { jboolean v; env->GetBooleanArrayRegion(static_cast<jbooleanArray>(array), i, 1, &v); value = v ? "1" : "0"; break; }
      // Not reached from toString, which checks the letter with isPrimitive first.
      default: return out;
    }
    out += element(name, vtype, script, uri, value);
  }
  return out;
}

// The one place where string members are escaped for their element. A null string gives an empty
// value, so its element is still written.
std::string stringValue(JNIEnv* env, jstring s, const std::string& vtype) {
  if (s == nullptr) return std::string();
  std::string value = text(env, s);
  return vtype == "XMLtext" ? value : StringToXML(value);
}

}  // namespace

std::string StringToXML(const std::string& in) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(in.size());
  for (char c : in) {
    // The unsigned value matters: bytes of multi-byte UTF-8 characters are 0x80 and above and must
    // reach the last branch unchanged. As negative chars they would pass the test for b < 0x10 and
    // index before kHex.
    auto b = static_cast<unsigned char>(c);
    switch (b) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      // One hex digit is enough as all three are below 0x10: a line feed becomes "&#xA;". Written
      // literally in an attribute, these would be normalised to spaces by an XML parser.
      case 0x09: case 0x0A: case 0x0D:
        out += "&#x";
        out += kHex[b];
        out += ';';
        break;
      default:
        // XML 1.0 does not allow these characters even as references, so the ampersand is escaped
        // too: byte 0x01 becomes "&amp;#x1;", which a parser reads as the plain text "&#x1;".
        if (b < 0x10) {
          out += "&amp;#x";
          out += kHex[b];
          out += ';';
        } else if (b < 0x20) {
          // The high digit is 1 for the whole range 0x10 to 0x1F, so only the low one is looked
          // up: 0x1F gives "&amp;#x1F;".
          out += "&amp;#x1";
          out += kHex[b & 0xF];
          out += ';';
        } else {
          out += c;
        }
    }
  }
  return out;
}

// The field is looked up by the part of the name after the last dot, but the element carries the
// full name. A signature that is not exactly one letter, or a missing field, gives "" rather than
// an element with an empty value.
std::string toStringPrimitive(JNIEnv* env, jobject object, const std::string& name, const std::string& signature,
                              const std::string& vtype, const std::string& script, const std::string& uri) {
  if (isDebug(env, object))
    std::fprintf(stderr, "--tessjn::toStringPrimitive(%s,%s,%s,%s,%s)\n", name.c_str(), signature.c_str(),
                 vtype.c_str(), script.c_str(), uri.c_str());
  std::string value;
  if (signature.size() != 1 || !primitiveText(env, object, afterLastDot(name), signature[0], value)) return std::string();
  return element(name, vtype, script, uri, value);
}

// Picks the rendering from the signature: one letter goes to toStringPrimitive, a String becomes
// one element, a message object goes to toStringDeep, and an array is rendered entry by entry.
// Whatever fits none of these gives "".
std::string toString(JNIEnv* env, jobject object, const std::string& name, std::string signature,
                     const std::string& vtype, const std::string& script, const std::string& uri) {
  bool debug = isDebug(env, object);
  if (debug) {
    std::fprintf(stderr, "--tessjn::toString(%s)\n", name.c_str());
    std::fflush(stderr);
  }
  std::string field = afterLastDot(name);
  if (debug && field.size() != name.size()) std::fputs("--tessjn::toString(Nested Object)\n", stderr);
  // Drops the optional mark, because JNI signatures have no '*' and the field lookup would fail.
  // The parameter is passed by value, so the caller's text is untouched.
  if (signature.size() > 1 && signature[0] == 'L' && signature.back() == '*') signature.pop_back();
  if (signature.empty()) return std::string();
  if (signature.size() == 1) {
    if (!isPrimitive(signature[0])) return std::string();
    return toStringPrimitive(env, object, name, signature, vtype, script, uri);
  }
  // A keyword array is a short[] in Java. Only the lookup text changes; signature keeps its 'K',
  // which primitiveArray handles together with 'S'.
  std::string lookup = signature == "[K" ? "[S" : signature;
  jclass cls = env->GetObjectClass(object);
  jfieldID id = tessjni::cachedField(env, cls, field.c_str(), lookup.c_str());
  env->DeleteLocalRef(cls);
  if (id == nullptr) return std::string();
  tessjni::LocalFrame frame(env, 16);
  jobject value = env->GetObjectField(object, id);
  // Comes before the null test for arrays on purpose of the result: a null String member still
  // yields an element with an empty value, while a null array or null nested object yields
  // nothing.
  if (signature == "Ljava/lang/String;") return element(name, vtype, script, uri, stringValue(env, static_cast<jstring>(value), vtype));
  if (signature[0] == 'L') {
    if (!derivedFromMsgBase(env, signature.c_str())) return std::string();
    // The name, view type, script and URI of this member are not used here; the elements written
    // carry those of the nested class's own members.
    return toStringDeep(env, value);
  }
  if (signature[0] != '[' || value == nullptr) return std::string();
  // Has at least one character, since one-letter signatures returned above, so reading rest[0]
  // below is valid.
  std::string rest = signature.substr(1);
  if (rest == "Ljava/lang/String;") {
    auto array = static_cast<jobjectArray>(value);
    std::string out;
    for (jsize i = 0, n = env->GetArrayLength(array); i < n; ++i) {
      auto s = static_cast<jstring>(env->GetObjectArrayElement(array, i));
      // A null entry gives an element with an empty value, so there are as many elements as array
      // entries.
      out += element(name, vtype, script, uri, stringValue(env, s, vtype));
      if (s) env->DeleteLocalRef(s);
    }
    return out;
  }
  if (rest.size() == 1 && isPrimitive(rest[0]))
    return primitiveArray(env, static_cast<jarray>(value), rest[0], name, vtype, script, uri);
  if (rest[0] == 'L' && derivedFromMsgBase(env, rest.c_str())) {
    auto array = static_cast<jobjectArray>(value);
    std::string out;
    for (jsize i = 0, n = env->GetArrayLength(array); i < n; ++i) {
      jobject item = env->GetObjectArrayElement(array, i);
      // A null entry adds nothing, unlike in a String array, so the position of an element does
      // not tell the index of its object.
      out += toStringDeep(env, item);
      if (item) env->DeleteLocalRef(item);
    }
    return out;
  }
  return std::string();  // arrays of arrays and of other classes are not rendered
}

// Works in turn with toString, which calls back here for nested objects and arrays of them, so
// each level adds its elements to one flat text with no enclosing element.
std::string toStringDeep(JNIEnv* env, jobject object) {
  if (object == nullptr) return std::string();
  tessjni::LocalFrame frame(env, 16);
  jclass cls = env->GetObjectClass(object);
  Description d(env, cls);
  if (isDebug(env, object)) std::fprintf(stderr, "--tessjn::toStringDeep(%s)\n", d.name.c_str());
  std::string out;
  for (int i = 0; i < d.count; ++i) {
    std::string vtype = entry(env, d.vtypes, i);
    if (vtype.empty()) continue;
    // Qualifies the member with its class name, as in "Msg.host", so that the elements of nested
    // objects can be told apart from those of the outer one.
    out += toString(env, object, d.name + "." + entry(env, d.members, i), entry(env, d.signatures, i), vtype,
                    entry(env, d.scripts, i), entry(env, d.uris, i));
  }
  return out;
}

std::string toStringElement(JNIEnv* env, jobject object, jobjectArray signatures, jobjectArray names, int index) {
  std::string name = entry(env, names, index), signature = entry(env, signatures, index);
  std::string value;
  if (signature.size() == 1 && isPrimitive(signature[0])) {
    // The result can be ignored: when the field is missing, value stays "", which is what this
    // function returns for nothing to show.
    primitiveText(env, object, name, signature[0], value);
    return value;
  }
  // Both forms are accepted, but the lookup below uses the one without the '*', as the field's
  // real signature has none.
  if (signature != "Ljava/lang/String;" && signature != "Ljava/lang/String;*") return std::string();
  jclass cls = env->GetObjectClass(object);
  jfieldID id = tessjni::cachedField(env, cls, name.c_str(), "Ljava/lang/String;");
  env->DeleteLocalRef(cls);
  if (id == nullptr) return std::string();
  auto s = static_cast<jstring>(env->GetObjectField(object, id));
  // Escaped whatever the view type, as no view type is passed in; the caller puts the result into
  // attributes, where raw markup would break the fragment.
  value = s ? StringToXML(text(env, s)) : std::string();
  if (s) env->DeleteLocalRef(s);
  return value;
}

extern "C" {

JNIEXPORT jstring JNICALL Java_org_talvane_osv_msg_msgBase_dumpXMLFragment(JNIEnv* env, jobject self,
                                                                          jboolean container, jstring path) {
  tessjni::LocalFrame frame(env, 16);
  jclass cls = env->GetObjectClass(self);
  Description d(env, cls);
  int display = tessjni::staticIntField(env, cls, "_dispFieldIdx");
  if (isDebug(env, self)) std::fprintf(stderr, "--tessjn::dumpXMLFragment(%s)\n", d.name.c_str());
  // The display member must be one of the described members; otherwise, and for a class without
  // signatures, the caller gets null instead of a fragment.
  if (display < 0 || display >= d.count) return nullptr;
  std::string shown = toStringElement(env, self, d.signatures, d.members, display);
  // shown is already escaped, so only the path is escaped here. Path "/a" with display value "b"
  // gives "/a/b"; a null path gives an empty URI, not "/b".
  std::string uri = path ? StringToXML(text(env, path)) + "/" + shown : std::string();
  std::string out = "<CONTENTS TYPE=\"" + StringToXML(d.name) + "\" RSRC=\"" + shown + "\" CTR=\"" +
                    (container ? "yes" : "no") + "\" URI=\"" + uri + "\">\n" + shown + "\n";
  for (int i = 0; i < d.count; ++i) {
    std::string vtype = entry(env, d.vtypes, i);
    if (vtype.empty()) continue;
    // Members of the object itself go in under their bare names, without the class prefix that
    // toStringDeep adds.
    out += toString(env, self, entry(env, d.members, i), entry(env, d.signatures, i), vtype, entry(env, d.scripts, i),
                    entry(env, d.uris, i));
  }
  out += "</CONTENTS>\n";
  // Must come before NewStringUTF, which may not be called while an exception is pending.
  if (env->ExceptionCheck()) env->ExceptionClear();
  return env->NewStringUTF(out.c_str());
}

JNIEXPORT jboolean JNICALL Java_org_talvane_osv_msg_msgBase_compareAttr(JNIEnv* env, jobject self, jstring name,
                                                                       jstring value) {
  // Read before the null check so that the debug line can print them; text turns null into "".
  std::string member = text(env, name), wanted = text(env, value);
  if (isDebug(env, self)) {
    std::fprintf(stderr, "--tessjn::compare: name %s value %s\n", member.c_str(), wanted.c_str());
    std::fflush(stderr);
  }
  if (name == nullptr || value == nullptr) return JNI_FALSE;
  tessjni::LocalFrame frame(env, 16);
  jclass cls = env->GetObjectClass(self);
  Description d(env, cls);
  int count = d.members ? env->GetArrayLength(d.members) : 0;
  int index = -1;
  // Stops at the first match, so with duplicate names the earliest entry counts. The search runs
  // over the names, and an entry without a signature gets "" and is rejected below.
  for (int i = 0; i < count && index < 0; ++i)
    if (entry(env, d.members, i) == member) index = i;
  if (index < 0) return JNI_FALSE;
  std::string signature = entry(env, d.signatures, index);
  // Matched exactly, so keyword members ('K'), optional ones with a '*', arrays and nested objects
  // never compare equal.
  static const char* const kComparable[] = {"B", "C", "D", "F", "I", "J", "S", "Z", "Ljava/lang/String;"};
  bool comparable = false;
  for (const char* s : kComparable) comparable = comparable || signature == s;
  if (!comparable) return JNI_FALSE;
  jfieldID id = tessjni::cachedField(env, cls, member.c_str(), signature.c_str());
  if (id == nullptr) return JNI_FALSE;
  const char* t = wanted.c_str();
  // Integers: decimal from the start, white space and a sign allowed, clamped to 64 bits.
  errno = 0;
  long long integer = std::strtoll(t, nullptr, 10);
  switch (signature[0]) {
    // The parsed number is narrowed to the member's type before comparing, so "300" is compared as
    // the byte 44 (300 - 256). The int and short cases narrow in the same way.
    case 'B': return static_cast<jbyte>(integer) == env->GetByteField(self, id) ? JNI_TRUE : JNI_FALSE;
    case 'C': {
      // Compares the first byte of the text as a character, not as a number: "A" matches a member
      // holding 65, while "65" is compared as '6'. This differs from the XML output, which prints
      // the code.
      auto code = static_cast<jchar>(static_cast<jshort>(static_cast<signed char>(t[0])));
      return code == env->GetCharField(self, id) ? JNI_TRUE : JNI_FALSE;
    }
    // Exact comparison without the rounding of the XML output: "0.333" does not match a member
    // holding 1.0/3.
    case 'D': return std::strtod(t, nullptr) == env->GetDoubleField(self, id) ? JNI_TRUE : JNI_FALSE;
    case 'F':
      // Narrowed to float first, because the double nearest to 0.1 differs from the float nearest
      // to 0.1 and "0.1" would otherwise not match.
      return static_cast<float>(std::strtod(t, nullptr)) == env->GetFloatField(self, id) ? JNI_TRUE : JNI_FALSE;
    case 'I': return static_cast<jint>(integer) == env->GetIntField(self, id) ? JNI_TRUE : JNI_FALSE;
    case 'J': return static_cast<jlong>(integer) == env->GetLongField(self, id) ? JNI_TRUE : JNI_FALSE;
    case 'S': return static_cast<jshort>(integer) == env->GetShortField(self, id) ? JNI_TRUE : JNI_FALSE;
    case 'Z':
      // Only numbers count: "1" matches true and "0" matches false. A word such as "true" parses
      // as 0 and so matches false, and "2" matches neither.
      return static_cast<unsigned char>(integer) == (env->GetBooleanField(self, id) ? 1 : 0) ? JNI_TRUE : JNI_FALSE;
    default: {
      auto s = static_cast<jstring>(env->GetObjectField(self, id));
      // Only String is left here. A null member equals nothing, not even an empty text.
      return s != nullptr && text(env, s) == wanted ? JNI_TRUE : JNI_FALSE;
    }
  }
}

}  // extern "C"
