// Mainframe data sets and VSAM data sets as sources of a task, end to end through the command
// program against the scripted mainframe FTP stand-in of the remote-file component's tests.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/RemoteFileAccess/tests/MainframeStandIn.h"

namespace TALVANE_UNITY_ID {

std::unique_ptr<MainframeStandIn> standIn;

// Records behind 4-byte descriptor words, as a data set is retrieved with SITE RDW.
std::string withDescriptorWords(const std::vector<std::string>& records) {
  std::string bytes;
  for (const std::string& record : records) {
    // The length counts the descriptor word itself: "CCC" becomes 7, written high byte first as 00
    // 07, followed by two zero bytes.
    const size_t length = record.size() + 4;
    bytes += static_cast<char>(length >> 8);
    bytes += static_cast<char>(length & 0xff);
    // The count is needed here: a literal of zero bytes would be taken as an empty C string and
    // add nothing.
    bytes += std::string(2, '\0');
    bytes += record;
  }
  return bytes;
}

class MainframeSourcesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string root = TALVANE_TEST_DATA;
    root = root.substr(0, root.rfind("/engine/files/tests/data"));
    // The records are deliberately out of key order, so a correct output shows that they were
    // sorted and not just passed on.
    standIn = std::make_unique<MainframeStandIn>(
        root + "/common/RemoteFileAccess/tests/data",
        std::vector<std::pair<std::string, std::string>>{
            {"HLQ.SALES(FEB)", withDescriptorWords({"CCC", "AAAAA", "BB"})},
            {"HLQ.KSDS", withDescriptorWords({"R1", "R4", "R3", "R2", "R5"})}});
  }
  static void TearDownTestSuite() { standIn.reset(); }
  void SetUp() override {
    if (!standIn->skipReason.empty()) GTEST_SKIP() << standIn->skipReason;
    ASSERT_FALSE(standIn->port.empty()) << "the stand-in did not start";
    // With the old log gone, the commands found later belong to this test's own run.
    unlink(standIn->log.c_str());
    output_ = standIn->root + "/out.txt";
    unlink(output_.c_str());
  }

  // Runs the task after the connection statement; the exit status.
  int run(const std::string& task, std::string* messages) {
    const std::string file = standIn->root + "/task.txt";
    RemoteServers::write(file,
                         "/SERVERCONNECTION \"127.0.0.1:" + standIn->port +
                             "\" FTP USER \"jsmith\" \"secret9\" ALIAS mf\n" + task + "/END\n",
                         0600);
    const std::string command = "cd '" + standIn->root + "' && HOME='" + standIn->root + "' '" +
                                TALVANE_BINARY_DIR + "/tools/talvane/talvane' < '" + file +
                                "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) messages->append(buffer, n);
    // pclose waits for the program, so it comes after the pipe has been read to its end. Its
    // result is a wait status: an ended program gives its exit status, one killed by a signal
    // gives -1.
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string output_;
};

TEST_F(MainframeSourcesTest, ReadsADataSetWithItsDescriptorWords) {
  std::string messages;
  ASSERT_EQ(run("/INFILE /TLV_FTP_MVS/HLQ/SALES/FEB SERVERCONNECTION mf MAINFRAMEVARIABLE\n"
                "/KEYS 1 CHARACTER 5\n/OUTFILE out.txt STREAM LF\n",
                &messages),
            0)
      << messages;
  EXPECT_EQ(RemoteServers::read(output_), "AAAAA\nBB\nCCC\n");
  const std::vector<std::string> lines = standIn->logLines();
  // SITE RDW has to come before the retrieval, or the records arrive without their descriptor
  // words. The search for RETR therefore starts at the SITE line.
  const int site = MainframeStandIn::indexOf(lines, "SITE RDW");
  ASSERT_GE(site, 0) << RemoteServers::read(standIn->log);
  EXPECT_GT(MainframeStandIn::indexOf(lines, "RETR 'HLQ.SALES(FEB)'", site), site);
}

// The copy job takes the skip and the count; the records it skipped are not skipped again.
TEST_F(MainframeSourcesTest, CopiesAWindowOfAVsamDataSetThroughItsJob) {
  std::string messages;
  // Of R1, R4, R3, R2, R5 the window skips R1 and takes R4, R3, R2, which sort to R2, R3, R4. A
  // second skip on the received records would lose R4.
  ASSERT_EQ(run("/INFILE /TLV_FTP_MVS/HLQ/KSDS SERVERCONNECTION mf MAINFRAMEVSAM FSKIPRECORD 1 "
                "FSTOPAFTER 3\n/KEYS 1 CHARACTER 2\n/OUTFILE out.txt STREAM LF\n",
                &messages),
            0)
      << messages;
  EXPECT_EQ(RemoteServers::read(output_), "R2\nR3\nR4\n");
  const std::vector<std::string> lines = standIn->logLines();
  // This command switches the FTP session to the job interface, so its presence shows that a job
  // was used.
  EXPECT_GE(MainframeStandIn::indexOf(lines, "SITE file=jes"), 0);
  EXPECT_GE(MainframeStandIn::indexOf(lines, "SITE RDW"), 0);
}

TEST_F(MainframeSourcesTest, RefusesAVsamSourceThatIsNoDataSet) {
  std::string messages;
  // The source is a path in the mainframe's file system and not a data set name. The task must end
  // with a failure, and the two checks below make sure it is this one.
  EXPECT_NE(run("/INFILE /TLV_FTP_HFS/u/ksds SERVERCONNECTION mf MAINFRAMEVSAM\n"
                "/KEYS 1 CHARACTER 2\n/OUTFILE out.txt STREAM LF\n",
                &messages),
            0);
  EXPECT_NE(messages.find("(VSAMNTMF)"), std::string::npos) << messages;
  EXPECT_NE(messages.find("is not on a mainframe"), std::string::npos) << messages;
}

}  // namespace TALVANE_UNITY_ID
