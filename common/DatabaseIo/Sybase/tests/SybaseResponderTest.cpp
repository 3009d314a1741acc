// The Sybase connection through the project's wrapper over FreeTDS's Client-Library against the
// tests' TDS 5.0 responder (tools/talvane/tests/tds_responder.py, started on a free port of
// 127.0.0.1 and named in a freetds.conf the test writes): the version text the server answers
// tells ASE from IQ and chooses the type table the connection hands out, as no task of the
// command program asks for it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/DatabaseIo/ColumnTypeDescription.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseConnection.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseDriver.h"
#include "common/DatabaseIo/Sybase/tests/FreeTdsClient.h"
#include "common/DatabaseIo/tests/StandInDbms.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"

extern const char talvane_test_data_dir[];

namespace TALVANE_UNITY_ID {

namespace fs = std::filesystem;
using sybtest::FreeTdsClient;

class CollectingWriter : public MessageWriterInterface {
 public:
  void writeMessage(const StatusMessage& message) override { messages.push_back(message); }
  std::vector<StatusMessage> messages;
};

// The responder of one case in a folder of its own, named TDSTEST by the freetds.conf that
// FREETDSCONF points at while it runs; stopped and its folder removed at the end.
class Responder {
 public:
  explicit Responder(const std::string& version) {
    char pattern[] = "/tmp/sybase-responder.XXXXXX";
    folder_ = mkdtemp(pattern);
    std::ofstream(folder_ / "script.json")
        << R"({"version": ")" << version
        << R"(", "databases": ["sales"], "logins": {"u": "p"}})";
    std::string source = talvane_test_data_dir;
    source = source.substr(0, source.find("/common/DatabaseIo/Sybase/tests"));
    const std::string program = source + "/tools/talvane/tests/tds_responder.py";
    const std::string script = (folder_ / "script.json").string();
    const std::string log = (folder_ / "responder.log").string();
    const std::string port = (folder_ / "port").string();
    pid_ = fork();
    if (pid_ == 0) {
      execlp("python3", "python3", program.c_str(), script.c_str(), log.c_str(), port.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 600 && !fs::exists(folder_ / "port"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string number;
    std::ifstream(folder_ / "port") >> number;
    std::ofstream(folder_ / "freetds.conf")
        << "[TDSTEST]\n\thost = 127.0.0.1\n\tport = " << number << "\n\ttds version = 5.0\n";
    setenv("FREETDSCONF", (folder_ / "freetds.conf").c_str(), 1);
  }
  ~Responder() {
    unsetenv("FREETDSCONF");
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  // The requests logged so far, one a line.
  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    std::ifstream in(folder_ / "responder.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
};

TEST(SybaseOverFreeTds, TheServersVersionTextChoosesItsKindAndTypeTable) {
  FreeTdsClient client;
  ASSERT_TRUE(client.loaded());
  const struct {
    const char* version;
    int32_t kind;
    int64_t major, minor, third;
    size_t rows;
    const char* first;
  } cases[] = {
      {"Adaptive Server Enterprise/15.0.3/EBF 16548/P", SybaseDatabaseConnection::kAse, 15, 0, 3,
       26, "BINARY"},
      {"Sybase IQ/12.7.0/060309/P/ESD 5/Enterprise Linux64", SybaseDatabaseConnection::kIq, 12, 7,
       0, 34, "BIGINT"},
  };
  for (const auto& c : cases) {
    Responder responder(c.version);
    standin::RunEnvironment run;
    CollectingWriter writer;
    auto* context = new SybaseContext(client.wrapper());
    context->initialize();
    SybaseDatabaseConnection connection(context);
    connection.setExecutionEnvironment(run.get());
    DatabaseConnectionParameters p;
    p.connectionName = "syb";
    p.databaseName = "TDSTEST[sales]";
    p.userName = "u";
    p.password = scramble_string("p");
    p.authenticationKind = 2;
    int32_t kind = 0;
    connection.connect(p, kind, writer);
    EXPECT_EQ(connection.getServerKind(), c.kind) << c.version;
    EXPECT_EQ(connection.getMajorVersion(), c.major) << c.version;
    EXPECT_EQ(connection.getMinorVersion(), c.minor) << c.version;
    EXPECT_EQ(connection.getThirdVersion(), c.third) << c.version;
    std::vector<ColumnTypeDescription> types;
    connection.getColumnTypeDescription(types);
    ASSERT_EQ(types.size(), c.rows) << c.version;
    EXPECT_EQ(types.front().getTypeName(), c.first) << c.version;
    // The array form hands out the same table.
    ColumnTypeDescription* table = nullptr;
    int32_t count = 0;
    connection.getColumnTypeDescription(table, count);
    ASSERT_EQ(static_cast<size_t>(count), c.rows);
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(table[i].getTypeName(), types[static_cast<size_t>(i)].getTypeName());
    }
    delete[] table;
    std::vector<std::string> requests;
    for (const std::string& r : responder.requests()) {
      if (r != "language select @@spid ") requests.push_back(r);
    }
    ASSERT_GE(requests.size(), 2u) << c.version;
    EXPECT_EQ(requests[0], "login TDSTEST user u");
    EXPECT_EQ(requests[1], "language use sales");
    connection.disconnect();
  }
}

}  // namespace TALVANE_UNITY_ID
