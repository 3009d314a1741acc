// Trace settings from the environment and from a trace configuration file.
#include "common/Trace/TraceSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/Trace/tests/TraceTestSupport.h"

namespace {

// Checks how TraceSettingsImp takes its directory and levels from environment variables or a
// configuration file, and how it names the log file. The tests set variables, call make(), and
// compare the getters and the messages gathered in noted_ with what they expect. The process
// environment is shared by all of them, so it is cleared before and after each test. Variables are
// set ahead of make(), so that they are in place when the settings are created.
class TraceSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { clearTraceEnvironment(); }
  void TearDown() override { clearTraceEnvironment(); }

  // Empties noted_ first, so that a test calling this in a loop sees only the messages of its
  // current case. The notifier writes through a raw pointer to noted_, so the settings must not
  // outlive the fixture.
  std::unique_ptr<TraceSettingsImp> make() {
    noted_.clear();
    return std::unique_ptr<TraceSettingsImp>(
        TraceSettingsImp::create(vhtrace_builtin_settings_text(), new NotingNotifier(&noted_)));
  }
  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the settings look for it. Opening truncates, so each call replaces the former text.
  std::string configFile(const std::string& text) {
    const std::string path = scratch_.path + "/trace.cfg";
    std::ofstream(path) << text;
    setenv("TLVTraceConfig", path.c_str(), 1);
    return path;
  }
  // Returns a copy of the map, so indexing the result with a category that is not listed gives an
  // empty string; the failing rows of ConfigurationFileEntries rely on this.
  static std::map<std::string, std::string> levels(const TraceSettingsImp& settings) {
    std::map<std::string, std::string> out;
    settings.getCategoryLevels(out);
    return out;
  }

  std::vector<NotedMessage> noted_;
  ScratchDirectory scratch_;
};

TEST_F(TraceSettingsTest, NothingSetMeansOffWithoutAWord) {
  auto settings = make();
  EXPECT_FALSE(settings->isTracingEnabled());
  EXPECT_TRUE(noted_.empty());
  std::string directory;
  settings->getTraceDirectory(directory);
  EXPECT_EQ(directory, "");
}

// Rows in order: a directory alone enables tracing at level 0; a level without a directory gives
// message 2706 and no levels; TLV_TRACE_ALL=2 passes to each category without a variable of its
// own, while TLV_TRACE_DB=0 holds; "1x" and "abc" count as 0, but "-1" is kept.
TEST_F(TraceSettingsTest, EnvironmentLevelsAndInheritance) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> variables;
    bool enabled;
    std::vector<int> messages;
    std::map<std::string, std::string> levels;
  } cases[] = {
      {{{"TLVTraceDirectory", "/tmp"}},
       true,
       {},
       {{"TLV_TRACE_ALL", "0"}, {"TLV_TRACE_DB", "0"}, {"TLV_TRACE_ENV", "0"},
        {"TLV_TRACE_PLANNING", "0"}, {"TLV_TRACE_TIMES", "0"}}},
      {{{"TLV_TRACE_ALL", "2"}}, false, {2706}, {}},
      {{{"TLVTraceDirectory", "/tmp"}, {"TLV_TRACE_ALL", "2"}, {"TLV_TRACE_DB", "0"}},
       true,
       {},
       {{"TLV_TRACE_ALL", "2"}, {"TLV_TRACE_DB", "0"}, {"TLV_TRACE_ENV", "2"},
        {"TLV_TRACE_PLANNING", "2"}, {"TLV_TRACE_TIMES", "2"}}},
      {{{"TLVTraceDirectory", "/tmp"}, {"TLV_TRACE_PLANNING", "1x"}, {"TLV_TRACE_DB", "-1"},
        {"TLV_TRACE_ENV", "abc"}},
       true,
       {},
       {{"TLV_TRACE_ALL", "0"}, {"TLV_TRACE_DB", "-1"}, {"TLV_TRACE_ENV", "0"},
        {"TLV_TRACE_PLANNING", "0"}, {"TLV_TRACE_TIMES", "0"}}},
  };
  for (const Case& c : cases) {
    // Without this the directory of one row would leak into the next, and the second row would
    // find tracing enabled.
    clearTraceEnvironment();
    for (const auto& [name, value] : c.variables) setenv(name, value, 1);
    auto settings = make();
    EXPECT_EQ(settings->isTracingEnabled(), c.enabled);
    EXPECT_EQ(numbersOf(noted_), c.messages);
    EXPECT_EQ(levels(*settings), c.levels);
  }
}

