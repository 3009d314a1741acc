// Tracing through the call interface: the trace file named after the task, the settings shown at
// run start, and trace problems that never change a task's outcome.
#include "engine/api/vhtrace.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/Trace/TraceLogger.h"
#include "common/Trace/TraceableItem.h"
#include "engine/api/tests/CallHarness.h"
#include "talvane/varn.h"
#include "talvane/varn_records.h"

namespace {

// Gives each test a temporary directory holding a task file, a run log and a directory for traces.
// A test sets the trace variables first and then calls run(), because the settings are read while
// the invocation is set up; afterwards it looks at the statuses, first_, the log and the trace
// files.
class TracedTask : public ::testing::Test {
 protected:
  void SetUp() override {
    // Trace variables inherited from the shell or left by an earlier test would change what is
    // traced, so they go before anything else happens.
    clear();
    char pattern[] = "/tmp/tlv_vhtrace_XXXXXX";
    dir_ = mkdtemp(pattern);
    mkdir((dir_ + "/x").c_str(), 0755);
    mkdir((dir_ + "/traces").c_str(), 0755);
    // The name has two dots on purpose: the trace file name must drop the directory and the last
    // suffix only, keeping "month.end".
    task_ = dir_ + "/x/month.end.tsk";
    // With these two procedure lines the records come from release calls and go back through
    // return calls, which is how run() feeds and reads the sort.
    std::ofstream(task_) << "/INPROCEDURE 10\n/OUTPROCEDURE\n/KEYS 1 CHARACTER 2\n";
    log_ = dir_ + "/run.log";
  }
  void TearDown() override {
    // Invocations end before the directory is removed, so that a test that stopped early leaves
    // none behind for the next one.
    endAllInvocations();
    clear();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  static void clear() {
    for (const char* name : {"TLVTraceDirectory", "TLVTraceConfig", "TLV_TRACE_ALL",
                             "TLV_TRACE_PLANNING"}) {
      unsetenv(name);
    }
  }

  // Loads the task file, runs it, sorts three records and ends; the status of each call.
  std::vector<int> run() {
    int handle = 0;
    std::vector<int> statuses;
    statuses.push_back(varn_load_application(task_.data(), static_cast<int>(task_.size()),
                                             log_.data(), static_cast<int>(log_.size()), &handle));
    statuses.push_back(varn_run(handle));
    // The records are released out of order, so getting "aa" back first shows that the sort really
    // took place.
    for (const char* record : {"cc", "aa", "bb"}) {
      int length = 2;
      statuses.push_back(varn_release_record(record, &length, &handle));
    }
    statuses.push_back(varn_release_end(&handle));
    char buffer[16];
    // The length goes in as the room in the buffer and comes back as the size of the record, which
    // then sets how much is copied to first_.
    int length = sizeof buffer;
    statuses.push_back(varn_return_record(buffer, &length, &handle));
    first_.assign(buffer, static_cast<size_t>(length));
    statuses.push_back(varn_end(&handle));
    return statuses;
  }
  std::vector<std::string> traces() {
    std::vector<std::string> names;
    if (DIR* d = opendir((dir_ + "/traces").c_str())) {
      while (dirent* e = readdir(d)) {
        // Skips "." and "..", so an untouched directory gives an empty list.
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
      }
      closedir(d);
    }
    return names;
  }
  std::string logText() {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string dir_, task_, log_, first_;
};

TEST_F(TracedTask, ThePlanningTraceIsWrittenToAFileNamedAfterTheTask) {
  setenv("TLVTraceDirectory", (dir_ + "/traces").c_str(), 1);
  setenv("TLV_TRACE_PLANNING", "1", 1);
  const std::vector<int> statuses = run();
  // Statuses are checked for not being negative rather than for zero, so a positive status also
  // counts as a run that went through.
  for (int status : statuses) EXPECT_GE(status, 0) << ::testing::PrintToString(statuses);
  EXPECT_EQ(first_, "aa");
  const std::vector<std::string> names = traces();
  ASSERT_EQ(names.size(), 1u) << logText();
  EXPECT_TRUE(std::regex_match(
      names[0], std::regex("month\\.end_[0-9]{8}_" + std::to_string(getpid()) + "\\.trc")))
      << names[0];
  std::ifstream in(dir_ + "/traces/" + names[0], std::ios::binary);
  // The heading is 58 bytes: 30 for the first line with its newline, 28 for the second with its
  // newline and the blank line. The next getline therefore starts at the first trace record.
  std::string heading(58, '\0');
  in.read(heading.data(), 58);
  EXPECT_EQ(heading, "Varnholt Inc. Product Tracing\nSerialization Version: 1.0\n\n");
  std::string line;
  std::getline(in, line);
  EXPECT_TRUE(std::regex_match(line, std::regex("<0201[0-9A-F]{8}>"))) << line;
  const std::string log = logText();
  const auto begin = log.find("----- BEGIN Talvane Task Trace Settings -----");
  // This has to stop the test on failure, because the search for the end line starts from this
  // position.
  ASSERT_NE(begin, std::string::npos) << log;
  EXPECT_NE(log.find("------ END Talvane Task Trace Settings ------", begin), std::string::npos);
  EXPECT_NE(log.find("Trace category" + std::string(21, ' ') + "Level"), std::string::npos) << log;
  // The value is right-aligned under its heading: "Level" starts after 14 + 21 = 35 characters and
  // ends in the 40th column, where the 1 stands after 18 + 21 = 39 characters.
  EXPECT_NE(log.find("TLV_TRACE_PLANNING" + std::string(21, ' ') + "1"), std::string::npos) << log;
}

TEST_F(TracedTask, ASecondRunOfTheSameDayKeepsTheFirstTraceAndStillSucceeds) {
  setenv("TLVTraceDirectory", (dir_ + "/traces").c_str(), 1);
  setenv("TLV_TRACE_PLANNING", "1", 1);
  run();
  const std::vector<std::string> first = traces();
  ASSERT_EQ(first.size(), 1u);
  std::ifstream in(dir_ + "/traces/" + first[0], std::ios::binary);
  std::stringstream before;
  before << in.rdbuf();
  // Both runs share the process and the task name, so on the same day the second one asks for the
  // trace file name that the first already took. That must be reported in the log without making
  // any call fail.
  const std::vector<int> statuses = run();
  for (int status : statuses) EXPECT_GE(status, 0);
  EXPECT_EQ(first_, "aa");
  EXPECT_NE(logText().find("(SRVCANNOTOPFLWR)"), std::string::npos) << logText();
  // The first run's trace is not overwritten; the second one goes on in a file of its own.
  std::ifstream again(dir_ + "/traces/" + first[0], std::ios::binary);
  std::stringstream after;
  after << again.rdbuf();
  EXPECT_EQ(after.str(), before.str());
}

TEST_F(TracedTask, TraceProblemsAreShownAndTheTaskStillSucceeds) {
  // The settings are read when the invocation is set up, before its log is open: their problems
  // go to standard error.
  setenv("TLV_TRACE_ALL", "2", 1);
  ::testing::internal::CaptureStderr();
  // Tracing is switched on here without a trace directory; the complaint must appear while the
  // sort still delivers its records.
  std::vector<int> statuses = run();
  std::string log = ::testing::internal::GetCapturedStderr();
  for (int status : statuses) EXPECT_GE(status, 0);
  EXPECT_EQ(first_, "aa");
  EXPECT_NE(log.find("(TRCDIRNS)"), std::string::npos) << log;
  EXPECT_NE(log.find("Talvane Trace : (TRCDIRNS)"), std::string::npos) << log;
  EXPECT_EQ(logText().find("BEGIN Talvane Task Trace Settings"), std::string::npos);

  // Drops the first setting so that the second problem is seen on its own.
  clear();
  setenv("TLVTraceConfig", "/nonexistent", 1);
  ::testing::internal::CaptureStderr();
  statuses = run();
  log = ::testing::internal::GetCapturedStderr();
  for (int status : statuses) EXPECT_GE(status, 0);
  EXPECT_NE(log.find("(TRCNFOP) unable to open trace configuration file \"/nonexistent\""),
            std::string::npos)
      << log;
  EXPECT_TRUE(traces().empty());
}

TEST_F(TracedTask, WithoutTracingNothingIsShownOrWritten) {
  const std::vector<int> statuses = run();
  for (int status : statuses) EXPECT_GE(status, 0);
  EXPECT_EQ(logText().find("Trace"), std::string::npos);
  EXPECT_TRUE(traces().empty());
}

}  // namespace

namespace {

// Every id decoded as "id<n>".
class IdNames : public TraceNameResolver {
 public:
  // The returned pointer refers to text held in the list. A list never moves its elements when it
  // grows, so names handed out earlier stay valid; a vector could move its strings and leave those
  // pointers dangling.
  const char* getName(int id) override {
    names_.push_back("id" + std::to_string(id));
    return names_.back().c_str();
  }

