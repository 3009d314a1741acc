// The other process of the message runtime's tests, over the stand-in communication library and
// its agent (CM_AGENT_PORT):
//   msg_peer logger <file>            a central logger: registers "vhlogger" and the datagram
//                                     service "vhlogudp"; appends "<number> <class> <job> <line>"
//                                     for each emsg_log datagram and "MAIL <address> <text>" for each
//                                     mail request to file; answers a mail to "other@x" with keyword
//                                     3579, to "fail@x" with reqrc 7, to "long@x" with a reply of
//                                     412 bytes, any other with reqrc 0
//   msg_peer module <name> <version>  a module registered under name (one client) with its version;
//                                     answers each request_status with reqrc = reqid + 1, reqid 99
//                                     with a message of keyword 20303 and reqid 98 with a record cut
//                                     inside its string
// Both serve until they are killed or their client leaves.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "bridge/runtime/mdat.h"
#include "bridge/runtime/ms_comm.h"
#include "bridge/runtime/ms_msgd.h"
#include "bridge/runtime/ms_toks.h"
#include "bridge/runtime/qrnmsg.h"
#include "bridge/tesscomm/tesscomm.h"

namespace {

FILE* out = nullptr;

void serveDatagrams(int udp) {
  char datagram[65536];
  for (;;) {
    ssize_t n = ::recv(udp, datagram, sizeof datagram, 0);
    if (n <= 0) continue;
    char* p = datagram;
    short keyword = 0;
    mdat_emsg e{};
    if (TOK_getkeyword(&p, &keyword) != 0 || keyword != 3371 || msg_parse_emsg_log(p, &e) != 0) {
      std::fprintf(out, "BAD DATAGRAM\n");
    } else {
      std::fprintf(out, "%d %c %d %.*s", e.emsgnum, e.emsgclass, e.jobid, e.emsg.length > 0 ? e.emsg.length - 1 : 0,
                   e.emsg.bytes ? e.emsg.bytes : "");
    }
    std::fflush(out);
  }
}

int logger(const char* file) {
  out = std::fopen(file, "a");
  if (!out) return 1;
  int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(udp, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return 1;
  std::thread(serveDatagrams, udp).detach();
  int listening = CM_NOHANDLE;
  if (cm_ap_register_str("vhlogger", CM_KIND_REUSABLE, "vhlogger", &listening) != 0) return 1;
  unsigned short agentPort = 0;
  cm_get_agent_port(&agentPort);
  int agent = CM_NOHANDLE;
  if (cm_ap_reconnect_enc("127.0.0.1", "cmagent", 0, agentPort, &agent) != 0) return 1;
  std::string reg = "REG vhlogudp " + std::to_string(ntohs(a.sin_port)) + " 6";
  char answer[16];
  int n = 0;
  if (cm_send_rec(agent, reg.data(), static_cast<int>(reg.size()), nullptr) != 0 ||
      cm_recv_rec(agent, answer, sizeof answer, &n) != 0)
    return 1;
  std::fprintf(out, "READY\n");
  std::fflush(out);
  for (;;) {
    int client = CM_NOHANDLE;
    if (cm_ap_accept(listening, 0, &client) != 0) continue;
    char request[4096];
    int length = 0;
    if (cm_recv_rec(client, request, sizeof request, &length) == 0 && length > 0) {
      char* p = request;
      short keyword = 0;
      mdat_msglog m{};
      if (TOK_getkeyword(&p, &keyword) == 0 && keyword == 3699 && msg_parse_msglog_mailone(p, &m) == 0) {
        std::string address(m.mailaddr.bytes ? m.mailaddr.bytes : "");
        std::fprintf(out, "MAIL %s %s\n", address.c_str(), m.emsg.bytes ? m.emsg.bytes : "");
        std::fflush(out);
        static char longText[400];
        std::memset(longText, 'l', sizeof longText - 1);
        mdat_request_status reply{m.reqid, static_cast<rcode_vr>(address == "fail@x" ? 7 : 0), {0, nullptr}};
        if (address == "long@x") reply.req_msgp = string_vr{static_cast<short_vr>(sizeof longText), longText};
        char buffer[512];
        int size = mdat_msg_create_request_status(&reply, buffer, buffer + sizeof buffer,
                                                  address == "other@x" ? 3579 : 3580);
        cm_send_rec(client, buffer, size, nullptr);
      }
    }
    cm_closesocket(client);
  }
}

mdat_request_status reply;

int sendRaw(int id, const char* bytes, int length) {
  ms_connection* c = nullptr;
  if (ms_find_connection(ms_conn_hndl, 1, id, &c) != 0) return 100;
  return cm_send_rec(c->handle, bytes, length, nullptr);
}

int answer(void*, ms_msgd* d) {
  auto* request = static_cast<mdat_request_status*>(d->data);
  if (request->reqid == 99) {
    char nop[3];
    char* p = nop;
    TOK_putkeyword(&p, nop + 3, MS_MSG_NOP);
    return sendRaw(d->conn_id, nop, 3);
  }
  if (request->reqid == 98) {
    const char cut[] = {1, static_cast<char>(0xFC), 0x0D, 2, 1, 0, 2, 0, 0, 4, 100, 0, 'a', 'b', 'c'};
    return sendRaw(d->conn_id, cut, sizeof cut);
  }
  reply = mdat_request_status{request->reqid, static_cast<rcode_vr>(request->reqid + 1), {0, nullptr}};
  d->type = 3580;
  d->data = &reply;
  return ms_send_msg(d->conn_id, d);
}

int build(const void* data, char* start, char* end) {
  return msg_create_request_status(static_cast<const mdat_request_status*>(data), start, end);
}
int parse(char* position, void* data, int) {
  return msg_parse_request_status(position, static_cast<mdat_request_status*>(data));
}

ms_msg_entry table[] = {{3580, "request_status", answer, build, parse, sizeof(mdat_request_status)},
                        {0, nullptr, nullptr, nullptr, nullptr, 0}};

int module(const char* name, const char* version) {
  std::snprintf(vh_mod_version, sizeof vh_mod_version, "%s", version);
  int id = 0;
  int rc = ms_create_connection(0, nullptr, 0, name, CM_KIND_SINGLE, nullptr, MS_CONN_REGISTER | MS_CONN_TESSCOMM,
                                10000, 60000, 0, table, 0, &id);
  if (rc != 0) return 2;
  ms_msgd* d = nullptr;
  if (ms_create_msgd(0, 0, nullptr, 0, 0, &d) != 0) return 3;
  while (ms_recv_msg(id, 0, d) == 0) {
    ms_process_msg(nullptr, d);
    ms_discard_msg(d);
  }
  ms_destroy_connection(id);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "logger") == 0) return logger(argv[2]);
  if (argc >= 4 && std::strcmp(argv[1], "module") == 0) return module(argv[2], argv[3]);
  std::fprintf(stderr, "usage: msg_peer logger <file> | module <name> <version>\n");
  return 2;
}
