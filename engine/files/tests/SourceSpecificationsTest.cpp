// Source file specifications: mainframe sources, the saved-task directory, source names and the
// look at a source's first bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/Generic/Utilities/CountedText.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmsglog.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/files/MainframeFileSpecHelper.h"
#include "engine/execution/PeekDataBuffer.h"
#include "engine/files/SourceFunctions.h"
#include "engine/files/vhInputFileSpecHelper.h"
#include "engine/files/vhsavedtask.h"
#include "engine/records/EngineFile.h"

namespace {

// One source entry with its specification and file part, linked into a list by the fixture.
struct Source {
  FileSourcePart file{};
  OtherSourcePart other{};
  SourceSpecification spec{};
  // The pointers run entry to spec to file or other inside one object, so a Source must stay where
  // it was built. A copy would still point into the original.
  InputEntry entry{};

  // A file source in the record format.
  Source(const char* name, uint32_t format) {
    // The name is borrowed, not copied, so the caller's string has to outlive the Source.
    file.name = name;
    file.nameLength = static_cast<int32_t>(std::string(name).size());
    file.encoding = 9;
    file.detectedEncoding = 9;
    spec.recordFormat = format;
    spec.specKind = 1;
    spec.specPart = &file;
    entry.sourceKind = 2;
    entry.sourcePart = &spec;
  }
  // A database source.
  Source() {
    // Being static, the int gives databaseSource a non-null address that stays valid after the
    // constructor returns.
    static int table = 0;
    other.databaseSource = &table;
    spec.specKind = 2;
    spec.specPart = &other;
    entry.sourceKind = 2;
    entry.sourcePart = &spec;
  }
};

// Links the sources in the order given without owning them. It rewrites number and next on every
// call, so a Source can be reused in a later list, but that breaks up the earlier one. The vector
// must not be empty, since front() and back() are read unchecked.
InputList listOf(std::vector<Source*> sources) {
  InputList list{};
  for (size_t i = 0; i < sources.size(); ++i) {
    sources[i]->entry.number = static_cast<int32_t>(i);
    sources[i]->entry.next = i + 1 < sources.size() ? &sources[i + 1]->entry : nullptr;
  }
  list.head = &sources.front()->entry;
  list.tail = &sources.back()->entry;
  return list;
}

class SourceSpecifications : public ::testing::Test {
 protected:
  void TearDown() override {
    endAllInvocations();
    std::remove(log_.c_str());
    for (const std::string& path : made_) std::remove(path.c_str());
  }

  // Runs body in a call with its messages going to a log: the message numbers and the outcome.
  std::vector<int> inCall(const std::function<void()>& body, CallOutcome* outcome = nullptr) {
    // Clears the log of an earlier call in the same test, so the numbers read back belong to this
    // body.
    std::remove(log_.c_str());
    int handle = 0;
    CallOutcome result = callMapped(
        [&](StateRecord*) {
          vhctx_set_run_mode(4, 2);
          vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
          body();
          // The log is closed inside the call, before messageNumbersInLog reads it below.
          vhmsglog_close();
        },
        StatePair{0, 7}, &handle);
    if (outcome != nullptr) *outcome = result;
    return messageNumbersInLog(log_);
  }

  // Writes the bytes unchanged and registers the path for TearDown. The temporary stream closes at
  // the end of its statement, so the file is complete on return. Tags must differ within a test,
  // or the second file overwrites the first.
  std::string file(const std::string& tag, const std::string& bytes) {
    std::string path = "/tmp/tlv_srcspec_" + std::to_string(getpid()) + "_" + tag;
    std::ofstream(path, std::ios::binary) << bytes;
    made_.push_back(path);
    return path;
  }

