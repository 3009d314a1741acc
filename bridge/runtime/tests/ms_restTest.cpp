/*
 * Tests the ms runtime from small pure helpers up to a whole module start and stop. The helper
 * tests call one function at a time and compare results, including those for null and malformed
 * input. The module tests share a fixture that spawns an agent process, learns its port through a
 * file and passes it on in the environment. They then judge the runtime by what it leaves behind:
 * status flags, stderr text, the process log and the agent's request file.
 */
#include "cmake/TestSupport.h"

#include <filesystem>
#include <regex>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <regex>

#include "bridge/runtime/ms_rest.h"
#include "bridge/runtime/qrnmsg.h"
#include "bridge/tesscomm/tesscomm.h"

extern char** environ;

namespace TALVANE_UNITY_ID {

TEST(SmallUtilities, YearWindows) {
  struct Case {
    int year, start, want;
  };
  // A start of 1950 covers 1950 to 2049, so 50 stays at 1950 while 49 wraps to 2049. Values that
  // aren't two-digit years, here 1999 and -3, come back unchanged.
  for (const Case& c : {Case{5, 1950, 2005}, Case{75, 1950, 1975}, Case{50, 1950, 1950}, Case{49, 1950, 2049},
                        Case{1999, 1950, 1999}, Case{-3, 1950, -3}})
    EXPECT_EQ(ms_year_check_window(c.year, c.start), c.want) << c.year;
  ::unsetenv("VH_DEF_CENTURY_YEAR");
  ::unsetenv("VH_DEF_CENTURY_HORIZON");
  int now = ms_year_current();
  // The window of the default horizon runs from now - 50 to now + 49 (1976 to 2075 in 2026).
  EXPECT_EQ(ms_year_check_vhenv((now - 50) % 100), now - 50);
  EXPECT_EQ(ms_year_check_vhenv((now + 49) % 100), now + 49);
  ::setenv("VH_DEF_CENTURY_YEAR", "1900", 1);
  EXPECT_EQ(ms_year_check_vhenv(76), 1976);
  ::setenv("VH_DEF_CENTURY_YEAR", "", 1);
  ::setenv("VH_DEF_CENTURY_HORIZON", "0", 1);
  // A horizon of 0 ends the window at the current year, so next year's two digits fall a century
  // back: in 2026, 27 gives 1927.
  EXPECT_EQ(ms_year_check_vhenv((now + 1) % 100), now + 1 - 100);
  ::unsetenv("VH_DEF_CENTURY_YEAR");
  ::unsetenv("VH_DEF_CENTURY_HORIZON");
}

TEST(SmallUtilities, AddressesWordsAndNames) {
  // 255 is the highest part accepted, and leading zeros are allowed.
  for (const char* yes : {"10.0.0.255", "0.0.0.0", "1.2.3.004"}) EXPECT_TRUE(ms_is_ipaddr(yes)) << yes;
  for (const char* no : {"10.0.0.256", "10.0.0", "10..0.1", "10.0.0.1.", "", "a.b.c.d", "1.2.3.4.5"})
    EXPECT_FALSE(ms_is_ipaddr(no)) << no;
  EXPECT_FALSE(ms_is_ipaddr(nullptr));
  struct Yn {
    const char* text;
    int want;
  };
  // Leading blanks and case don't matter and the word ends at a blank, so "y x" is a yes, but a
  // partial or overlong word gives -1.
  for (const Yn& c : {Yn{" Yes", 1}, Yn{"NO", 0}, Yn{"y x", 1}, Yn{"ye", -1}, Yn{"yess", -1}, Yn{"", -1}})
    EXPECT_EQ(ms_string_parse_yn(c.text), c.want) << c.text;
  // Null has its own result, distinct from the -1 for unrecognised text.
  EXPECT_EQ(ms_string_parse_yn(nullptr), -2);
  EXPECT_EQ(ms_stricmp("abc", "ABC"), 0);
  EXPECT_LT(ms_stricmp("abc", "abd"), 0);
  EXPECT_GT(ms_stricmp("abcd", "abc"), 0);
  EXPECT_EQ(ms_file_exists("/"), 1);
  EXPECT_EQ(ms_file_exists("/no/such/file/here"), 0);
  EXPECT_EQ(ms_file_exists(nullptr), -1);
  ms_sysinfo info{};
  EXPECT_EQ(ms_get_sysinfo(&info), 0);
  EXPECT_EQ(info.kind, 2);
  EXPECT_EQ(info.os_type, 99);
  EXPECT_STREQ(info.sysname, "UNIX ???");
}

// The module's start and the peer kill, with the stand-in's agent on a free port.
class Module : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::TempDir() + "/module." + std::to_string(::getpid());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ + "/bin");
    std::filesystem::create_directories(dir_ + "/logs");
    std::string agent = std::string(TALVANE_BINARY_DIR) + "/bridge/tesscomm_agent";
    std::string portFile = dir_ + "/port";
    requests_ = dir_ + "/requests";
    char* argv[] = {agent.data(), const_cast<char*>("0"), portFile.data(), requests_.data(), nullptr};
    ASSERT_EQ(posix_spawn(&agent_, agent.c_str(), nullptr, nullptr, argv, environ), 0);
    std::string port;
    // The agent picks the port, so poll its file for up to 200 times 20 ms, about 4 seconds.
    for (int i = 0; i < 200 && port.empty(); ++i) {
      std::ifstream in(portFile);
      std::getline(in, port);
      if (port.empty()) usleep(20000);
    }
    ASSERT_FALSE(port.empty());
    ::setenv("CM_AGENT_PORT", port.c_str(), 1);
    ::setenv("VHPRODIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    ms_terminate_module();
    msg_term();
    cm_term();
    ::unsetenv("VHPRODIR");
    // A fatal failure in SetUp still leads here, possibly with no agent started. The check matters
    // because kill with pid 0 would signal the test's own process group.
    if (agent_ > 0) {
      kill(agent_, SIGTERM);
      // Reaping the agent also ensures it has ended before its directory is removed.
      waitpid(agent_, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
  }
  std::string dir_, requests_;
  pid_t agent_ = 0;
};

TEST_F(Module, StartWritesTheHeaderAndVersionLinesIntoTheProcessLog) {
  // The start loads its message catalogue from bin/ under VHPRODIR and fails without it.
  std::filesystem::copy_file(std::string(TALVANE_TEST_DATA) + "/../../qrnmsg.txt", dir_ + "/bin/qrnmsg.txt");
  testing::internal::CaptureStderr();
  // The log takes the information lines; the start-up's debug lines (class D) stay out.
  ASSERT_EQ(ms_initialize_module("tlvtest", nullptr, nullptr, nullptr, "_", 0, "E", "*", "IEW", "NO", "NO", "NO"), 0)
      << testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(vh_ms_status, 1);
  EXPECT_EQ(vh_cm_status, 1);
  // Flush first, since the log is read back while the module is still running.
  msg_flushlog();
  char name[32];
  // The log is named after the process id in hex, padded to eight digits: pid 4660 gives
  // 00001234.log.
  std::snprintf(name, sizeof name, "%08lx.log", static_cast<unsigned long>(::getpid()));
  std::ifstream in(dir_ + "/logs/" + name);
  ASSERT_TRUE(in.good()) << name;
  std::string line, numbers;
  // Captures the four-digit message number after a 24-character prefix; lines of another shape are
  // skipped.
  std::regex prefix("^.{24} QRN.{3}(\\d{4})[A-Z0-9] .*");
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, prefix)) numbers += m[1].str() + " ";
  EXPECT_EQ(numbers, "1110 1111 1113 1112 1112 0001 0002 0003 0007 0008 ");
  EXPECT_EQ(ms_terminate_module(), 0);
  EXPECT_EQ(vh_ms_status, 0);
  EXPECT_EQ(vh_cm_status, 0);
}

