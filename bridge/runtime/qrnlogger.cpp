// The central logger (see qrnlogger.h).
#include "bridge/runtime/qrnlogger.h"

#include <cstdio>
#include <cstring>

#include "bridge/runtime/mdat.h"
#include "bridge/runtime/ms_common.h"
#include "bridge/runtime/ms_proc.h"
#include "bridge/runtime/ms_rest.h"
#include "bridge/runtime/ms_toks.h"
#include "bridge/runtime/ms_udp.h"
#include "bridge/runtime/qrnmsg.h"
#include "bridge/tesscomm/tesscomm.h"

// Sends finished message lines to vhlogger as datagrams, and asks it to mail texts over a
// connection that is opened and closed for each request. msg_logger_init comes first for
// datagrams: it fills the address, the port and logsd, which the catalogue code tests before it
// calls loggerSendLine. Both ways build their message in msgsp..msgep, so no message goes out
// until the hosting program has set these pointers. msg_printm only forms a text and hands it to
// mail_msg_print, which does not depend on msg_logger_init.
int logsd = CM_NOHANDLE;
char* msgsp = nullptr;
char* msgep = nullptr;

namespace {
constexpr int kRequestStatus = 3580;
char loggerAddress[257] = "";
unsigned short loggerPort = 0;
bool sending = false;  // the re-entry flag of the datagram step

// The length counts the terminating zero, so "abc" gives 4, and null gives length 0. The result
// points at the caller's text, which must outlive its use.
string_vr counted(const char* text) {
  return text ? string_vr{static_cast<short_vr>(std::strlen(text) + 1), const_cast<char*>(text)} : string_vr{0, nullptr};
}
}  // namespace

namespace tessrt {

void loggerSendLine(char cls, int number, int job, const char* line, int length, char* accepted, bool reduce) {
  // The default is written into the caller's array, which therefore needs room for 7 bytes and
  // keeps the list for later calls.
  if (accepted[0] == 0) std::strcpy(accepted, "FSEWJO");
  if (std::strchr(accepted, cls) == nullptr) {
    std::fprintf(stderr, "QRNMSGI: msg class %c is not accepted by central logger.\n", cls);
    return;
  }
  if (reduce && job == 0) {
    short send = 0;
    UDP_msg_process(0, static_cast<short>(number), static_cast<short>(length), &send);
    if (!send) return;
  }
  // A line that arrives while another is being sent is dropped, since both would use the same
  // emsgmsgd and buffer.
  if (sending || msgsp == nullptr || msgep == nullptr) return;
  sending = true;
  emsgmsgd.emsgclass = static_cast<uchar_vr>(cls);
  emsgmsgd.emsgnum = static_cast<short_vr>(number);
  emsgmsgd.jobid = job;
  emsgmsgd.emsg = string_vr{static_cast<short_vr>(length + 1), const_cast<char*>(line)};
  int n = msg_create_emsg_log(&emsgmsgd, msgsp, msgep);
  if (n >= 0) cm_sendto(logsd, msgsp, n, loggerAddress, loggerPort);
  // The line belongs to the caller and may be gone after the return, so the shared record must not
  // keep pointing at it.
  emsgmsgd.emsg = string_vr{0, nullptr};
  sending = false;
}

}  // namespace tessrt

int msg_logger_init(const char* host) {
  if (int rc = cm_get_agent_port(&loggerPort)) return rc;
  if (ms_is_ipaddr(host)) {
    std::snprintf(loggerAddress, sizeof loggerAddress, "%s", host);
  } else {
    unsigned long value = 0;
    char canonical[257];
    if (int rc = cm_gethostaddrbyname(host, loggerAddress, 257, &value, canonical, 256)) return rc;
  }
  int handle = CM_NOHANDLE;
  // This connection only shows that vhlogger can be reached. It is closed at once, and a failure
  // returns before logsd is touched.
  if (int rc = cm_ap_connect_str(host, "vhlogger", 6, nullptr, &handle)) return rc;
  cm_closesocket(handle);
  if (int rc = cm_socket_dgram(&logsd)) return rc;
  emsgmsgd = mdat_emsg{};
  const char* name = tessrt::catalogueModuleName();
  // The name stays a pointer into the catalogue's state, while its length and the module id are
  // taken now; the MODULE option must therefore be set before.
  emsgmsgd.modulename = counted(name);
  emsgmsgd.moduleid = static_cast<short_vr>(tessrt::catalogueModuleId());
  return 0;
}

