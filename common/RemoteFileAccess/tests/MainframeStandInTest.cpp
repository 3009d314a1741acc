// Mainframe data sets and VSAM access through JES against a scripted stand-in of a mainframe's
// FTP server (data/mainframe_standin.py, over pyftpdlib), which logs every command it gets.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

#include "common/RemoteFileAccess/ByteStreamIO.h"
#include "common/RemoteFileAccess/RemoteConnectionFactories.h"
#include "common/RemoteFileAccess/RemoteServerConnectionInterface.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/RemoteFileAccess/tests/MainframeStandIn.h"
#include "common/RemoteFileAccess/tests/RemoteServers.h"

namespace TALVANE_UNITY_ID {

// Drives FTP connections against one scripted server shared by the suite and judges them by the
// data read and by the commands the server logged. A test connects, opens a remote file in some
// mode, reads it to the end and closes it, then looks up lines in the log. The log is removed
// before a test starts, so what is found there comes from that test. The VSAM tests also read the
// access log, which keeps the job texts and outputs.
std::unique_ptr<MainframeStandIn> standIn;

std::vector<std::string> logLines() { return standIn->logLines(); }

int indexOf(const std::vector<std::string>& lines, const std::string& line, int from = 0) {
  return MainframeStandIn::indexOf(lines, line, from);
}

std::unique_ptr<RemoteServerConnectionInterface> connectAs(const std::string& user) {
  // The texts are address with port, user, scrambled password and job card; the last one turns up
  // behind "//JSMITH1 JOB " in the submitted jobs.
  const std::string texts[4] = {"127.0.0.1:" + standIn->port, user, scramble_string("secret9"),
                                "(ACCT),'TALVANE TEST',CLASS=A"};
  std::unique_ptr<RemoteServerConnectionInterface> connection(newFtpServerConnection(texts));
  EXPECT_EQ(connection->connect(), 0);
  return connection;
}

// Reads until a successful read returns 0 bytes, which marks the end. A failed read clears ok and
// returns what had arrived, so callers must check ok as well as the data.
std::string readWhole(ByteStreamIO* file, bool* ok) {
  std::string data;
  char buffer[4096];
  *ok = true;
  for (;;) {
    int count = 0;
    if (!file->read(buffer, sizeof buffer, &count)) {
      *ok = false;
      break;
    }
    if (count == 0) break;
    data.append(buffer, static_cast<size_t>(count));
  }
  return data;
}

class MainframeStandInTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    standIn = std::make_unique<MainframeStandIn>(
        TALVANE_TEST_DATA, std::vector<std::pair<std::string, std::string>>{
                               {"HLQ.SALES(JAN)", "JANUARY SALES\n"},
                               {"HLQ.KSDS", "VSAM RECORDS OF HLQ.KSDS\n"}});
  }
  static void TearDownTestSuite() { standIn.reset(); }
  void SetUp() override {
    if (!standIn->skipReason.empty()) GTEST_SKIP() << standIn->skipReason;
    ASSERT_FALSE(standIn->port.empty()) << "the stand-in did not start";
    // A missing log reads as empty text, so removing it is enough to start afresh.
    unlink(standIn->log.c_str());
  }
};

