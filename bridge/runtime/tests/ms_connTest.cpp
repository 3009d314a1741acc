/*
 * Runs the message log, the central logger and the connection layer against real processes and
 * sockets on the local machine. The fixture starts a private agent and passes its port on through
 * the environment; peers are then spawned or played by a thread, and their effects are read from
 * files and logs. Since much of the runtime's state is global (clock, debug level, reply buffer,
 * logger handle), the fixture puts it back after each case. Cases start with msg_init, except the
 * one that only builds strings, and narrow the message classes so that standard error stays quiet
 * unless a check needs it.
 */
#include "cmake/TestSupport.h"

#include <filesystem>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "bridge/runtime/mdat.h"
#include "bridge/runtime/ms_comm.h"
#include "bridge/runtime/ms_memor.h"
#include "bridge/runtime/ms_msgd.h"
#include "bridge/runtime/ms_proc.h"
#include "bridge/runtime/ms_udp.h"
#include "bridge/runtime/qrnclog.h"
#include "bridge/runtime/qrnlogger.h"
#include "bridge/runtime/qrnmsg.h"
#include "bridge/tesscomm/tesscomm.h"

extern char** environ;

namespace TALVANE_UNITY_ID {

// A file that does not exist reads as an empty text, which lets the waiting loops poll before the
// writer has created it.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The arguments are taken by value because argv points into their characters, which must live and
// be writable until posix_spawn returns. If the start fails the pid stays 0, which stop ignores.
pid_t spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  return pid;
}

// Only a positive pid is signalled, since kill with 0 would hit the test's own process group.
// Waiting reaps the child, and the reset to 0 makes a second stop do nothing.
void stop(pid_t& pid) {
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  pid = 0;
}

// Waits up to thirty seconds for file to hold text (a sanitized peer starts slowly on a loaded
// machine).
bool waitFor(const std::string& file, const std::string& text) {
  // Fifteen hundred rounds of 20 ms make up the thirty seconds.
  for (int i = 0; i < 1500; ++i) {
    if (slurp(file).find(text) != std::string::npos) return true;
    usleep(20000);
  }
  return false;
}

// The stand-in's agent on a free port of 127.0.0.1 and a scratch folder, for each case.
class Runtime : public testing::Test {
 protected:
  // The order matters: leftover message state is closed first, then the folder is emptied, so that
  // no port file of an earlier case can be mistaken for the new agent's. The port is published in
  // the environment before a case makes its first connection.
  void SetUp() override {
    msg_term();
    dir_ = testing::TempDir() + "/msgrt." + std::to_string(::getpid());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::string portFile = dir_ + "/port";
    // Port 0 lets the system choose a free one, and the agent reports its choice through the file.
    agent_ = spawn({std::string(TALVANE_BINARY_DIR) + "/bridge/tesscomm_agent", "0", portFile});
    std::string port;
    for (int i = 0; i < 1500 && port.empty(); ++i) {
      // The file is opened anew in each round, as it may not exist yet or may still be empty.
      std::ifstream in(portFile);
      std::getline(in, port);
      if (port.empty()) usleep(20000);
    }
    ASSERT_FALSE(port.empty());
    setenv("CM_AGENT_PORT", port.c_str(), 1);
    peer_ = std::string(TALVANE_BINARY_DIR) + "/bridge/msg_peer";
  }
  // Runs even when SetUp gave up half way, so each step must cope with things that were never
  // started. Peers stop first, the message layer closes before the communication layer under it,
  // and the agent and the folder go last.
  void TearDown() override {
    for (pid_t& p : peers_) stop(p);
    msg_term();
    cm_term();
    logsd = CM_NOHANDLE;
    // These pointers may refer to the buffer of the logger case, so later cases must not inherit
    // them.
    msgsp = msgep = nullptr;
    tessrt::setClock(nullptr);
    tessrt::cmsgSetHost(nullptr);
    vhdebug = 0;
    for (const char* v : {"VHCOMMONLOG", "VHCMSGSIZE", "VHPRODIR", "OSV_ACCEPT_MSGS"}) unsetenv(v);
    // Accepts all classes again, because the cases switch standard error off through their
    // options.
    msg_setopt("STDERR_MSGCLASS=* LOG_MSGCLASS=*");
    stop(agent_);
    std::filesystem::remove_all(dir_);
  }
  // A catalogue with message 42 of class E and its common-catalogue entry beside it.
  std::string catalogue() {
    std::string path = dir_ + "/qrnmsg.txt";
    // The added entry goes at the end of a copy of the shared catalogue, so the runtime's own
    // messages remain available.
    std::ofstream(path) << slurp(std::string(TALVANE_TEST_DATA) + "/../../qrnmsg.txt") << "0042 E 0 Cannot open %s\n";
    std::ofstream(dir_ + "/qrncmsg.txt") << "# number module class article text\n"
                                         << "0042 TIO E KB12345 Cannot open %s\n"
                                         << "1279 GEN I xxxxxxx %s\n";
    return path;
  }
  std::string dir_, peer_;
  pid_t agent_ = 0;
  std::vector<pid_t> peers_;
};

