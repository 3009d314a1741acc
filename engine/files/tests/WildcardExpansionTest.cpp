// Wildcard sources end to end through the command program: a pattern reads the plain files it
// matches in name order (directories and hidden names left out); a pattern whose directory
// cannot be read is reported with the system's text.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/files/tests/CommandRunFolder.h"

namespace {

class WildcardSources : public talvane_test::CommandRunFolder {
 protected:
  WildcardSources() : CommandRunFolder("tlv_wildcard") {}

  int run(const std::string& pattern, std::string* log, const std::string& prefix = "") {
    write("job.task", "/INFILE " + pattern +
                          " EXPANDWILDCARDS STREAM LF\n/KEYS 1 CHARACTER 2\n"
                          "/OUTFILE out.txt STREAM LF\n");
    const int status = shell("cd '" + dir_ + "' && " + prefix + " '" + program_ +
                                 "' < job.task > job.log 2>&1");
    *log = read("job.log");
    return status;
  }
};

TEST_F(WildcardSources, APatternReadsItsPlainFilesAndSkipsDirectoriesAndHiddenNames) {
  ASSERT_EQ(mkdir((dir_ + "/d").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir_ + "/d/c.txt").c_str(), 0700), 0);
  write("d/b.txt", "b2\nb1\n");
  write("d/a.txt", "a2\na1\n");
  write("d/.hidden.txt", "h1\n");
  write("d/e.dat", "e1\n");
  std::string log;
  ASSERT_EQ(run("d/*.txt", &log), 0) << log;
  EXPECT_EQ(read("out.txt"), "a1\na2\nb1\nb2\n");
  EXPECT_NE(log.find("Records read:                          4"), std::string::npos) << log;
}

TEST_F(WildcardSources, APatternWithoutMatchesEndsTheTask) {
  ASSERT_EQ(mkdir((dir_ + "/d").c_str(), 0700), 0);
  std::string log;
  EXPECT_EQ(run("d/*.txt", &log), 2);
  EXPECT_NE(log.find("source file pattern \"d/*.txt\" does not match any files"),
            std::string::npos)
      << log;
}

TEST_F(WildcardSources, AnUnreadableDirectoryIsReportedWithTheSystemsText) {
  // Root reads every directory: the run then goes as an unprivileged user.
  std::string prefix;
  if (geteuid() == 0) {
    if (shell("command -v setpriv > /dev/null") != 0) GTEST_SKIP() << "no setpriv to drop root";
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    // A build folder under a private directory cannot be reached by that user at all.
    if (shell(prefix + " test -r '" + std::string(TALVANE_BINARY_DIR) + "/libtalvane.so'") != 0) {
      GTEST_SKIP() << "the build folder cannot be read by an unprivileged user";
    }
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  }
  ASSERT_EQ(mkdir((dir_ + "/locked").c_str(), 0700), 0);
  write("locked/a.txt", "a1\n");
  ASSERT_EQ(chmod((dir_ + "/locked").c_str(), 0), 0);
  std::string log;
  EXPECT_NE(run("locked/*.txt", &log, prefix), 0);
  EXPECT_NE(log.find("(WCERR) an error occurred while retrieving the list of files that match "
                     "the source file pattern \"locked/*.txt\""),
            std::string::npos)
      << log;
  // The system's text in the locale's language, as the program and this test share it.
  EXPECT_NE(log.find(std::string("(SYSTEM) ") + std::strerror(EACCES)), std::string::npos) << log;
  EXPECT_FALSE(log.find("LeakSanitizer") != std::string::npos) << log;
}

}  // namespace
