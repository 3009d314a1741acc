// FTP and Secure FTP connections and remote files against real servers on loopback, driven
// directly (no task): the failures the engine reports through them and the writes a lost session
// must not lose.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/RemoteFileAccess/ByteStreamIO.h"
#include "common/RemoteFileAccess/RemoteConnectionFactories.h"
#include "common/RemoteFileAccess/RemoteServerConnectionInterface.h"
#include "common/RemoteFileAccess/tests/RemoteServers.h"

namespace TALVANE_UNITY_ID {

// Runs Secure FTP and FTP connections against real servers that are started once for the suite.
// The work of a test happens in a child process under the throwaway user, where a failed gtest
// check would not reach the parent. So the child gathers its results in one string, parts divided
// by semicolons, and the parent compares that string. SetUp skips or fails a test before it
// touches servers that are not running.
std::unique_ptr<RemoteServers> servers;

// Method 1 is logon by password, which has to be passed scrambled. No port is given, as the
// connection goes to port 22.
std::unique_ptr<RemoteServerConnectionInterface> secureConnection(const std::string& password) {
  return std::unique_ptr<RemoteServerConnectionInterface>(
      newSecureFtpServerConnection("127.0.0.1", servers->user, 1, scramble_string(password)));
}

std::unique_ptr<RemoteServerConnectionInterface> ftpConnection() {
  const std::string texts[4] = {"127.0.0.1:" + servers->ftpPort, servers->user,
                                scramble_string(servers->password), ""};
  return std::unique_ptr<RemoteServerConnectionInterface>(newFtpServerConnection(texts));
}

// Gives number/severity and then the arguments, for example "2892/2 no-such-set", so that a
// message fits into the child's answer string.
std::string describe(BasicExceptionMessage* message) {
  if (message == nullptr) return "none";
  std::string text = std::to_string(message->getMessageNumber()) + "/" +
                     std::to_string(message->getSeverity());
  for (int i = 0; i < message->getArgumentCount(); ++i) text += " " + message->getArgument(i);
  return text;
}

// Ends the server side of the user's Secure FTP sessions (the unprivileged sshd processes).
void dropSessions() {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return;
  while (dirent* entry = readdir(proc)) {
    const std::string pid = entry->d_name;
    // Entries of /proc that are not all digits are not processes.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    struct stat status {};
    // A process can end between readdir and stat, so a failed stat is passed over. The uid check
    // spares the listening sshd, which runs under another user; killing that would stop the server
    // for later tests.
    if (stat(("/proc/" + pid).c_str(), &status) != 0 || status.st_uid != getuid()) continue;
    const std::string command = RemoteServers::read("/proc/" + pid + "/comm");
    // The text of comm ends in a newline, so a comparison with the whole name would fail; the
    // prefix also takes longer names that begin with sshd.
    if (command.rfind("sshd", 0) == 0) kill(std::stoi(pid), SIGKILL);
  }
  closedir(proc);
  // Gives the closed connections time to show on the client side before isConnected is asked.
  usleep(300000);
}

class ServerConnectionTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string root = TALVANE_TEST_DATA;
    root = root.substr(0, root.rfind("/common/RemoteFileAccess/tests/data"));
    servers = std::make_unique<RemoteServers>(root + "/common/RemoteFileAccess/tests/data");
  }
  static void TearDownTestSuite() { servers.reset(); }
  void SetUp() override {
    // A server that should have started and did not fails the test; a machine that cannot run one
    // merely skips it.
    if (!servers->failure.empty()) FAIL() << servers->failure;
    if (!servers->started) GTEST_SKIP() << servers->skipReason;
  }
};

