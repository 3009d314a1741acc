// The Java connection objects (cmBase, cmClient, cmServer): each holds one connection of the
// communication library in its own fields (socket, errorState, ports, peer texts, lastToken); the
// natives keep no table of their own. This module holds the conventions every connection native
// follows (string copies, traces, how a library failure reaches Java, the cancel query, the
// connection facts copied after a connect) and the start-up and small natives.
#pragma once

#include <jni.h>

#include <pthread.h>

#include <string>

#include "bridge/runtime/tessexport.h"

// Serialises cmClient.connectReusable.
TESS_EXPORT extern pthread_mutex_t connect_lock;

// Takes any arguments and does nothing.
extern "C" TESS_EXPORT void ms_err(...);

namespace tessjni {

// A Java string argument copied for the library (null for a null string), freed on every path.
class StringArg {
 public:
  StringArg(JNIEnv* env, jstring s);
  ~StringArg();
  StringArg(const StringArg&) = delete;
  StringArg& operator=(const StringArg&) = delete;
  const char* get() const { return text_; }
  // The text, or "" for none, for traces and failure texts.
  const char* show() const { return text_ ? text_ : ""; }
  int length() const { return length_; }

 private:
  char* text_;
  int length_;
};

// Sets an int field of the object (nothing when the class has none).
void setInt(JNIEnv* env, jobject object, const char* name, int value);
// Sets or reads a String field (null when missing).
void setString(JNIEnv* env, jobject object, const char* name, const char* text);
jstring getString(JNIEnv* env, jobject object, const char* name);

// Raises cmException(code, connection, text, flag), or cmException(code) when that constructor is
// missing; stores code in errorState first when store is set.
void raiseCm(JNIEnv* env, jobject receiver, int code, jobject connection, const char* text, bool flag, bool store);
// Raises cmCancelled(code).
void raiseCancelled(JNIEnv* env, int code);
// Asks the receiver's cancel(): true cancels; a missing method answers false (its lookup error is
// cleared).
bool ifCancel(JNIEnv* env, jobject receiver);
// The static wakeupValue of the receiver's class, -1 when missing; the wait in ms that follows.
int waitMillis(JNIEnv* env, jobject receiver);
// Copies localPort, peerPort, peerIP and peerString of the handle into the object.
void setExtraFields(JNIEnv* env, jobject object, int handle);
// Writes a trace line "--tessjn::" + text when the object's trace switch is on.
void trace(JNIEnv* env, jobject object, const std::string& text);

// A record that cmBase.isEOF received to learn that the connection is alive: it is kept for the
// next recvRecord or recvRecordS on the handle, so that probing loses no data. Closing the
// connection drops it.
void keepRecord(int handle, const unsigned char* data, int length);
// Moves the handle's kept record into buffer (it holds 2,097,144 bytes); its length, or -1 when
// none is kept.
int takeKeptRecord(int handle, unsigned char* buffer);
bool hasKeptRecord(int handle);
void dropKeptRecord(int handle);

}  // namespace tessjni

extern "C" {
TESS_EXPORT void JNICALL Java_org_talvane_osv_cm_cmBase_init(JNIEnv*, jobject, jstring);
TESS_EXPORT void JNICALL Java_org_talvane_osv_cm_cmClient_initialize(JNIEnv*, jobject);
TESS_EXPORT void JNICALL Java_org_talvane_osv_cm_cmBase_closeConnection(JNIEnv*, jobject);
TESS_EXPORT void JNICALL Java_org_talvane_osv_cm_cmServer_cleanup2(JNIEnv*, jobject);
TESS_EXPORT jstring JNICALL Java_org_talvane_osv_cm_cmBase_getCmHostAddr(JNIEnv*, jobject);
TESS_EXPORT jstring JNICALL Java_org_talvane_osv_cm_cmBase_getCmHostName(JNIEnv*, jobject);
TESS_EXPORT jstring JNICALL Java_org_talvane_osv_cm_cmBase_tessjnVersion(JNIEnv*, jobject);
TESS_EXPORT jstring JNICALL Java_org_talvane_osv_cm_cmBase_osvUnmask(JNIEnv*, jobject, jstring);
TESS_EXPORT jint JNICALL Java_org_talvane_osv_cm_cmClient_authenticateClient(JNIEnv*, jobject);
}
