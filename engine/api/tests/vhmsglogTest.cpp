// The message log: files the caller names, streams handed in, and standard error.
#include "engine/api/vhmsglog.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/api/tests/CallFilesFixture.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"

namespace {

// Checks where messages go when the log is a file named by path or a stream handed in by the
// caller. Test bodies go through run(), which enters a wrapped call on the fixture's handle_, and
// the outcome is examined once that call has returned. Where written text is inspected,
// endAllInvocations() comes first, and only then is the file read or the stream rewound.
class MessageLog : public CallFilesTest {
 protected:
  CallOutcome run(const CallBody& body) { return callMapped(body, StatePair{0, 7}, &handle_); }
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  int handle_ = 0;
};

void openLog(const std::string& path) {
  vhmsglog_open_for_text_task(path.data(), static_cast<int>(path.size()));
}

void warn(const char* name) {
  vhperr(2167, 2, nullptr, 1, kInsertText, name, static_cast<int>(std::strlen(name)));
}

TEST_F(MessageLog, ALogInAMissingDirectoryEndsTheCallWith3171) {
  std::string path = dir_ + "/missing/log";
  CallOutcome outcome = run([&](StateRecord*) { openLog(path); });
  EXPECT_EQ(outcome.returned, -1);
  EXPECT_EQ(outcome.result.errorNumber, 3171);
  std::string text = outcome.result.text;
  EXPECT_NE(text.find("(LOGOPFL) unable to open log file \"" + path + "\""), std::string::npos)
      << text;
  // The directory is never created, so opening fails with ENOENT; comparing with strerror avoids
  // fixing one platform's wording.
  EXPECT_NE(text.find(std::strerror(ENOENT)), std::string::npos) << text;
  EXPECT_FALSE(vhinvocation_is_valid(handle_) && handle_ != 0);
}

TEST_F(MessageLog, NamingASecondLogClosesTheFirstAndBothAppend) {
  std::string first = dir_ + "/first";
  std::string second = dir_ + "/second";
  {
    // The second log exists beforehand with a line in it, so an open that truncated the file would
    // lose "kept".
    std::ofstream out(second);
    out << "kept\n";
  }
  run([&](StateRecord*) {
    openLog(first);
    warn("a");
    openLog(second);
    warn("b");
    EXPECT_EQ(vhmsglog_current()->owned, 1);
    EXPECT_EQ(std::string(vhmsglog_current()->name), second);
  });
  endAllInvocations();
  EXPECT_EQ(read(first), "Talvane : (LOGCLFL) unable to close log file \"a\"\n");
  EXPECT_EQ(read(second), "kept\nTalvane : (LOGCLFL) unable to close log file \"b\"\n");
}

TEST_F(MessageLog, AStreamHandedInIsNeverClosedByTheEngine) {
  FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  run([&](StateRecord*) {
    // A null argument clears the setting, and the stream then falls back to standard error.
    vhmsglog_new(nullptr);
    EXPECT_EQ(vhmsglog_is_set(), 0);
    EXPECT_EQ(vhmsglog_stream(), stderr);
    vhmsglog_new(&stream);
    EXPECT_EQ(vhmsglog_stream(), stream);
    vhmsglog_close();
    // Closing leaves a handed-in stream set, so the warning below still reaches it.
    EXPECT_EQ(vhmsglog_is_set(), 1);
    vhmsgctl_set_disposition(1);
    warn("c");
  });
  endAllInvocations();
  // Still open: writing and reading it back works (a closed stream would be a use after free).
  EXPECT_GT(std::fputs("after\n", stream), 0);
  // C requires repositioning between writing and reading on one stream.
  std::rewind(stream);
  char line[128];
  ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
  EXPECT_STREQ(line, "Talvane : (LOGCLFL) unable to close log file \"c\"\n");
  std::fclose(stream);
}

}  // namespace