// A session lost after bytes went out fails the next open of the file instead of reopening it,
// which would truncate what was written.
TEST_F(ServerConnectionTest, LostSessionNeverTruncatesAWrittenFile) {
  const std::string path = servers->home + "/partial.out";
  const std::string answer = servers->runAsUser([&] {
    auto connection = secureConnection(servers->password);
    std::string report = "connect " + std::to_string(connection->connect()) + ";";
    int status = 0;
    std::unique_ptr<ByteStreamIO> file(connection->openRemoteFile(path, 0, &status));
    const std::string bytes(1000, 'a');
    int count = 0;
    report += file->write(bytes.data(), 1000, &count) ? "wrote " + std::to_string(count) + ";"
                                                       : "write failed;";
    // The 1000 bytes have been counted as written by now, which is the condition under which a
    // reopen must be refused.
    dropSessions();
    report += connection->isConnected() ? "alive;" : "lost;";
    report += file->openForWriting() ? "reopened;" : "refused;";
    bool hasError = false;
    file->getLastErrorText(&hasError, nullptr);
    report += hasError ? "error" : "no error";
    file->close();
    return report;
  });
  // The part up to the first semicolon is cut off because connect may give 0 or 1, depending on
  // whether an earlier test already added the host key.
  EXPECT_EQ(answer.substr(answer.find(';') + 1), "wrote 1000;lost;refused;error") << answer;
  // Read by the parent from the server's disk: a reopen that truncated would leave fewer than 1000
  // bytes.
  EXPECT_EQ(RemoteServers::read(path), std::string(1000, 'a'));
}

TEST_F(ServerConnectionTest, ReportsFailuresOfSecureFtpConnections) {
  const std::string answer = servers->runAsUser([&] {
    std::string report;
    auto refused = secureConnection("not-it");
    report += std::to_string(refused->connect());
    report += " " + describe(refused->getLastErrorMessage()) + ";";
    auto connection = secureConnection(servers->password);
    connection->connect();
    // Success would put "deleted;" into the answer; the failure expected adds nothing, and the
    // message that follows names the path.
    report += connection->deleteRemoteFile(servers->home + "/absent") ? "deleted;" : "";
    report += describe(connection->getLastErrorMessage()) + ";";
    double size = 0;
    servers->writeUserFile("sized", std::string(12345, 's'), 0644);
    report += connection->getRemoteFileSize(servers->home + "/sized", &size)
                  ? std::to_string(static_cast<long>(size))
                  : "no size";
    report += ";";
    // Starts at 7 so that the 7 in the answer shows that opening left status untouched.
    int status = 7;
    std::unique_ptr<ByteStreamIO> file(connection->openRemoteFile("x", 0, &status));
    report += std::to_string(status) + ";";
    // Method 2 takes the name of a key set, unscrambled. An unknown name makes connect return 2
    // with the name as the message's argument.
    auto keyed = std::unique_ptr<RemoteServerConnectionInterface>(
        newSecureFtpServerConnection("127.0.0.1", servers->user, 2, "no-such-set"));
    report += std::to_string(keyed->connect());
    report += " " + describe(keyed->getLastErrorMessage());
    return report;
  });
  EXPECT_EQ(answer, "2 2785/2;365/1 " + servers->home + "/absent;12345;7;2 2892/2 no-such-set");
}

// A read of a file that cannot be retrieved fails with the server's reason: a download that
// never started is not an empty file.
TEST_F(ServerConnectionTest, FtpReadOfAMissingFileFails) {
  const std::string answer = servers->runAsUser([&] {
    auto connection = ftpConnection();
    std::string report = std::to_string(connection->connect()) + ";";
    int status = 0;
    // Opening hands back a file object even though the remote file is absent; the failure shows at
    // the first read.
    std::unique_ptr<ByteStreamIO> file(
        connection->openRemoteFile(servers->home + "/absent", 0, &status));
    char buffer[100];
    int count = -1;
    report += file->read(buffer, sizeof buffer, &count) ? "read;" : "failed;";
    report += std::to_string(count) + ";";
    bool hasError = false;
    const std::string* text = file->getLastErrorText(&hasError, nullptr);
    // The first four characters are the reply code and the blank behind it, "550 ", which leaves
    // out the server's own wording.
    report += text->substr(0, 4);
    file->close();
    std::string type;
    report += connection->getSystemType(type) ? ";" + type : ";no type";
    report += connection->isMvsDataSet("/TLV_FTP_MVS/A/B") ? ";mvs" : ";not mvs";
    return report;
  });
  EXPECT_EQ(answer, "0;failed;0;550 ;UNIX;not mvs");
}

}  // namespace TALVANE_UNITY_ID