  std::string log_ = "/tmp/tlv_srcspec_" + std::to_string(getpid()) + ".log";
  std::vector<std::string> made_;
};

TEST(MainframeSources, TheRecordFormatMarksTheSource) {
  struct Case {
    uint32_t format;
    int flag, kind;
    // VSAM is the one case whose format changes: it becomes unblocked variable, and kind 2 instead
    // of 1 is then what tells it from a source that was unblocked variable from the start.
    uint32_t formatAfter;
  } cases[] = {
      {kFormatMainframeVariable, 1, 1, kFormatMainframeVariable},
      {kFormatMainframeUnblockedVariable, 1, 1, kFormatMainframeUnblockedVariable},
      {kFormatMainframeVsam, 1, 2, kFormatMainframeUnblockedVariable},
      {kFormatMainframeFixed, 1, 0, kFormatMainframeFixed},
      {kFormatFixed, 0, 0, kFormatFixed},
      {kFormatStream, 0, 0, kFormatStream},
  };
  for (const Case& c : cases) {
    Source s("in", c.format);
    vhmainframefilespec_mark(&s.entry);
    EXPECT_EQ(s.file.mainframeFile, c.flag) << c.format;
    EXPECT_EQ(s.file.mainframeRecordKind, c.kind) << c.format;
    EXPECT_EQ(s.spec.recordFormat, c.formatAfter) << c.format;
  }
  // A source marked already keeps its marks.
  Source marked("in", kFormatMainframeVsam);
  // The flag is set by hand while the kind is still 0. A second marking would show up as kind 2
  // and a rewritten format.
  marked.file.mainframeFile = 1;
  vhmainframefilespec_mark(&marked.entry);
  EXPECT_EQ(marked.file.mainframeRecordKind, 0);
  EXPECT_EQ(marked.spec.recordFormat, kFormatMainframeVsam);
}

TEST_F(SourceSpecifications, MainframeSourcesMixOnlyWithSourcesOfTheirOwnLayout) {
  Source mainframe("mf", kFormatMainframeFixed);
  vhmainframefilespec_mark(&mainframe.entry);
  Source plain("plain", kFormatStream);
  Source database;
  Source second("mf2", kFormatMainframeVariable);
  vhmainframefilespec_mark(&second.entry);
  struct Case {
    std::vector<Source*> sources;
    // An empty list means the mix is allowed. A database source goes with either layout, and a
    // clash gives a single 2727 even when a third source is in the list.
    std::vector<int> messages;
  } cases[] = {
      {{&mainframe, &database}, {}},
      {{&mainframe, &second}, {}},
      {{&mainframe, &plain}, {2727}},
      {{&plain, &second, &database}, {2727}},
      {{&plain, &database}, {}},
  };
  for (const Case& c : cases) {
    InputList list = listOf(c.sources);
    EXPECT_EQ(inCall([&] { vhmainframefilespec_check_mixing(&list); }), c.messages);
  }
  // A plain file ahead of a mainframe one makes the answer false, while in the next chain a
  // leading database source is passed over and the mainframe file behind it makes it true.
  InputList chain = listOf({&plain, &mainframe});
  EXPECT_FALSE(vhmainframefilespec_is_mainframe(chain.head, chain.tail));
  chain = listOf({&database, &mainframe, &plain});
  EXPECT_TRUE(vhmainframefilespec_is_mainframe(chain.head, chain.tail));
  // With the same entry as both ends, the look stops at the database source, so the mainframe file
  // behind it does not count.
  EXPECT_FALSE(vhmainframefilespec_is_mainframe(chain.head, chain.head));
}

TEST_F(SourceSpecifications, AVsamSourceMustBeAskedOfItsConnection) {
  // A VSAM source whose connection is not defined: the name is reported (2060), and a source
  // that is no data set of a mainframe cannot be VSAM (2832).
  Source local("ds", kFormatMainframeVsam);
  // Marking has already turned the format into unblocked variable, so the check that follows meets
  // a VSAM source by its record kind, not by its format.
  vhmainframefilespec_mark(&local.entry);
  ServerConnectionReference reference{};
  reference.name = "host";
  reference.nameLength = 4;
  local.file.serverConnection = &reference;
  CallOutcome outcome{};
  EXPECT_EQ(inCall([&] { vhmainframefilespec_check_remote(&local.entry); }, &outcome),
            (std::vector<int>{2060, 2832}));
  // The outcome carries 3832 although the log shows 2832, so the two numbers have to be compared
  // separately.
  EXPECT_EQ(outcome.result.errorNumber, 3832);
  // A plain remote file is not asked.
  Source plain("remote", kFormatStream);
  plain.file.serverConnection = &reference;
  // This is the same undefined connection that gave 2060 above, so an empty list shows that it was
  // not looked up.
  EXPECT_EQ(inCall([&] { vhmainframefilespec_check_remote(&plain.entry); }), std::vector<int>{});
}

TEST_F(SourceSpecifications, FilesOfOnePatternAreNumberedUnderTheirSource) {
  Source a("a", kFormatStream), b1("b1", kFormatStream), b2("b2", kFormatStream),
      c("c", kFormatStream), d("d", kFormatStream);
  a.entry.writtenNumber = 1;
  b1.entry.writtenNumber = b2.entry.writtenNumber = 2;
  b1.entry.expandedFromWildcard = b2.entry.expandedFromWildcard = 1;
  c.entry.writtenNumber = 3;
  // A pattern that matched one file is still a run of one: it keeps the plain number.
  d.entry.writtenNumber = 4;
  d.entry.expandedFromWildcard = 1;
  TaskDefinition task{};
  // listOf numbers the entries from 0 by position, but the names follow writtenNumber: a is at
  // position 0 and is named 1, while b1 and b2 share 2 and become 2.1 and 2.2.
  task.inputList = listOf({&a, &b1, &b2, &c, &d});
  std::vector<std::string> names;
  inCall([&] {
    vhsourcefunctions_assign_names(&task);
    // The names are copied by length while the call is still running, so the test does not depend
    // on how long their storage lasts.
    for (InputEntry* e = task.inputList.head; e != nullptr; e = e->next)
      names.emplace_back(e->sourceName.data, static_cast<size_t>(e->sourceName.length));
  });
  EXPECT_EQ(names, (std::vector<std::string>{"1", "2.1", "2.2", "3", "4"}));
}

TEST_F(SourceSpecifications, RelativeNamesResolveAgainstTheSavedTaskDirectory) {
  char current[4096];
  ASSERT_NE(getcwd(current, sizeof current), nullptr);
  const std::string cwd(current);
  struct Case {
    const char* taskFile;  // null: none read
    const char* variable;  // null: unset
    const char* name;
    // The order of precedence is: an absolute name stays as it is, then a non-empty variable, then
    // the task file's directory, then the current directory. For example, tasks/nightly.task gives
    // the directory tasks, which is itself relative and so is placed under cwd.
    std::string resolved;
  } cases[] = {
      {nullptr, nullptr, "dict.ddf", cwd + "/dict.ddf"},
      {"/opt/tasks/nightly.task", nullptr, "dict.ddf", "/opt/tasks/dict.ddf"},
      {"tasks/nightly.task", nullptr, "dict.ddf", cwd + "/tasks/dict.ddf"},
      {"/opt/tasks/nightly.task", "/srv/saved/", "dict.ddf", "/srv/saved/dict.ddf"},
      {"/opt/tasks/nightly.task", "", "dict.ddf", "/opt/tasks/dict.ddf"},
      {"/opt/tasks/nightly.task", nullptr, "/abs/dict.ddf", "/abs/dict.ddf"},
  };
  for (const Case& c : cases) {
    // The environment belongs to the whole process, so a case without a variable must clear what
    // the case before it set.
    if (c.variable != nullptr) setenv("TALVANE_LOGICAL_SAVED_TASK_DIR", c.variable, 1);
    else unsetenv("TALVANE_LOGICAL_SAVED_TASK_DIR");
    std::string resolved;
    bool answer = false;
    inCall([&] {
      if (c.taskFile != nullptr)
        vhsavedtask_set_from_task_file(c.taskFile, static_cast<int32_t>(std::string(c.taskFile).size()));
      // The characters are a string literal, so resolving may replace the pointer and length in
      // name but must not write through the pointer.
      CountedText name{static_cast<int32_t>(std::string(c.name).size()), const_cast<char*>(c.name)};
      answer = vhsavedtask_resolve(&name);
      resolved.assign(name.data, static_cast<size_t>(name.length));
    });
    EXPECT_TRUE(answer);
    EXPECT_EQ(resolved, c.resolved) << (c.taskFile != nullptr ? c.taskFile : "-");
    // Task file and variable change from case to case, so the next one starts without the state of
    // this invocation.
    endAllInvocations();
  }
  // The variable is handed on to programs the engine starts.
  setenv("TALVANE_LOGICAL_SAVED_TASK_DIR", "/srv/saved/", 1);
  inCall([&] {
    CountedText name{1, const_cast<char*>("x")};
    vhsavedtask_resolve(&name);
  });
  EXPECT_STREQ(getenv("TALVANE_LOGICAL_SAVED_TASK_DIR"), "/srv/saved/");
  unsetenv("TALVANE_LOGICAL_SAVED_TASK_DIR");
}

TEST_F(SourceSpecifications, ALookAtARegularFileLeavesItUnread) {
  const std::string path = file("regular", "\xEF\xBB\xBFline one\n");
  Source s(path.c_str(), kFormatStream);
  std::string first, second;
  inCall([&] {
    unsigned char bytes[8];
    int n = vhinputfilespec_peek(&s.file, 0, bytes, 4);
    first.assign(reinterpret_cast<char*>(bytes), static_cast<size_t>(n));
    // Asking again for 8 bytes starts at the first byte once more: three bytes of the mark and
    // then "line ", which shows that the first look consumed nothing.
    n = vhinputfilespec_peek(&s.file, 1, bytes, 8);
    second.assign(reinterpret_cast<char*>(bytes), static_cast<size_t>(n));
  });
  EXPECT_EQ(first, "\xEF\xBB\xBFl");
  EXPECT_EQ(second, "\xEF\xBB\xBFline ");
  // A descriptor handed over is looked at only at its start, and stays where it stood.
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::string atStart, moved;
  inCall([&] {
    unsigned char bytes[4];
    // The Source never sets engineFile, so it was filled in by the looks in the previous call. A
    // failed ASSERT here leaves the lambda, not the test.
    auto* definition = static_cast<FileDefinition*>(s.file.engineFile);
    ASSERT_NE(definition, nullptr);
    definition->descriptorRecord->descriptor = fd;
    int n = vhinputfilespec_peek(&s.file, 0, bytes, 4);
    atStart.assign(reinterpret_cast<char*>(bytes), static_cast<size_t>(n));
    // Away from offset 0 the look returns no bytes, and the offset must still be 5 afterwards.
    lseek(fd, 5, SEEK_SET);
    n = vhinputfilespec_peek(&s.file, 0, bytes, 4);
    moved.assign(reinterpret_cast<char*>(bytes), static_cast<size_t>(n));
    // Takes the test's descriptor back out of the record, because the test closes it itself below.
    definition->descriptorRecord->descriptor = -1;
  });
  EXPECT_EQ(atStart, "\xEF\xBB\xBFl");
  EXPECT_EQ(moved, "");
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 5);
  close(fd);
}

