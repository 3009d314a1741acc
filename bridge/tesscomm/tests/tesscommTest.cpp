#include "cmake/TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bridge/tesscomm/tesscomm.h"

extern char** environ;

namespace TALVANE_UNITY_ID {

// Starts the agent on a free port of 127.0.0.1 for each test and stops it after.
class TessComm : public testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/tesscommXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    std::string agent = std::string(TALVANE_BINARY_DIR) + "/bridge/tesscomm_agent";
    std::string portFile = dir_ + "/port";
    // Port 0 lets the system choose a free port, so the real number is known only from the port
    // file.
    char* argv[] = {agent.data(), const_cast<char*>("0"), portFile.data(), nullptr};
    ASSERT_EQ(posix_spawn(&agent_, agent.c_str(), nullptr, nullptr, argv, environ), 0);
    std::string port;
    // Polls for up to about four seconds (200 tries of 20 ms). The agent writes a temporary file
    // and renames it, so a file found here already holds the whole number.
    for (int i = 0; i < 200 && port.empty(); ++i) {
      std::ifstream in(portFile);
      std::getline(in, port);
      if (port.empty()) usleep(20000);
    }
    ASSERT_FALSE(port.empty());
    setenv("CM_AGENT_PORT", port.c_str(), 1);
    unsetenv("TESSCOMM_FAIL");
  }
  void TearDown() override {
    cm_term();
    unsetenv("TESSCOMM_FAIL");
    // A zero here means no agent was started; kill with pid 0 would signal the test's own process
    // group.
    if (agent_ > 0) {
      kill(agent_, SIGTERM);
      waitpid(agent_, nullptr, 0);
    }
    // The file goes first because rmdir removes only an empty directory.
    std::remove((dir_ + "/port").c_str());
    rmdir(dir_.c_str());
  }

  // A connected pair through a service of the kind: client and accepted server handles.
  void pair(int kind, int& client, int& server, const char* service = "svc") {
    int listening = CM_NOHANDLE;
    ASSERT_EQ(cm_ap_register_str(service, kind, "server side", &listening), 0);
    // The connect runs on its own thread so that this one can accept it; the join below makes sure
    // client is written before the caller uses it.
    std::thread t([&] { EXPECT_EQ(cm_ap_connect_str("127.0.0.1", service, kind, "client side", &client), 0); });
    ASSERT_EQ(cm_ap_accept(listening, 5000, &server), 0);
    t.join();
    listening_ = listening;
  }

  std::string dir_;
  pid_t agent_ = 0;
  // Kept so that a test can accept further connections on the service or ask for its port.
  int listening_ = CM_NOHANDLE;
};

TEST_F(TessComm, RecordsArriveWholeAndAnOversizedOneIsSkipped) {
  int client, server;
  pair(CM_KIND_REUSABLE, client, server);
  char peer[64];
  cm_getpeerstring(server, peer, sizeof peer);
  EXPECT_STREQ(peer, "client side");
  cm_getpeerstring(client, peer, sizeof peer);
  EXPECT_STREQ(peer, "server side");
  // The buffer could hold the big record; it is the capacity passed below, 99999 against 100000
  // bytes, that makes it too long by one.
  std::vector<char> big(100000, 'b'), buffer(200000);
  std::thread t([&] {
    EXPECT_EQ(cm_send_rec(client, "", 0, nullptr), 0);
    EXPECT_EQ(cm_send_rec(client, big.data(), static_cast<int>(big.size()), nullptr), 0);
    EXPECT_EQ(cm_send_rec(client, "after", 5, nullptr), 0);
  });
  // Starts at -1 so that the 0 expected for the empty record must have been written by the call.
  int length = -1;
  EXPECT_EQ(cm_recv_rec(server, buffer.data(), 10, &length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(cm_recv_rec(server, buffer.data(), 99999, &length), CM_TOOBIG);
  // Getting "after" here shows that the oversized record was consumed whole and left no bytes in
  // the stream.
  EXPECT_EQ(cm_recv_rec(server, buffer.data(), 10, &length), 0);
  EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(length)), "after");
  t.join();
  cm_closesocket(client);
  EXPECT_EQ(cm_recv_rec(server, buffer.data(), 10, &length), CM_PEERCLOSED);
}