int mail_msg_print(const char* host, const char* address, const char*, const char*, const char* drive_id, const char*,
                   const char* text) {
  int handle = CM_NOHANDLE;
  if (int rc = cm_ap_connect(host, "vhlogger", 6, &handle)) {
    std::fprintf(stderr, "QRNMSG: Error connecting to vhlogger on %s\n", host ? host : "");
    return rc;
  }
  mdat_msglog request{};
  request.emsg = counted(text);
  request.mailaddr = counted(address);
  if (drive_id) request.logical_drive_id = counted(drive_id);
  int rc = 0;
  int length = msgsp && msgep ? msg_create_msglog_mailone(&request, msgsp, msgep) : -1;
  if (length < 0) {
    std::fprintf(stderr, "QRNMSG: Error creating msglog_mailone message, rc = %ld\n", static_cast<long>(length));
    cm_closesocket(handle);
    return length;
  }
  int sent = 0;
  if ((rc = cm_send_rec(handle, msgsp, length, &sent))) {
    std::fprintf(stderr, "QRNMSG: Error sending msglog_mailone message to vhlogger, rc = %d\n", rc);
    cm_closesocket(handle);
    return rc;
  }
  // The reply is received into the caller's buffer, never more than it holds.
  int received = 0;
  if ((rc = cm_recv_rec(handle, msgsp, static_cast<int>(msgep - msgsp), &received))) {
    std::fprintf(stderr, "QRNMSG: Error receiving msglog_mailone message from vhlogger, rc = %d\n", rc);
    cm_closesocket(handle);
    return rc;
  }
  cm_closesocket(handle);
  char* p = msgsp;
  short keyword = 0;
  if (received < 3 || (rc = TOK_getkeyword(&p, &keyword))) {
    // A reply shorter than 3 bytes leaves rc at 0, which would read as success, so it becomes -1.
    if (rc == 0) rc = -1;
    std::fprintf(stderr, "QRNMSG: Error extracting token from vhlogger's response to msglog_mailone, rc = %d\n", rc);
    return rc;
  }
  if (keyword != kRequestStatus) {
    std::fprintf(stderr, "QRNMSG: Unexpected token %d received from vhlogger\n", keyword);
    return -2;
  }
  mdat_request_status status{};
  if ((rc = msg_parse_request_status(p, &status))) {
    std::fprintf(stderr, "QRNMSG: Error parsing message request_status, rc = %d\n", rc);
    return rc;
  }
  if (status.reqrc != 0) {
    std::fprintf(stderr, "QRNMSG: vhlogger returned error %d for msglog_mailone\n", status.reqrc);
    return status.reqrc;
  }
  return 0;
}

int msg_printm(const char*, const char* host, const char* address, const char* node, const char* tape,
               const char* drive, const char* drive_name) {
  char when[32] = "";
  if (tessrt::catalogueShowsMilliseconds()) {
    Now(when);
  } else {
    time_t now = vh_time(nullptr);
    const char* text = vh_ctime(&now);
    // Size 25 keeps ctime's 24 characters and cuts its newline.
    std::snprintf(when, 25, "%s", text ? text : "");
  }
  char text[1024];
  std::snprintf(text, sizeof text, "%s, OPERATOR AT NODE (%s) PLEASE MOUNT TAPE (%s) AT DRIVE %s (%s)", when, node,
                tape, drive, drive_name);
  return mail_msg_print(host, address, node, tape, drive, drive_name, text);
}