 private:
  std::list<std::string> names_;
};

// Turns raw trace bytes into readable text through two callbacks: one feeds the decoder from the
// string, the other appends what it produces to the result.
std::string decodeTrace(const std::string& bytes) {
  struct Input {
    const std::string& data;
    size_t at = 0;
  } input{bytes};
  std::string out;
  // Declared before the decoder so that it is destroyed after it; the decoder is given a pointer
  // to this object.
  IdNames names;
  std::unique_ptr<TraceDecoder> decoder(createTraceDecoder(
      [](void* c, char* buffer, int capacity) {
        auto* in = static_cast<Input*>(c);
        // Hands out at most what the decoder has room for and moves on by that much; once the data
        // is used up the callback returns 0.
        const size_t n = std::min(in->data.size() - in->at, static_cast<size_t>(capacity));
        std::memcpy(buffer, in->data.data() + in->at, n);
        in->at += n;
        return static_cast<int>(n);
      },
      &input,
      [](void* c, const char* text, int length) {
        static_cast<std::string*>(c)->append(text, static_cast<size_t>(length));
      },
      &out, &names));
  decoder->decodeAll();
  return out;
}

TEST_F(TracedTask, AMergeThroughSortworkTracesItsPassesAndTheirSortwork) {
  // About 4 MB of lines with 1 MiB of memory: strings on sortwork, merged in passes.
  std::string lines;
  for (int i = 0; i < 60000; ++i) {
    lines += std::to_string((i * 7919) % 100003) + " line " + std::string(40 + i % 30, 'x') + "\n";
  }
  std::ofstream(dir_ + "/in.txt") << lines;
  mkdir((dir_ + "/work").c_str(), 0700);
  // Replaces the task from SetUp. Input and output are now files, so varn_run does the whole sort
  // and no release or return calls follow.
  std::ofstream(task_) << "/MEMORY 1 MEGABYTES\n/INFILE " << dir_ << "/in.txt STREAM LF\n"
                       << "/KEYS 1 CHARACTER 6\n/WORKSPACE " << dir_ << "/work\n/OUTFILE " << dir_
                       << "/out.txt STREAM LF\n";
  setenv("TLVTraceDirectory", (dir_ + "/traces").c_str(), 1);
  setenv("TLV_TRACE_PLANNING", "1", 1);
  int handle = 0;
  ASSERT_EQ(varn_load_application(task_.data(), static_cast<int>(task_.size()), log_.data(),
                                  static_cast<int>(log_.size()), &handle),
            0)
      << logText();
  EXPECT_GE(varn_run(handle), 0) << logText();
  EXPECT_GE(varn_end(&handle), 0);
  // The sortwork files are gone with the end of the invocation.
  int left = 0;
  if (DIR* work = opendir((dir_ + "/work").c_str())) {
    while (dirent* e = readdir(work)) left += e->d_name[0] != '.' ? 1 : 0;
    closedir(work);
  }
  EXPECT_EQ(left, 0);
  const std::vector<std::string> names = traces();
  ASSERT_EQ(names.size(), 1u) << logText();
  std::ifstream in(dir_ + "/traces/" + names[0], std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = decodeTrace(bytes.str());
  // The last pass writes the outputs; its sortwork group names the work directory.
  EXPECT_NE(text.find("PHASE 3 MERGE"), std::string::npos) << text;
  // IdNames renders each id as "id" and its number, so ids can be looked for in the decoded text
  // without a table of real names.
  EXPECT_NE(text.find("id75"), std::string::npos) << text;
  EXPECT_NE(text.find(dir_ + "/work"), std::string::npos) << text;
}

}  // namespace