// The time the runtime sees once testNow is installed as its clock; cases move it forward by hand
// instead of waiting.
time_t g_now = 0;
time_t testNow() { return g_now; }
time_t localNoon(int year, int month, int day) {
  struct tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  // With -1 mktime finds out by itself whether summer time applies. Starting from noon also means
  // that adding 86400 seconds lands on the next date even if the clocks change.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST_F(Runtime, CommonLogNamesSegmentsAndPrefix) {
  // Clock, host and directory are set before msg_init because the log's name is made from all
  // three. The host is cut at its first dot, so "db1.example" gives "db1_20261210.log".
  tessrt::setClock(testNow);
  g_now = localNoon(2026, 12, 10);
  tessrt::cmsgSetHost("db1.example");
  setenv("VHPRODIR", dir_.c_str(), 1);
  std::filesystem::create_directories(dir_ + "/logs");
  setenv("VHCOMMONLOG", "1", 1);
  std::string log = dir_ + "/logs/db1_20261210.log";
  ASSERT_EQ(msg_init(catalogue().c_str(), (dir_ + "/m.log").c_str(), "MODULE=tlvtest STDERR_MSGCLASS="), 0);
  ASSERT_TRUE(std::filesystem::exists(log));
  EXPECT_EQ(msg_print(42, "TIO", 0, "x"), 0);
  char pid[16];
  // The log pads the process id with zeros to eight digits, so the expected text is built the same
  // way.
  std::snprintf(pid, sizeof pid, "%08u", static_cast<unsigned>(::getpid()));
  std::string text = slurp(log);
  EXPECT_NE(text.find(std::string("| tlvtest|xxxxxxxxxx|xxxxxxxx|") + pid + "|00000000|TIO000042E|KB12345|Cannot open x\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("GEN001110I|xxxxxxx|LogFile(" + log + ") opened by Module("), std::string::npos) << text;
  EXPECT_EQ(text.find("2026/12/10 12:00:00.000|"), 0u);
  char path[4096];
  // A segment number has at least three digits but is not cut to them: 1000 takes four, whereas
  // the segments below are 001 to 005.
  cmsg_logfile_path(path, sizeof path, 2026, 12, 10, 1000);
  EXPECT_EQ(std::string(path), dir_ + "/logs/db1_20261210_1000.log");
  msg_term();

  // Segments of 1 KB: the fifth truncates the first two; a new day removes all but the newest two.
  setenv("VHCMSGSIZE", "1", 1);
  // The size limit takes effect with this new start, after msg_term has closed the unsegmented
  // log.
  ASSERT_EQ(msg_init(catalogue().c_str(), (dir_ + "/m.log").c_str(), "MODULE=tlvtest STDERR_MSGCLASS="), 0);
  auto segment = [&](int day, int n) {
    char name[64];
    std::snprintf(name, sizeof name, "/logs/db1_202612%02d_%03d.log", day, n);
    return dir_ + name;
  };
  EXPECT_TRUE(std::filesystem::exists(segment(10, 1)));
  // Writes until the fifth segment appears; the bound of 400 ends the loop if segments never
  // change.
  for (int i = 0; i < 400 && !std::filesystem::exists(segment(10, 5)); ++i) msg_print(42, "TIO", 0, "a longer insert");
  ASSERT_TRUE(std::filesystem::exists(segment(10, 5)));
  // The oldest segments are emptied, not removed: they still exist here with size 0.
  EXPECT_EQ(std::filesystem::file_size(segment(10, 1)), 0u);
  EXPECT_EQ(std::filesystem::file_size(segment(10, 2)), 0u);
  // A segment is left only after it has reached the limit of 1 KB, so a full one holds at least
  // 1024 bytes.
  EXPECT_GE(std::filesystem::file_size(segment(10, 3)), 1024u);
  // One day on, the next message opens segment 001 under the new date.
  g_now += 86400;
  msg_print(42, "TIO", 0, "next day");
  EXPECT_TRUE(std::filesystem::exists(segment(11, 1)));
  EXPECT_NE(slurp(segment(11, 1)).find("next day"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(segment(10, 3))) << "a change of the day alone removes the older segments";
  EXPECT_TRUE(std::filesystem::exists(segment(10, 4)));
  EXPECT_TRUE(std::filesystem::exists(segment(10, 5)));
}

TEST_F(Runtime, CentralLoggerGetsOneDatagramPerLineAndAnswersMail) {
  std::string received = dir_ + "/logger.out";
  peers_.push_back(spawn({peer_, "logger", received}));
  // A datagram sent before the peer has bound its socket would be lost, so nothing goes out until
  // it says it is ready.
  ASSERT_TRUE(waitFor(received, "READY\n"));
  ASSERT_EQ(msg_init(catalogue().c_str(), (dir_ + "/m.log").c_str(), "MODULE=tlvtest STDERR_MSGCLASS="), 0);
  // Static, because the global pointers set below refer to it beyond this block, until TearDown
  // clears them.
  static char buffer[4096];
  msgsp = buffer;
  msgep = buffer + sizeof buffer;
  ASSERT_EQ(msg_logger_init("127.0.0.1"), 0);
  EXPECT_EQ(msg_print(42, "TIO", 17, "disk"), 0);
  ASSERT_TRUE(waitFor(received, "QRNTIO0042E Cannot open disk\n"));
  std::string got = slurp(received);
  // The header carries the message number, its class and the job number 17 given to msg_print.
  EXPECT_NE(got.find("\n42 E 17 "), std::string::npos) << got;
  testing::internal::CaptureStderr();
  msg_print(1279, "GEN", 0, "info");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "QRNMSGI: msg class I is not accepted by central logger.\n");

  // Repetitions of job 0 are held back: the same line three times makes one datagram.
  for (int i = 0; i < 3; ++i) msg_print(42, "TIO", 0, "again");
  // A different line follows the repetitions, and the count is taken only once it has arrived, by
  // which time any further copies should be there too.
  msg_print(42, "TIO", 0, "marker");
  ASSERT_TRUE(waitFor(received, "marker"));
  got = slurp(received);
  size_t count = 0;
  for (size_t at = got.find("again"); at != std::string::npos; at = got.find("again", at + 1)) ++count;
  EXPECT_EQ(count, 1u);

  EXPECT_EQ(mail_msg_print("127.0.0.1", "op@x", nullptr, nullptr, "DRV1", nullptr, "mount it"), 0);
  EXPECT_TRUE(waitFor(received, "MAIL op@x mount it\n"));
  // The peer chooses its answer by the recipient: here it reports a failure, and its code 7
  // becomes the return value. The next recipient gets an answer with a token the caller does not
  // know, which gives -2.
  EXPECT_EQ(mail_msg_print("127.0.0.1", "fail@x", nullptr, nullptr, nullptr, nullptr, "t"), 7);
  testing::internal::CaptureStderr();
  EXPECT_EQ(mail_msg_print("127.0.0.1", "other@x", nullptr, nullptr, nullptr, nullptr, "t"), -2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "QRNMSG: Unexpected token 3579 received from vhlogger\n");
  // A null first argument selects the mount request, whose text is put together from node, tape,
  // drive number and drive name.
  EXPECT_EQ(msg_printm(nullptr, "127.0.0.1", "op@x", "node1", "T001", "3", "drv"), 0);
  EXPECT_TRUE(waitFor(received, ", OPERATOR AT NODE (node1) PLEASE MOUNT TAPE (T001) AT DRIVE 3 (drv)\n"));
  // A reply larger than the caller's buffer is refused, never written past its end.
  msgep = buffer + 200;
  // Only the first 200 bytes are offered for the reply; the other 3896 are filled with a pattern
  // so that a single stray write would show.
  std::memset(buffer + 200, 'S', sizeof buffer - 200);
  testing::internal::CaptureStderr();
  EXPECT_EQ(mail_msg_print("127.0.0.1", "long@x", nullptr, nullptr, nullptr, nullptr, "t"), CM_TOOBIG);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::string(buffer + 200, sizeof buffer - 200), std::string(sizeof buffer - 200, 'S'));
}

int g_processed = 0;
// Starts at -1, a value no reply here carries, so it also shows whether the handler ran.
short g_reqrc = -1;
int processReply(void*, ms_msgd* d) {
  ++g_processed;
  g_reqrc = static_cast<mdat_request_status*>(d->data)->reqrc;
  return 0;
}
// The table holds untyped pointers, so build and parse cast to the record type; that holds only
// while both stand in the row for type 3580.
int build(const void* data, char* start, char* end) {
  return msg_create_request_status(static_cast<const mdat_request_status*>(data), start, end);
}
int parse(char* position, void* data, int) {
  return msg_parse_request_status(position, static_cast<mdat_request_status*>(data));
}
// A row joins a message type with its name, handler, builder, parser and record size. Lookups have
// no count to go by, so the row of zeros must stay last.
ms_msg_entry table[] = {{3580, "request_status", processReply, build, parse, sizeof(mdat_request_status)},
                        {0, nullptr, nullptr, nullptr, nullptr, 0}};

int g_listed = 0;
int list(void*, ms_msgd* d) {
  g_listed = d->argc;
  return 0;
}
// QUIT has no handler, which the table dump reports as NO. The zero row ends the list.
ms_cmd_entry commands[] = {{1, "LIST", list}, {2, "QUIT", nullptr}, {0, nullptr, nullptr}};

// Connects to the module name served by a peer of version, retrying until it has registered.
int connect(const std::string& peer, const std::string& name, const char* version, int* id, int* handle,
            std::vector<pid_t>& peers) {
  // The peer is recorded before the first attempt, so TearDown stops it even if no connection
  // comes about.
  peers.push_back(spawn({peer, "module", name, version}));
  // Starting with the refusal makes the loop run at least once. Only a refusal is retried; any
  // other status, such as 20 for a wrong version, ends the loop at once.
  int rc = CM_REFUSED;
  for (int i = 0; i < 1500 && rc == CM_REFUSED; ++i) {
    // A caller that passes an id gets a full connection record with the message table; otherwise
    // only a bare handle is established.
    rc = id ? ms_create_connection(0, "127.0.0.1", 0, name.c_str(), CM_KIND_SINGLE, nullptr,
                                   MS_CONN_CONNECT | MS_CONN_TESSCOMM, 5000, 5000, 0, table, 0, id)
            : ms_establish_connection(0, "127.0.0.1", name.c_str(), CM_KIND_SINGLE, handle);
    if (rc == CM_REFUSED) usleep(20000);
  }
  return rc;
}

TEST_F(Runtime, ModulesExchangeMessagesAcrossProcesses) {
  ASSERT_EQ(msg_init(catalogue().c_str(), (dir_ + "/m.log").c_str(), "MODULE=tlvtest STDERR_MSGCLASS="), 0);
  int handle = CM_NOHANDLE;
  // Version 2.3/4.1 is refused with 20 and leaves no handle, while 2.2/9 below is accepted.
  EXPECT_EQ(connect(peer_, "vhnewer", "2.3/4.1", nullptr, &handle, peers_), 20);
  EXPECT_EQ(handle, CM_NOHANDLE);
  int id = 0;
  ASSERT_EQ(connect(peer_, "vhmodule", "2.2/9", &id, nullptr, peers_), 0);
  ASSERT_NE(id, 0);
  const char* version = nullptr;
  EXPECT_EQ(ms_conn_data_access(id, &version, 9, 1), 0);
  EXPECT_STREQ(version, "2.2/9");
  // The last argument chooses the access: 1 reads, and 2 is refused for item 6 with 102. An item
  // that does not exist, 11, gives 101.
  EXPECT_EQ(ms_conn_data_access(id, &version, 6, 2), 102);
  EXPECT_EQ(ms_conn_data_access(id, &version, 11, 1), 101);

  ms_msgd* d = nullptr;
  // One descriptor serves all the exchanges. A receive replaces its type and data, so both are set
  // again before each send.
  ASSERT_EQ(ms_create_msgd(0, 0, nullptr, 0, 0, &d), 0);
  mdat_request_status request{41, 0, {0, nullptr}};
  d->type = 3580;
  d->data = &request;
  ASSERT_EQ(ms_send_msg(id, d), 0);
  // Receiving looks up the type in the connection's table, which fills in the name and parses the
  // record; the handler runs only in ms_process_msg.
  ASSERT_EQ(ms_recv_msg(id, 0, d), 0);
  EXPECT_STREQ(d->name, "request_status");
  EXPECT_EQ(ms_process_msg(nullptr, d), 0);
  EXPECT_EQ(g_processed, 1);
  EXPECT_EQ(g_reqrc, 42);
  // Gives up the received record but not the descriptor, which is used again and freed at the end.
  EXPECT_EQ(ms_discard_msg(d), 0);
  ms_connection* c = nullptr;
  ASSERT_EQ(ms_find_connection(ms_conn_hndl, 1, id, &c), 0);
  EXPECT_EQ(c->sent, 1);
  EXPECT_EQ(c->received, 1);
  EXPECT_EQ(c->stats[0].type, 3580);
  EXPECT_EQ(c->stats[0].sent, 1);
  EXPECT_EQ(c->stats[0].received, 1);
  // The total adds up both directions: one record of 12 bytes sent and one received.
  EXPECT_EQ(c->stats[0].total, 2 * 12);

  request.reqid = 99;  // answered with keyword 20303
  d->type = 3580;
  d->data = &request;
  ASSERT_EQ(ms_send_msg(id, d), 0);
  EXPECT_EQ(ms_recv_msg(id, 0, d), 0);
  // A keyword without a table row does not fail the receive. The message becomes a no-operation
  // type, and only processing it reports 110.
  EXPECT_EQ(d->type, MS_MSG_NOP);
  EXPECT_EQ(ms_process_msg(nullptr, d), 110);

  request.reqid = 98;  // answered with a record cut inside its string
  d->type = 3580;
  d->data = &request;
  ASSERT_EQ(ms_send_msg(id, d), 0);
  // A record that ends too early is noticed while parsing, so here the receive itself fails.
  EXPECT_EQ(ms_recv_msg(id, 0, d), 116);

  EXPECT_EQ(ms_destroy_connection(id), 0);
  // The id is no longer known after the destroy, hence 100 and not a socket error.
  EXPECT_EQ(ms_send_msg(id, d), 100);
  int bare = 0;
  // With no type flags the connection has a record but no transport, and sending on it gives 104.
  ASSERT_EQ(ms_create_connection(0, nullptr, 0, "bare", 0, nullptr, 0, 0, 0, 0, nullptr, 0, &bare), 0);
  d->conn_id = bare;
  EXPECT_EQ(ms_send_msg(bare, d), 104);
  EXPECT_EQ(ms_destroy_connection(bare), 0);
  MEM_free(d);
}

TEST_F(Runtime, FileConnectionsReadCommands) {
  ASSERT_EQ(msg_init(catalogue().c_str(), (dir_ + "/m.log").c_str(), "MODULE=tlvtest STDERR_MSGCLASS="), 0);
  std::string path = dir_ + "/a-command-file-with-a-long-name.txt";
  std::ofstream(path) << "list jobs\nfrobnicate now\n";
  int id = 0;
  // For a file connection the module name is the path and the table lists commands instead of
  // messages.
  ASSERT_EQ(ms_create_connection(0, nullptr, 0, path.c_str(), 0, nullptr, MS_CONN_FILE | MS_CONN_FILE_IN, 0, 0, 0,
                                 commands, 0, &id),
            0);
  const char* name = nullptr;
  EXPECT_EQ(ms_conn_data_access(id, &name, 8, 1), 0);
  EXPECT_EQ(std::string(name), path) << "the path is kept whole";
  ms_msgd* d = nullptr;
  ASSERT_EQ(ms_create_msgd(0, 4, nullptr, 0, 0, &d), 0);
  ASSERT_EQ(ms_recv_msg(id, 0, d), 0);
  // The lower-case "list" of the file finds the table's "LIST"; the name and type come from the
  // table.
  EXPECT_STREQ(d->name, "LIST");
  EXPECT_EQ(d->type, 1);
  EXPECT_EQ(ms_process_msg(nullptr, d), 0);
  // The count includes the command word itself: "list" and "jobs".
  EXPECT_EQ(g_listed, 2);
  EXPECT_EQ(ms_recv_msg(id, 0, d), 110) << "no command of that name";
  // The unknown command was used up by the failed receive, so this one meets the end of the file.
  EXPECT_EQ(ms_recv_msg(id, 0, d), CM_PEERCLOSED) << "an empty record at the end";
  EXPECT_EQ(ms_destroy_connection(id), 0);

  // Starts at -1 to show that a failed creation sets the id to 0.
  int missing = -1;
  EXPECT_EQ(ms_create_connection(0, nullptr, 0, (dir_ + "/none").c_str(), 0, nullptr, MS_CONN_FILE | MS_CONN_FILE_IN,
                                 0, 0, 0, commands, 0, &missing),
            1031);
  EXPECT_EQ(missing, 0);
  int out = 0;
  // "STDOUT" stands for the process's own output, not a file of that name. Destroying the
  // connection must leave descriptor 1 open, as the test program goes on writing to it.
  ASSERT_EQ(ms_create_connection(0, nullptr, 0, "STDOUT", 0, nullptr, MS_CONN_FILE | MS_CONN_FILE_OUT, 0, 0, 0,
                                 commands, 0, &out),
            0);
  EXPECT_EQ(ms_destroy_connection(out), 0);
  EXPECT_NE(::fcntl(1, F_GETFD), -1) << "standard output stays open";

  char text[] = "a b  c";
  // Three words and the closing null take up all four places. The two spaces in a row do not
  // produce an empty word.
  char* argv[4];
  int count = 0;
  // msg_init had switched standard error off, and the warning could not be captured without this.
  msg_setopt("STDERR_MSGCLASS=*");
  testing::internal::CaptureStderr();
  EXPECT_EQ(ms_create_argv(text, 3, " ", &count, argv), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count, 3);
  EXPECT_STREQ(argv[2], "c");
  EXPECT_EQ(argv[3], nullptr);
  EXPECT_NE(err.find("QRN---1507W"), std::string::npos) << err;
  MEM_free(d);
}

TEST_F(Runtime, EventsEnterNewConnectionsAndDropUnknownHandles) {
  ASSERT_EQ(msg_init(catalogue().c_str(), (dir_ + "/m.log").c_str(), "MODULE=tlvtest STDERR_MSGCLASS="), 0);
  int server = 0;
  ASSERT_EQ(ms_create_connection(0, nullptr, 0, "vhevents", CM_KIND_REUSABLE, nullptr,
                                 MS_CONN_REGISTER | MS_CONN_TESSCOMM, 0, 0, 0, table, 0, &server),
            0);
  unsigned short port = 0;
  EXPECT_EQ(ms_conn_data_access(server, &port, 7, 1), 0);
  EXPECT_NE(port, 0) << "a reusable registration takes its listening port";
  int client = CM_NOHANDLE;
  // The client connects from its own thread so that this one is free to take the connection event
  // while the connect is under way.
  std::thread t([&] { EXPECT_EQ(cm_ap_connect_str("127.0.0.1", "vhevents", CM_KIND_REUSABLE, "client x", &client), 0); });
  int event = 0, id = 0;
  // The -1 waits on all connections at once; the id that comes back is that of the newly created
  // one, not of the registration.
  EXPECT_EQ(ms_get_event(-1, 5000, &event, &id), 0);
  t.join();
  EXPECT_EQ(event, CM_EV_CONNECTION);
  ms_connection* accepted = nullptr;
  ASSERT_EQ(ms_find_connection(ms_conn_hndl, 1, id, &accepted), 0);
  EXPECT_EQ(accepted->type_flags, static_cast<unsigned>(MS_CONN_TESSCOMM | MS_CONN_ACCEPT));
  // The module name is the first word of the "client x" that the other side sent.
  EXPECT_STREQ(accepted->modname, "client");
  // The client's handle was opened directly in the communication layer and belongs to no
  // connection record. Data arriving on it therefore wakes the wait below without an owner, and
  // the handle is closed.
  ASSERT_EQ(cm_send_rec(accepted->handle, "x", 1, nullptr), 0);
  id = -1;
  EXPECT_EQ(ms_get_event(-1, 5000, &event, &id), CM_CLOSED) << "data on a handle of no connection";
  EXPECT_EQ(id, 0);
  EXPECT_EQ(cm_send_rec(client, "y", 1, nullptr), CM_NOTHANDLE) << "that handle was closed";
  // Waiting on one connection with nothing pending runs into its 10 ms limit, while an unknown id
  // fails with 100 straight away.
  EXPECT_EQ(ms_get_event(server, 10, &event, &id), CM_TIMEOUT);
  EXPECT_EQ(ms_get_event(12345, 10, &event, &id), 100);
  EXPECT_EQ(ms_destroy_connection(accepted->id), 0);
  EXPECT_EQ(ms_destroy_connection(server), 0);
}

TEST_F(Runtime, TablesStatisticsAndActivity) {
  ASSERT_EQ(msg_init(catalogue().c_str(), (dir_ + "/m.log").c_str(), "MODULE=tlvtest STDERR_MSGCLASS="), 0);
  std::string dump = dir_ + "/tables.txt";
  FILE* f = std::fopen(dump.c_str(), "w");
  ms_dump_msg_table("tlvtest", f, table);
  ms_dump_cmd_table("tlvtest", f, commands);
  std::fclose(f);
  std::string text = slurp(dump);
  EXPECT_NE(text.find("Module tlvtest handles the following TESSCOMM messages:\n"), std::string::npos);
  // The expected row uses the widths of the table: the name is padded or cut to 50 characters,
  // followed by the size and by YES for each of the three functions present.
  char row[128];
  std::snprintf(row, sizeof row, "%-50.50s %10ld %5.5s %5.5s %5.5s\n", "request_status",
                static_cast<long>(sizeof(mdat_request_status)), "YES", "YES", "YES");
  EXPECT_NE(text.find(row), std::string::npos) << text;
  std::snprintf(row, sizeof row, "%-50.50s %5.5s\n", "QUIT", "NO");
  EXPECT_NE(text.find(row), std::string::npos) << text;

  tessrt::setClock(testNow);
  // A fixed clock makes the elapsed times exact: the connection is created at 5000 and asked about
  // at 5030.
  g_now = 5000;
  int id = 0;
  ASSERT_EQ(ms_create_connection(0, nullptr, 0, "bare", 0, nullptr, 0, 0, 0, 0, table, 0, &id), 0);
  ms_connection* c = nullptr;
  ASSERT_EQ(ms_find_connection(ms_conn_hndl, 1, id, &c), 0);
  ms_msgd d{};
  d.type = 3580;
  d.length = 10;
  // Fills the hundred slots with types 1 to 100, so type 3580 finds neither a slot of its own nor
  // a free one.
  for (int slot = 0; slot < 100; ++slot) {
    ms_msgd other{};
    other.type = static_cast<short>(slot + 1);
    other.length = 1;
    ms_update_msg_stats(c, 0, &other);
  }
  ms_update_msg_stats(c, 1, &d);
  EXPECT_EQ(c->stats[99].type, 100);
  EXPECT_EQ(c->stats[99].received, 0) << "a type without a free slot is not counted";
  g_now = 5030;
  long sinceConnect = 0, sinceActivity = 0, sinceSend = 0, sinceRecv = 0;
  EXPECT_EQ(ms_get_connection_activity(id, &sinceConnect, &sinceActivity, &sinceSend, &sinceRecv), 0);
  EXPECT_EQ(sinceConnect, 30);
  // Means that no activity has taken place; updating the statistics by hand does not count as
  // such.
  EXPECT_EQ(sinceActivity, -1);
  char host[4];
  EXPECT_EQ(ms_get_peer_addr(id, host, sizeof host), 0);
  EXPECT_EQ(ms_destroy_connection(id), 0);
  EXPECT_EQ(ms_get_connection_activity(id, &sinceConnect, nullptr, nullptr, nullptr), 100);
}

// The message log so far (it is written through a buffer).
std::string logged(const std::string& log) {
  msg_flushlog();
  return slurp(log);
}

size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Moves on by one character, not by the length of the match, so overlapping matches would count
  // as well.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(Runtime, RetryingConnectsTryOnceMoreThanTheCountAndStopAtSuccess) {
  std::string log = dir_ + "/m.log";
  ASSERT_EQ(msg_init(catalogue().c_str(), log.c_str(), "MODULE=tlvtest STDERR_MSGCLASS="), 0);
  // The number of attempts is the retry count plus one: 2 gives three. A count of -1 gives none,
  // so the call returns 1 without a failure in the log.
  struct Case {
    int retries, tries, rc;
  } cases[] = {{-1, 0, 1}, {0, 1, CM_REFUSED}, {2, 3, CM_REFUSED}};
  for (const Case& k : cases) {
    // The log keeps growing over the cases, so only the difference to this earlier count belongs
    // to the call.
    size_t before = countOf(logged(log), "CM_AP_CONNECT_PLIM failed");
    int handle = 7;
    EXPECT_EQ(ms_establish_connection_w_retry(0, "127.0.0.1", "vhnobody", CM_KIND_SINGLE, &handle, k.retries), k.rc)
        << k.retries;
    EXPECT_EQ(countOf(logged(log), "CM_AP_CONNECT_PLIM failed") - before, static_cast<size_t>(k.tries)) << k.retries;
    if (k.tries > 0) EXPECT_EQ(handle, CM_NOHANDLE) << k.retries;
  }

  // A peer that answers at once: one attempt, no failure reported. The server accepts one client
  // only, so an attempt after the success would wait for ever.
  int listening = CM_NOHANDLE;
  // The first line holds the name and version sent to a connecting client. It is an array because
  // the call takes a pointer to writable text.
  char peer[] = "srv 2.2/7\nx86\nt\nd";
  ASSERT_EQ(cm_ap_register_str("vhretry", CM_KIND_REUSABLE, peer, &listening), 0);
  int served = CM_NOHANDLE;
  std::thread server([&] { EXPECT_EQ(cm_ap_accept(listening, 10000, &served), 0); });
  size_t before = countOf(logged(log), "failed");
  int handle = CM_NOHANDLE;
  EXPECT_EQ(ms_establish_connection_w_retry_plim(0, "127.0.0.1", "vhretry", CM_KIND_REUSABLE, &handle, 2, 0), 0);
  server.join();
  EXPECT_NE(handle, CM_NOHANDLE);
  EXPECT_EQ(countOf(logged(log), "failed"), before);
  cm_closesocket(handle);
  cm_closesocket(served);
  cm_closesocket(listening);
}

TEST_F(Runtime, ConnectCompleteEventChecksThePeersVersion) {
  std::string log = dir_ + "/m.log";
  ASSERT_EQ(msg_init(catalogue().c_str(), log.c_str(), "MODULE=tlvtest STDERR_MSGCLASS="), 0);
  vhdebug = 1;
  struct Case {
    // The first peer also sends a fifth line with parameters, which must reach the connection
    // record; the second has a version that is refused with 20.
    const char* service;
    const char* peer;
    int rc;
  } cases[] = {{"vhlater", "srv 2.2/9\nx86\nt\nd\nmode=fast", 0}, {"vhnewer", "srv 2.3/4.1\nx86\nt\nd", 20}};
  for (const Case& k : cases) {
    std::string peer = k.peer;
    int listening = CM_NOHANDLE;
    ASSERT_EQ(cm_ap_register_str(k.service, CM_KIND_REUSABLE, peer.data(), &listening), 0);
    unsigned short listenPort = 0;
    ASSERT_EQ(cm_getsockport(listening, &listenPort), 0);
    int id = 0;
    // A non-blocking connect returns CM_PENDING and still hands out a usable id, by which the
    // event is awaited below.
    ASSERT_EQ(ms_create_connection(0, "127.0.0.1", 0, k.service, CM_KIND_REUSABLE, nullptr,
                                   MS_CONN_NBCONNECT | MS_CONN_TESSCOMM, 4000, 6000, 0, table, 0, &id),
              CM_PENDING);
    ASSERT_NE(id, 0);
    ms_connection* c = nullptr;
    ASSERT_EQ(ms_find_connection(ms_conn_hndl, 1, id, &c), 0);
    EXPECT_STREQ(c->modversion, "") << "nothing is read before the connect completes";
    int served = CM_NOHANDLE;
    // The accept runs on a thread so that the handshake can finish while this thread waits in
    // ms_get_event. It must be joined before served is read.
    std::thread server([&] { EXPECT_EQ(cm_ap_accept(listening, 10000, &served), 0); });
    int event = 0, eventId = 0;
    EXPECT_EQ(ms_get_event(id, 10000, &event, &eventId), k.rc) << k.service;
    server.join();
    // The event is reported even when the version check fails, so a caller has to look at the
    // return code as well.
    EXPECT_EQ(event, CM_EV_CONNECTED);
    EXPECT_EQ(eventId, id);
    std::string text = logged(log);
    char line[160];
    std::snprintf(line, sizeof line, "Connection %d completed: type(0x%x) module(%s) host(127.0.0.1)", id,
                  MS_CONN_NBCONNECT | MS_CONN_TESSCOMM, k.service);
    EXPECT_NE(text.find(line), std::string::npos) << text;
    if (k.rc == 0) {
      EXPECT_STREQ(c->modversion, "2.2/9");
      EXPECT_STREQ(c->modparms, "mode=fast");
      // The connection was created with port 0 and learns the real one when the connect completes.
      EXPECT_EQ(c->port, listenPort);
      ASSERT_EQ(cm_send_rec(served, "x", 1, nullptr), 0);
      EXPECT_EQ(ms_get_event(id, 5000, &event, &eventId), 0) << "the connection carries data now";
      EXPECT_EQ(event, CM_EV_DATA);
    } else {
      EXPECT_EQ(c->handle, CM_NOHANDLE) << "a peer of another version is closed";
      EXPECT_NE(text.find("2.3/4.1"), std::string::npos) << text;
    }
    // A refused peer loses its socket but the record remains, so it is destroyed in both cases.
    EXPECT_EQ(ms_destroy_connection(id), 0);
    cm_closesocket(served);
    cm_closesocket(listening);
  }
}

TEST_F(Runtime, DumpsReportConnectionsFromDebugLevelSeven) {
  std::string log = dir_ + "/m.log";
  ASSERT_EQ(msg_init(catalogue().c_str(), log.c_str(), "MODULE=tlvtest STDERR_MSGCLASS="), 0);
  EXPECT_EQ(ms_dump_all_connections(0), 0) << "an empty table";
  tessrt::setClock(testNow);
  g_now = localNoon(2026, 12, 10);
  int first = 0, second = 0;
  // Connections without flags open no socket, so the dump can be checked field by field without a
  // peer.
  ASSERT_EQ(ms_create_connection(3, "db1", 0, "alpha", 0, nullptr, 0, 0, 0, 0, nullptr, 0, &first), 0);
  ASSERT_EQ(ms_create_connection(4, "db2", 0, "beta", 0, nullptr, 0, 0, 0, 0, nullptr, 0, &second), 0);
  ms_connection* c = nullptr;
  ASSERT_EQ(ms_find_connection(ms_conn_hndl, 1, first, &c), 0);
  // The counters are set by hand to give the dump known numbers. The receive and activity times
  // are left alone, so the dump prints them as NONE.
  c->sent = 5;
  c->received = 6;
  c->last_send = g_now + 1;

  vhdebug = 6;
  EXPECT_EQ(ms_dump_connection(first), 0);
  EXPECT_EQ(logged(log).find("Type("), std::string::npos) << "nothing below level seven";

  vhdebug = 7;
  EXPECT_EQ(ms_dump_connection(first), 0);
  time_t sent = g_now + 1;
  // The time text is 24 characters long before its newline. Each is copied into a string of its
  // own at once, before the next call.
  std::string connected = std::string(vh_ctime(&g_now)).substr(0, 24);
  std::string sentText = std::string(vh_ctime(&sent)).substr(0, 24);
  char expected[1024];
  std::snprintf(expected, sizeof expected,
                "Connection %d: Type(UNKNOWN), Version(0), Status(0), Socket(%d)\n\tConnected to: Module(alpha, "
                "Version ) @ Host(db1) on Port (0)\n\tActivity: Connect time(%s), Last activity time(NONE)\n\t    "
                "      Last send time(%s), Last receive time (NONE)\n\t          Messages sent(5), Messages received "
                "(6)\n",
                first, CM_NOHANDLE, connected.c_str(), sentText.c_str());
  std::string text = logged(log);
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_EQ(ms_dump_connection(12345), 100);

  // The type name: the library flags in the order register, accept, connect, non-blocking
  // connect, reconnect, raw, non-blocking raw; then the plain library, NDMP and file kinds.
  struct Name {
    unsigned flags;
    const char* name;
  } names[] = {{0x1 | 0x8, "TESSCOMM-REGISTER"},
               {0x8 | 0x2, "TESSCOMM-ACCEPT"},
               {0x2 | 0x4, "TESSCOMM-CONNECT"},
               {0x1000004, "TESSCOMM-NBCONNECT"},
               {0x40 | 0x10, "TESSCOMM-RECONNECT"},
               {0x10 | 0x20, "TESSCOMM-RAW"},
               {0x20, "TESSCOMM-NBRAW"},
               {0x1000000, "TESSCOMM"},
               {0x2000000, "NDMP"},
               {0x4000000 | 0x100, "FILE"},
               {0x100, "UNKNOWN"}};
  for (const Name& n : names) {
    c->type_flags = n.flags;
    size_t before = countOf(logged(log), std::string("Type(") + n.name + ")");
    EXPECT_EQ(ms_dump_connection(first), 0);
    EXPECT_EQ(countOf(logged(log), std::string("Type(") + n.name + ")"), before + 1) << n.name;
  }
  // The flags go back to 0 before the connections are destroyed, since this one has neither a
  // socket nor a file to match the last names.
  c->type_flags = 0;

  size_t alpha = countOf(logged(log), "Module(alpha,"), beta = countOf(logged(log), "Module(beta,");
  // Running off the end of the list leaves its status 9 as the result, so it is no failure here;
  // with an empty table the same call gave 0.
  EXPECT_EQ(ms_dump_all_connections(0), 9) << "the status after the last connection";
  text = logged(log);
  EXPECT_EQ(countOf(text, "Module(alpha,"), alpha + 1);
  EXPECT_EQ(countOf(text, "Module(beta,"), beta + 1);
  EXPECT_LT(text.rfind("Module(beta,"), text.rfind("Module(alpha,")) << "in the table's order, the newest first";
  EXPECT_EQ(ms_dump_all_connections(9999), -1) << "a list that does not exist";
  EXPECT_NE(logged(log).find("varn_list_size failed (rc -1)"), std::string::npos);
  EXPECT_EQ(ms_destroy_connection(first), 0);
  EXPECT_EQ(ms_destroy_connection(second), 0);
}

TEST_F(Runtime, PeerStringsAndVersions) {
  char buffer[256];
  EXPECT_EQ(ms_set_peer_connect_data("mod", "2.2/4.1", "x86", "t", "d", "p1", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "mod 2.2/4.1\nx86\nt\nd\np1");
  // The text has 22 characters and needs 23 bytes with its zero, so 22 is one too few.
  EXPECT_EQ(ms_set_peer_connect_data("mod", "2.2/4.1", "x86", "t", "d", "p1", buffer, 22), 26);
  // Without parameters the last newline goes too, leaving 19 characters: 20 bytes are just enough
  // and 19 are refused.
  EXPECT_EQ(ms_set_peer_connect_data("mod", "2.2/4.1", "x86", "t", "d", nullptr, buffer, 20), 0);
  EXPECT_EQ(ms_set_peer_connect_data("mod", "2.2/4.1", "x86", "t", "d", nullptr, buffer, 19), 26);
}

}  // namespace TALVANE_UNITY_ID