TEST_F(MainframeStandInTest, RetrievesDataSetsWithOrWithoutDescriptorWords) {
  struct Case {
    int mode;
    const char* site;
    const char* type;
  };
  const Case cases[] = {{kRemoteModeRdw, "SITE RDW", "TYPE I"},
                        {kRemoteModeStream, "SITE NORDW", "TYPE I"},
                        {kRemoteModeText, "SITE NORDW", "TYPE A"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Two of the cases expect SITE NORDW; without a fresh log the line left by the stream case
    // would satisfy the text case.
    unlink(standIn->log.c_str());
    auto connection = connectAs("jsmith");
    EXPECT_TRUE(connection->isMvsDataSet("/TLV_FTP_MVS/HLQ/SALES/JAN"));
    EXPECT_FALSE(connection->isMvsDataSet("/TLV_FTP_HFS/u/x"));
    int status = 0;
    // Declared after the connection, so the file is destroyed before the connection it came from.
    std::unique_ptr<ByteStreamIO> file(
        connection->openRemoteFile("/TLV_FTP_MVS/HLQ/SALES/JAN", c.mode, &status));
    bool ok = false;
    EXPECT_EQ(readWhole(file.get(), &ok), "JANUARY SALES\n");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(file->close());
    const std::vector<std::string> lines = logLines();
    const int site = indexOf(lines, c.site);
    const int retrieve = indexOf(lines, "RETR 'HLQ.SALES(JAN)'");
    ASSERT_GE(site, 0);
    // SITE must reach the server before RETR, since it sets how the records of that transfer are
    // sent. For TYPE just its presence is checked.
    EXPECT_GT(retrieve, site);
    EXPECT_GE(indexOf(lines, c.type), 0);
  }
}

TEST_F(MainframeStandInTest, ReadsAVsamDataSetThroughJobs) {
  const std::string shared = standIn->root + "/shared_access.log";
  // Names the access log for this open. It is unset right afterwards, so the failing-job test
  // below gets a log file with a name of its own.
  setenv("TLVVSAMAccessLog", shared.c_str(), 1);
  auto connection = connectAs("jsmith");
  int status = 0;
  std::unique_ptr<ByteStreamIO> file(
      connection->openRemoteFile("/TLV_FTP_MVS/HLQ/KSDS", kRemoteModeVsam, &status));
  unsetenv("TLVVSAMAccessLog");
  EXPECT_EQ(status, 0);
  bool ok = false;
  EXPECT_EQ(readWhole(file.get(), &ok), "VSAM RECORDS OF HLQ.KSDS\n");
  EXPECT_TRUE(ok);
  EXPECT_TRUE(file->close());
  const std::string jobs = RemoteServers::read(shared);
  EXPECT_NE(jobs.find("//JSMITH1 JOB (ACCT),'TALVANE TEST',CLASS=A\n//VSAMQR"), std::string::npos)
      << jobs;
  // The LISTCAT spool is not of five pieces: the assumed size gives the space.
  EXPECT_NE(jobs.find("SPACE=(TRK,(2232,2232),RLSE)"), std::string::npos);
  EXPECT_NE(jobs.find("LISTCAT ENTRIES(HLQ.KSDS) ALLOCATION"), std::string::npos);
  struct stat state {};
  ASSERT_EQ(stat(shared.c_str(), &state), 0);
  EXPECT_EQ(state.st_mode & 0777, 0600u);
  const std::vector<std::string> lines = logLines();
  EXPECT_GE(indexOf(lines, "SITE file=jes"), 0);
  EXPECT_GE(indexOf(lines, "STOR JSMITH1"), 0);
  EXPECT_GE(indexOf(lines, "SITE RDW"), 0);
  // The copy was retrieved and deleted at the close.
  int deleted = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The number behind JSTLV varies from run to run, so the line is matched by its beginning, not
    // looked up whole with indexOf.
    if (lines[i].rfind("DELE 'JSMITH.JSTLV", 0) == 0) deleted = static_cast<int>(i);
  }
  EXPECT_GE(deleted, 0);
}

// A failing copy job: the read fails, and the reason is the job's own messages with the access
// log that keeps its texts (0600, left for the user).
TEST_F(MainframeStandInTest, ReportsAFailingCopyJobWithItsLog) {
  auto connection = connectAs("jsmith");
  int status = 0;
  std::unique_ptr<ByteStreamIO> file(
      connection->openRemoteFile("/TLV_FTP_MVS/HLQ/FAILING/KSDS", kRemoteModeVsam, &status));
  char buffer[100];
  // Starts at -1 so that the 0 expected below proves the failed read set it.
  int count = -1;
  EXPECT_FALSE(file->read(buffer, sizeof buffer, &count));
  EXPECT_EQ(count, 0);
  bool hasError = false;
  std::string logFile;
  // Copied out of the pointer, so the text does not depend on the file object.
  const std::string text = *file->getLastErrorText(&hasError, &logFile);
  EXPECT_TRUE(hasError);
  EXPECT_NE(text.find("IDC3300I ERROR OPENING HLQ.FAILING(KSDS)"), std::string::npos) << text;
  EXPECT_EQ(text.find("IEF236I"), std::string::npos) << text;
  ASSERT_FALSE(logFile.empty());
  // KSDS in the log's name is the last part of the path, which is mapped here as a member:
  // HLQ.FAILING(KSDS).
  EXPECT_NE(logFile.find("talvane_vsamAccessLog_KSDS_"), std::string::npos) << logFile;
  file->close();
  struct stat state {};
  // Looked up after close on purpose: the log has to outlive the file object, and the test removes
  // it itself at the end.
  ASSERT_EQ(stat(logFile.c_str(), &state), 0);
  EXPECT_EQ(state.st_mode & 0777, 0600u);
  EXPECT_NE(RemoteServers::read(logFile).find("*** JCL OUTPUT ***"), std::string::npos);
  unlink(logFile.c_str());
}

}  // namespace TALVANE_UNITY_ID
