// Message object marshalling: msgBase.flatten writes a Java message object as a token stream,
// msgBase.unflatten fills one from a stream. Each message class declares its members in two
// statics, _signature (JNI type signatures, with 'K' for a keyword member and a trailing '*' for
// an optional nested object) and _memberNames; members are read and written through JNI by name.
#pragma once

#include <jni.h>

#include "bridge/runtime/cmstream.h"
#include "bridge/runtime/tessexport.h"

// 1 when passwords are scrambled on the way out (set by cmBase.init from the setting CMJENCR).
TESS_EXPORT extern int globEncryptPassword;
// The scrambling key: the last non-empty requestor, username or nodename member flattened while
// scrambling is on, cut to 511 bytes.
TESS_EXPORT extern char globEncKey[512];

// The Java string of UTF-8 bytes (cut at the first zero; bytes that are
// no UTF-8 read as U+FFFD).
jstring newJavaString(JNIEnv* env, const char* bytes, size_t length);

// All members of one object, in order; true when every member succeeded.
TESS_EXPORT bool flatten(JNIEnv* env, jobject object, drel::cmstream& stream);
TESS_EXPORT bool unflatten(JNIEnv* env, jobject object, drel::cmstream& stream);
// One member; signature may be shortened in place (a trailing '*' is dropped).
TESS_EXPORT bool putVar(JNIEnv* env, jobject object, char* signature, const char* name, drel::cmstream& stream);
TESS_EXPORT bool getVar(JNIEnv* env, jobject object, char* signature, const char* name, drel::cmstream& stream);

extern "C" {
TESS_EXPORT jbyteArray JNICALL Java_org_talvane_osv_msg_msgBase_flatten(JNIEnv* env, jobject self, jint type);
TESS_EXPORT void JNICALL Java_org_talvane_osv_msg_msgBase_unflatten(JNIEnv* env, jobject self, jint type,
                                                                    jbyteArray bytes);
}