// Once the environment gives a directory, the file is ignored as a whole: its level 3 comes out as
// 0 and its name as empty.
TEST_F(TraceSettingsTest, TheEnvironmentReplacesTheConfigurationFile) {
  configFile("TLV_TRACE_PLANNING=3\n");
  setenv("TLVTraceDirectory", scratch_.path.c_str(), 1);
  auto settings = make();
  EXPECT_TRUE(settings->isTracingEnabled());
  EXPECT_EQ(levels(*settings)["TLV_TRACE_PLANNING"], "0");
  std::string file;
  settings->getConfigurationFileName(file);
  EXPECT_EQ(file, "");
  std::string directory;
  settings->getTraceDirectory(directory);
  char real[4096];
  // The directory is expected in resolved form, so the test also holds where /tmp is a symbolic
  // link.
  EXPECT_EQ(directory, realpath(scratch_.path.c_str(), real));
}

TEST_F(TraceSettingsTest, ConfigurationFileEntries) {
  // A comment longer than the reader's buffer: its second piece is read as an entry.
  const std::string comment = "#" + std::string(4095, 'x') + "Bogus=1\n";
  // A value ends at a blank, so the second row still yields /var/tmp, and planning inherits 4 from
  // the quoted TLV_TRACE_ALL. An unknown name gives 2665 and discards even the directory read
  // before it; a file without a usable directory gives 2706.
  struct Case {
    std::string text;
    std::vector<int> messages;
    std::string directory;
    std::string planning;
  } cases[] = {
      {"  TLVTraceDirectory = '/var/tmp'\nTLV_TRACE_PLANNING=1\n# a comment\n\r\n", {}, "/var/tmp",
       "1"},
      {"TLVTraceDirectory=/var/tmp TLV_TRACE_ALL=9\nTLV_TRACE_ALL=\"4\"\n", {}, "/var/tmp", "4"},
      {"TLVTraceDirectory=/var/tmp\nTLV_TRACE_PLANNING = abc\n", {}, "/var/tmp", "0"},
      {"TLVTraceDirectory=/var/tmp\nOther_Name=5\nTLV_TRACE_PLANNING=1\n", {2665}, "", ""},
      {"TLVTraceDirectory=\"\"\n", {2706}, "", ""},
      {"", {2706}, "", ""},
      {"TLVTraceDirectory=/var/tmp\n" + comment, {2665}, "", ""},
  };
  for (const Case& c : cases) {
    const std::string path = configFile(c.text);
    auto settings = make();
    EXPECT_EQ(numbersOf(noted_), c.messages) << c.text.substr(0, 60);
    EXPECT_EQ(settings->isTracingEnabled(), c.messages.empty()) << c.text.substr(0, 60);
    std::string directory;
    settings->getTraceDirectory(directory);
    EXPECT_EQ(directory, c.directory) << c.text.substr(0, 60);
    EXPECT_EQ(levels(*settings)["TLV_TRACE_PLANNING"], c.planning) << c.text.substr(0, 60);
    if (c.messages == std::vector<int>{2665}) EXPECT_EQ(noted_[0].arguments[0], path);
  }
}

TEST_F(TraceSettingsTest, AMissingConfigurationFileIsNamedAsGiven) {
  setenv("TLVTraceConfig", "/nonexistent/trace.cfg", 1);
  auto settings = make();
  // An ASSERT, because the next lines index noted_[0] and must not run when no message came.
  ASSERT_EQ(numbersOf(noted_), std::vector<int>{2663});
  EXPECT_EQ(noted_[0].arguments[0], "/nonexistent/trace.cfg");
  EXPECT_FALSE(noted_[0].systemError.empty());
  EXPECT_FALSE(settings->isTracingEnabled());
}

TEST_F(TraceSettingsTest, FileNameCarriesPrefixDateAndProcess) {
  setenv("TLVTraceDirectory", "/does/not/exist", 1);
  auto settings = make();
  std::string name;
  settings->getLogFileName(name);
  const std::string pid = std::to_string(getpid());
  // The size is 9 for the prefix, 8 for the date, 1 for the underscore, the process number and 4
  // for ".trc"; with process 1234 that makes 26. The part after the date therefore starts at 17.
  ASSERT_EQ(name.size(), std::string("TLVTrace_").size() + 8 + 1 + pid.size() + 4) << name;
  EXPECT_EQ(name.substr(0, 9), "TLVTrace_");
  EXPECT_EQ(name.substr(17), "_" + pid + ".trc");
  // A dot in the prefix is kept and the underscore still follows it.
  settings->setLogNamePrefix("month.end");
  settings->getLogFileName(name);
  EXPECT_EQ(name.substr(0, 10), "month.end_");
  std::string directory;
  settings->getTraceDirectory(directory);
  EXPECT_EQ(directory, "/does/not/exist");  // a directory that is not there stays as given
}

}  // namespace