TEST_F(Module, StartFailuresAreReported) {
  ::unsetenv("VHPRODIR");
  testing::internal::CaptureStderr();
  EXPECT_EQ(ms_initialize_module("tlvtest", nullptr, nullptr, nullptr, "_", 0, "*", "*", "*", "NO", "NO", "NO"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error calling fn (cm_getenv) rc (10022)\n");
  ::setenv("VHPRODIR", dir_.c_str(), 1);  // no catalogue in bin/
  testing::internal::CaptureStderr();
  EXPECT_EQ(ms_initialize_module("tlvtest", nullptr, nullptr, nullptr, "_", 0, "*", "*", "*", "NO", "NO", "NO"), -1);
  // Searches for the line instead of comparing the whole output, so other stderr text may surround
  // it.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error calling fn (msg_init) rc (4)\n"), std::string::npos);
}

TEST_F(Module, KillAsksThePeersAgentTwiceASecondApart) {
  int listening = CM_NOHANDLE, client = CM_NOHANDLE, server = CM_NOHANDLE;
  ASSERT_EQ(cm_ap_register_str("victim", CM_KIND_REUSABLE, "", &listening), 0);
  // Connecting runs on its own thread while this one accepts; the join makes client safe to read
  // afterwards.
  std::thread t([&] { EXPECT_EQ(cm_ap_connect_str("127.0.0.1", "victim", CM_KIND_REUSABLE, "", &client), 0); });
  ASSERT_EQ(cm_ap_accept(listening, 5000, &server), 0);
  t.join();
  unsigned short peerPort = 0;
  ASSERT_EQ(cm_getpeerport(client, &peerPort), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ms_kill_module(client, 0), 0);
  EXPECT_EQ(ms_kill_module(client, 1), 0);
  testing::internal::GetCapturedStderr();
  std::ifstream in(requests_);
  std::vector<long long> times;
  std::vector<std::string> requests;
  long long ms;
  std::string rest;
  while (in >> ms && std::getline(in, rest)) {
    times.push_back(ms);
    // Each line is a time in milliseconds, a blank and the request; substr(1) drops that blank.
    requests.push_back(rest.substr(1));
  }
  std::string stream = "SHUTPORT STREAM " + std::to_string(peerPort) + " HARD";
  std::string dgram = "SHUTPORT DGRAM " + std::to_string(peerPort) + " HARD";
  // Each kill sends its request twice, with 0 asking for STREAM and 1 for DGRAM.
  EXPECT_EQ(requests, (std::vector<std::string>{stream, stream, dgram, dgram}));
  ASSERT_EQ(times.size(), 4u);
  // The bound of 950 leaves 50 ms of tolerance on the one-second pause.
  EXPECT_GE(times[1] - times[0], 950);
  EXPECT_GE(times[3] - times[2], 950);

  // A failing exchange is the result, not the close's success.
  ::setenv("TESSCOMM_FAIL", "cm_recv_rec:12004", 1);
  testing::internal::CaptureStderr();
  // The injected setting names a function and the code it fails with, and that code comes back
  // unchanged.
  EXPECT_EQ(ms_kill_module(client, 0), 12004);
  ::setenv("TESSCOMM_FAIL", "cm_ap_reconnect_enc_str@CMAGENT:10061", 1);
  EXPECT_EQ(ms_kill_module(client, 0), -1) << "the report's result: no catalogue is loaded";
  testing::internal::GetCapturedStderr();
  ::unsetenv("TESSCOMM_FAIL");
  cm_closesocket(client);
  cm_closesocket(server);
  cm_closesocket(listening);
}

}  // namespace TALVANE_UNITY_ID
