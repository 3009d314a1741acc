// Client connects and server endpoints: each native calls one set-up operation of the
// communication library, keeps the handle in the object's socket and copies the connection facts
// (setExtraFields), or raises the library's code as cmException(code, null, text, false).
// A non-blocking connect waits in steps of wakeupValue seconds (3 when missing), asking cancel()
// between them; a handle left pending by a cancel or a failure is closed. connectDirect takes
// only ports 0-65535: another is refused with 10022 before any connect.
#include <jni.h>

#include <cstdio>
#include <string>

#include "bridge/jni/cmconnection.h"
#include "bridge/jni/tessjniwrapper.h"
#include "bridge/tesscomm/tesscomm.h"

using namespace tessjni;

namespace {

constexpr int kBadArgument = 10022;

// Failure texts are cut to the 256-byte area.
std::string cut(std::string text) {
  // One byte of the 256 is left for the closing zero, so a text of 300 bytes keeps its first 255.
  if (text.size() > 255) text.resize(255);
  return text;
}

void connected(JNIEnv* env, jobject self, int handle) {
  setInt(env, self, "socket", handle);
  setExtraFields(env, self, handle);
}

// The library gets copies of host, service and the object's peerString, which must live until the
// call returns. On failure the handle is not stored; raiseCm puts the code in errorState and
// raises the exception.
void blockingConnect(JNIEnv* env, jobject self, jstring host, jstring service, int kind) {
  StringArg h(env, host), s(env, service);
  jstring peerField = getString(env, self, "peerString");
  StringArg peer(env, peerField);
  // The text has been copied by now, so the reference can go.
  if (peerField) env->DeleteLocalRef(peerField);
  int handle = CM_NOHANDLE;
  int code = cm_ap_connect_str(h.get(), s.get(), kind, peer.get(), &handle);
  if (code == 0) return connected(env, self, handle);
  std::string text = cut(std::string("cm_ap_connect_str(") + s.show() + "@" + h.show() + ")");
  raiseCm(env, self, code, nullptr, text.c_str(), false, true);
}

// Starts the connect, then polls it with cm_ready until it settles. Control leaves in one of three
// ways: connected, cancelled by Java, or failed, and the last two close the handle if there is
// one.
void nonblockingConnect(JNIEnv* env, jobject self, jstring host, jstring service, int kind) {
  int wait = waitMillis(env, self);
  int handle = CM_NOHANDLE;
  int code;
  {
    StringArg h(env, host), s(env, service);
    jstring peerField = getString(env, self, "peerString");
    StringArg peer(env, peerField);
    if (peerField) env->DeleteLocalRef(peerField);
    code = cm_ap_connect_str_nb(h.get(), s.get(), kind, peer.get(), &handle);
  }
  // A timeout of cm_ready is no failure: it only ends one wait step, so the loop asks cancel() and
  // waits again. A connect that settles at once, with 0 or an error, skips the loop.
  while (code == CM_PENDING || code == CM_TIMEOUT) {
    if (ifCancel(env, self)) {
      // The field keeps the state the connect was in, pending or timed out, while the exception
      // carries CM_INTERRUPTED.
      setInt(env, self, "errorState", code);
      if (handle != CM_NOHANDLE) cm_closesocket(handle);
      raiseCancelled(env, CM_INTERRUPTED);
      return;
    }
    int event = 0, eventHandle = 0;
    code = cm_ready(handle, &event, wait, &eventHandle);
    if (code == 0) {
      // The wait can succeed with an event other than the connect; turning that into an error code
      // sends it through the closing branch below.
      if (event != CM_EV_CONNECTED) code = CM_INTERRUPTED;
      break;
    }
  }
  // Also reached when the first call fails outright, and the text is "cm_ready" then too.
  if (code != 0) {
    if (handle != CM_NOHANDLE) cm_closesocket(handle);
    raiseCm(env, self, code, nullptr, "cm_ready", false, true);
    return;
  }
  connected(env, self, handle);
}

// traceText is the start of the trace line and must bring its own opening parenthesis. The handle
// stored in socket is the listening one that acceptOn reads.
void registerServer(JNIEnv* env, jobject self, jstring service, int kind, const char* traceText) {
  StringArg s(env, service);
  // Kind 1 adds no closing parenthesis, which suits a prefix that already has one, such as
  // "cmServer.singleServer()-". With another kind, "cmServer.reusableServer(" and service S give
  // "cmServer.reusableServer(S)".
  trace(env, self, std::string(traceText) + s.show() + (kind == 1 ? "" : ")"));
  jstring peerField = getString(env, self, "peerString");
  StringArg peer(env, peerField);
  if (peerField) env->DeleteLocalRef(peerField);
  int handle = CM_NOHANDLE;
  int code = cm_ap_register_str(s.get(), kind, peer.get(), &handle);
  if (code == 0) return connected(env, self, handle);
  std::string text = cut(std::string("cm_ap_register_str(") + s.show() + ")");
  raiseCm(env, self, code, nullptr, text.c_str(), false, true);
}

// The accepted handle goes back to Java as the return value, and socket keeps the listening handle
// so that more accepts can follow. localPort, peerPort, peerIP and peerString are overwritten with
// the facts of the accepted connection.
jint acceptOn(JNIEnv* env, jobject self, int timeout) {
  int listening = getIntField(env, self, "socket");
  int handle = CM_NOHANDLE;
  int code = cm_ap_accept(listening, timeout, &handle);
  if (code == 0 && handle != CM_NOHANDLE) {
    setExtraFields(env, self, handle);
    return handle;
  }
  raiseCm(env, self, code, nullptr, "cm_ap_accept", false, true);
  // With an exception pending Java does not see this value, because the exception is thrown as the
  // native returns.
  return -1;
}

}  // namespace