TEST_F(TessComm, ReadinessOfOneHandleAndOfAll) {
  int client, server, event = 0, which = 0;
  pair(CM_KIND_MULTIUSE, client, server);
  EXPECT_EQ(cm_ready(server, &event, 50, &which), CM_TIMEOUT);
  cm_send_rec(client, "x", 1, nullptr);
  EXPECT_EQ(cm_ready(server, &event, 2000, &which), 0);
  EXPECT_EQ(event, CM_EV_DATA);
  // Waiting does not consume the record, so the same unread "x" is reported again, now with the
  // handle it belongs to.
  EXPECT_EQ(cm_ready(CM_NOHANDLE, &event, 2000, &which), 0);
  EXPECT_EQ(which, server);
  char b[4];
  int length;
  // Takes the record off the connection, so that the wait after the close meets the close and not
  // old data.
  cm_recv_rec(server, b, 4, &length);
  int second = CM_NOHANDLE;
  std::thread t([&] { EXPECT_EQ(cm_ap_connect_str("127.0.0.1", "svc", 1, nullptr, &second), 0); });
  EXPECT_EQ(cm_ready(listening_, &event, 2000, &which), 0);
  EXPECT_EQ(event, CM_EV_CONNECTION);
  int accepted;
  EXPECT_EQ(cm_ap_accept(listening_, 2000, &accepted), 0);
  t.join();
  cm_closesocket(client);
  EXPECT_EQ(cm_ready(server, &event, 2000, &which), CM_CLOSED);
  EXPECT_EQ(cm_ready(client, &event, 10, &which), CM_CLOSED);  // no longer a handle
}

TEST_F(TessComm, PendingConnectsCompleteOrStayPending) {
  int listening;
  ASSERT_EQ(cm_ap_register_str("nbsvc", CM_KIND_REUSABLE, nullptr, &listening), 0);
  int handle = CM_NOHANDLE;
  int code = cm_ap_connect_str_nb("127.0.0.1", "nbsvc", CM_KIND_REUSABLE, "nb", &handle);
  ASSERT_TRUE(code == 0 || code == CM_PENDING) << code;
  int server;
  std::thread t([&] { EXPECT_EQ(cm_ap_accept(listening, 5000, &server), 0); });
  // A connect that completed at once has no completion event to wait for.
  if (code == CM_PENDING) {
    int event = 0, which;
    EXPECT_EQ(cm_ready(handle, &event, 5000, &which), 0);
    EXPECT_EQ(event, CM_EV_CONNECTED);
  }
  t.join();
  EXPECT_EQ(cm_send_rec(handle, "ok", 2, nullptr), 0);
  // The part after @ limits the fault to the service "stuck", which gives a handle that stays
  // pending and can still be closed.
  setenv("TESSCOMM_FAIL", "cm_ap_connect_str_nb@stuck:10036", 1);
  int stuck = CM_NOHANDLE, event, which;
  EXPECT_EQ(cm_ap_connect_str_nb("127.0.0.1", "stuck", 1, nullptr, &stuck), CM_PENDING);
  EXPECT_NE(stuck, CM_NOHANDLE);
  EXPECT_EQ(cm_ready(stuck, &event, 30, &which), CM_TIMEOUT);
  EXPECT_EQ(cm_closesocket(stuck), 0);
}

TEST_F(TessComm, FailuresAndTheFaultSetting) {
  int handle;
  EXPECT_EQ(cm_ap_connect_str("127.0.0.1", "nosvc", 1, nullptr, &handle), CM_REFUSED);
  EXPECT_EQ(handle, CM_NOHANDLE);
  EXPECT_EQ(cm_ap_connect_str("no-such-host.invalid", "svc", 1, nullptr, &handle), CM_HOSTNOTFOUND);
  int client, server;
  pair(CM_KIND_REUSABLE, client, server);
  setenv("TESSCOMM_FAIL", "cm_send_rec:12345,cm_gethostname:7", 1);
  EXPECT_EQ(cm_send_rec(client, "x", 1, nullptr), 12345);
  char name[256];
  EXPECT_EQ(cm_gethostname(name, 256), 7);
  unsetenv("TESSCOMM_FAIL");
  // The setting is looked up again at each call, and the forced failure left the connection
  // usable.
  EXPECT_EQ(cm_send_rec(client, "x", 1, nullptr), 0);
  EXPECT_EQ(cm_send_rec(9999, "x", 1, nullptr), CM_NOTHANDLE);
}