TEST_F(SourceSpecifications, APipeIsLookedAtOnlyWhenForcedAndKeepsItsBytes) {
  const std::string path = "/tmp/tlv_srcspec_" + std::to_string(getpid()) + "_fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  made_.push_back(path);
  // The writer's end stays open while the source is looked at.
  const int writer = open(path.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  // The literal is split because A is a hex digit and would otherwise be read as part of the \xFE
  // escape. The explicit 6 is needed for the embedded zero bytes.
  ASSERT_EQ(write(writer, "\xFF\xFE" "A\0B\0", 6), 6);
  Source s(path.c_str(), kFormatStream);
  int unforced = -1;
  std::string forced, kept;
  inCall([&] {
    unsigned char bytes[4];
    // The unforced look comes first, while the pipe still holds its bytes, so a result of 0 means
    // it declined to read. The initial -1 shows that the call did set the value.
    unforced = vhinputfilespec_peek(&s.file, 0, bytes, 4);
    const int n = vhinputfilespec_peek(&s.file, 1, bytes, 4);
    forced.assign(reinterpret_cast<char*>(bytes), static_cast<size_t>(n));
    auto* definition = static_cast<FileDefinition*>(s.file.engineFile);
    unsigned char again[8];
    auto** peek = reinterpret_cast<PeekDataBuffer**>(&definition->peekBuffer);
    // Bytes read from a pipe cannot be read from it again, so the forced look keeps them in
    // peekBuffer. Up to 8 are requested here, but 4 come back, the number the look took.
    const int64_t k = peekdatabuffer_copy(peek, again, 8);
    kept.assign(reinterpret_cast<char*>(again), static_cast<size_t>(k));
    EXPECT_EQ(definition->descriptorRecord->engineOpened, 1);
    // The forced look opened this descriptor itself, as engineOpened shows, and the test closes it
    // here.
    close(definition->descriptorRecord->descriptor);
  });
  close(writer);
  EXPECT_EQ(unforced, 0);
  EXPECT_EQ(forced, std::string("\xFF\xFE" "A\0", 4));
  EXPECT_EQ(kept, forced);
}

TEST_F(SourceSpecifications, AMissingFileCannotBeLookedAt) {
  // The path is never created, so it is not added to made_.
  const std::string path = "/tmp/tlv_srcspec_" + std::to_string(getpid()) + "_missing";
  Source s(path.c_str(), kFormatStream);
  CallOutcome outcome{};
  inCall(
      [&] {
        unsigned char bytes[4];
        vhinputfilespec_peek(&s.file, 0, bytes, 4);
      },
      &outcome);
  EXPECT_EQ(outcome.result.errorNumber, 1012);
}

}  // namespace