extern "C" {

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmClient_connectReusable(JNIEnv* env, jobject self,
                                                                                     jstring host, jstring service) {
  // Held until the native returns, on every path.
  struct Hold {
    // Being the first local, it is destroyed last, after blockingConnect has stored the handle and
    // the connection facts. The mutex is a default one, so a thread that holds it must not enter
    // connectReusable again.
    Hold() { pthread_mutex_lock(&connect_lock); }
    ~Hold() { pthread_mutex_unlock(&connect_lock); }
  } hold;
  {
    StringArg h(env, host), s(env, service);
    jstring peerField = getString(env, self, "peerString");
    StringArg peer(env, peerField);
    if (peerField) env->DeleteLocalRef(peerField);
    trace(env, self, std::string("connectReusable(") + h.show() + "," + s.show() + "," + peer.show() + ")");
  }
  blockingConnect(env, self, host, service, CM_KIND_REUSABLE);
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmClient_connectSingle(JNIEnv* env, jobject self,
                                                                                   jstring host, jstring service) {
  {
    StringArg h(env, host), s(env, service);
    trace(env, self, std::string("connectSingle(") + h.show() + "," + s.show() + ")");
  }
  // Unlike connectReusable this takes no connect_lock, so single connects from several threads do
  // not wait for each other here.
  blockingConnect(env, self, host, service, CM_KIND_SINGLE);
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmClient_connectReusableNB(JNIEnv* env, jobject self,
                                                                                       jstring host, jstring service) {
  {
    StringArg h(env, host), s(env, service);
    trace(env, self, std::string("connectReusableNB(") + h.show() + "," + s.show() + ")");
  }
  nonblockingConnect(env, self, host, service, CM_KIND_REUSABLE);
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmClient_connectSingleNB(JNIEnv* env, jobject self,
                                                                                     jstring host, jstring service) {
  {
    StringArg h(env, host), s(env, service);
    trace(env, self, std::string("connectSingleNB(") + h.show() + "," + s.show() + ")");
  }
  nonblockingConnect(env, self, host, service, CM_KIND_SINGLE);
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmClient_connectAgent(JNIEnv* env, jobject self,
                                                                                  jstring host) {
  StringArg h(env, host);
  unsigned short port = 0;
  int code = cm_get_agent_port(&port);
  int handle = CM_NOHANDLE;
  // Built before the calls because both failures, of the port lookup and of the connect, report
  // it.
  std::string text = cut(std::string("cm_ap_reconnect_enc(cmagent@") + h.show() + ")");
  if (code != 0) {  // no agent port: nothing to connect to
    raiseCm(env, self, code, nullptr, text.c_str(), false, true);
    return;
  }
  code = cm_ap_reconnect_enc(h.get(), "cmagent", 0, port, &handle);
  if (code == 0) return connected(env, self, handle);
  raiseCm(env, self, code, nullptr, text.c_str(), false, true);
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmClient_connectDirect(JNIEnv* env, jobject self,
                                                                                   jstring host, jstring service,
                                                                                   jint port) {
  StringArg h(env, host), s(env, service);
  trace(env, self, std::string("connectDirect(") + h.show() + "," + s.show() + ")");
  // Host H, service S and port 5000 give "cm_ap_reconnect_enc_str(S@H:5000)". It is built before
  // the range check so that a refusal names the port too.
  std::string text = cut(std::string("cm_ap_reconnect_enc_str(") + s.show() + "@" + h.show() + ":" +
                         std::to_string(port) + ")");
  // The check must come before the cast to unsigned short, which would turn 65536 into 0 and -1
  // into 65535 and so try another port than the one asked for.
  if (port < 0 || port > 65535) {
    raiseCm(env, self, kBadArgument, nullptr, text.c_str(), false, true);
    return;
  }
  jstring peerField = getString(env, self, "peerString");
  StringArg peer(env, peerField);
  if (peerField) env->DeleteLocalRef(peerField);
  int handle = CM_NOHANDLE;
  int code = cm_ap_reconnect_enc_str(h.get(), s.get(), 0, static_cast<unsigned short>(port), peer.get(), &handle);
  if (code == 0) return connected(env, self, handle);
  raiseCm(env, self, code, nullptr, text.c_str(), false, true);
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmServer_multiuseServer(JNIEnv* env, jobject self,
                                                                                    jstring service) {
  registerServer(env, self, service, CM_KIND_MULTIUSE, "cmServer.multiuseServer(");
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmServer_reusableServer(JNIEnv* env, jobject self,
                                                                                    jstring service) {
  registerServer(env, self, service, CM_KIND_REUSABLE, "cmServer.reusableServer(");
}

TESS_EXPORT JNIEXPORT void JNICALL Java_org_talvane_osv_cm_cmServer_singleServer(JNIEnv* env, jobject self,
                                                                                  jstring service) {
  registerServer(env, self, service, CM_KIND_SINGLE, "cmServer.singleServer()-");
}

TESS_EXPORT JNIEXPORT jint JNICALL Java_org_talvane_osv_cm_cmServer_accept(JNIEnv* env, jobject self) {
  if (isDebug(env, self)) std::fputs("--tessjn::cmServer.accept()\n", stderr);
  // Differs from accept2 only in the fixed timeout of 0 and the debug line.
  return acceptOn(env, self, 0);
}

TESS_EXPORT JNIEXPORT jint JNICALL Java_org_talvane_osv_cm_cmServer_accept2(JNIEnv* env, jobject self, jint timeout) {
  if (isDebug(env, self)) std::fprintf(stderr, "--tessjn::cmServer.accept2(%d)\n", timeout);
  return acceptOn(env, self, timeout);
}

}  // extern "C"