TEST_F(TessComm, ByPortConnectsAndTheSystemDescriptor) {
  int client, server;
  pair(CM_KIND_REUSABLE, client, server);
  unsigned short port = 0;
  ASSERT_EQ(cm_getsockport(listening_, &port), 0);
  int direct = CM_NOHANDLE, accepted;
  std::thread t([&] { EXPECT_EQ(cm_ap_reconnect_enc_str("127.0.0.1", "svc", 0, port, "by port", &direct), 0); });
  ASSERT_EQ(cm_ap_accept(listening_, 5000, &accepted), 0);
  t.join();
  int fd = -1;
  EXPECT_EQ(cm_pkg_socket(direct, &fd), 0);
  EXPECT_GE(fd, 0);
  unsigned short peer = 0;
  cm_getpeerport(direct, &peer);
  // An accepted TCP connection keeps the listener's port, so the client sees that port as its
  // peer's.
  EXPECT_EQ(peer, port);
  char address[64];
  EXPECT_EQ(cm_getpeeraddr(direct, address, sizeof address), 0);
  EXPECT_STREQ(address, "127.0.0.1");
}

TEST_F(TessComm, DatagramsReachTheLocatedService) {
  int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The bind used port 0; getsockname fills in the port the system chose, which is then
  // registered.
  socklen_t len = sizeof a;
  ::getsockname(udp, reinterpret_cast<sockaddr*>(&a), &len);
  unsigned short agentPort;
  cm_get_agent_port(&agentPort);
  int agent;
  ASSERT_EQ(cm_ap_reconnect_enc("127.0.0.1", "cmagent", 0, agentPort, &agent), 0);
  // The agent reads this as name, port and kind: with port 40000, "REG vhlogudp 40000 6" stores
  // {40000, 6} under vhlogudp.
  std::string reg = "REG vhlogudp " + std::to_string(ntohs(a.sin_port)) + " 6";
  cm_send_rec(agent, reg.data(), static_cast<int>(reg.size()), nullptr);
  char answer[8];
  int n;
  // Waiting for the answer orders the steps: the agent replies after storing the entry, so the
  // lookup below finds it.
  ASSERT_EQ(cm_recv_rec(agent, answer, 8, &n), 0);
  char address[256];
  unsigned short port;
  ASSERT_EQ(cm_ap_locate_dgram("127.0.0.1", "vhlogudp", 6, address, 255, &port), 0);
  EXPECT_EQ(port, ntohs(a.sin_port));
  int handle;
  ASSERT_EQ(cm_socket_dgram(&handle), 0);
  ASSERT_EQ(cm_sendto(handle, "hello", 5, address, port), 0);
  char got[16];
  ssize_t r = ::recv(udp, got, sizeof got, 0);
  EXPECT_EQ(std::string(got, r > 0 ? static_cast<size_t>(r) : 0), "hello");
  ::close(udp);
}

TEST_F(TessComm, VersionRecordLayout) {
  unsigned char record[64];
  ASSERT_EQ(cm_init2(record, "opts"), 0);
  unsigned short version;
  int limit;
  std::memcpy(&version, record, 2);
  std::memcpy(&limit, record + 4, 4);
  EXPECT_EQ(version, 0x0603);
  EXPECT_EQ(limit, 1024);
  // "TCP" and its NUL fill bytes 14 to 17, so the variant name follows directly at 18.
  EXPECT_STREQ(reinterpret_cast<char*>(record + 14), "TCP");
  EXPECT_STREQ(reinterpret_cast<char*>(record + 18), "loopback opts");
  char value[256];
  setenv("TLV_LONG_SETTING", std::string(600, 'v').c_str(), 1);
  EXPECT_EQ(cm_getenv("TLV_LONG_SETTING", value), 0);
  // Of the 600 characters 255 are kept, which with the NUL fill the 256-byte buffer exactly.
  EXPECT_EQ(std::strlen(value), 255u);
}

}  // namespace TALVANE_UNITY_ID
