// Input entry services: record format checks of named sources, the file input check and bulk
// selection counts.
#include <sys/stat.h>

#include <deque>
#include <fstream>
#include <string>

#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/conversions/vhinpent.h"

namespace {

// Runs the checks on an input entry before any data is read: format against alignment and RDW
// size, the presence of the file, and record counts against the task. fileInput() links an entry
// to a source specification and that to a file part, and tests then change single members of the
// specification. Each check returns 1 or 0 and logs message numbers, which messages() collects.
// Reading the log empties it, so each comparison covers what was logged since the last one.
class InputEntryTest : public CheckMessagesTest {
 protected:
  InputEntry* fileInput(const std::string& name, uint32_t format = 6) {
    auto* file = static_cast<FileSourcePart*>(vhgtmef(sizeof(FileSourcePart)));
    *file = FileSourcePart{};
    names_.push_back(name);
    file->name = names_.back().c_str();
    // The length travels beside the pointer, so a name with a zero byte inside keeps its full
    // size.
    file->nameLength = static_cast<int32_t>(name.size());
    auto* spec = static_cast<SourceSpecification*>(vhgtmef(sizeof(SourceSpecification)));
    *spec = SourceSpecification{};
    spec->recordFormat = format;
    spec->specKind = 1;
    spec->specPart = file;
    auto* entry = static_cast<InputEntry*>(vhgtmef(sizeof(InputEntry)));
    *entry = InputEntry{};
    entry->sourceKind = 2;
    entry->sourcePart = spec;
    return entry;
  }
  // Owns the names the file parts point to. A deque does not move its elements on push_back, so
  // earlier c_str() pointers stay valid, even for short strings stored inside the string object.
  std::deque<std::string> names_;
};

TEST_F(InputEntryTest, AlignmentAndRdwNeedTheirFormats) {
  // Values left at 0 are filled in by format: 2 gets alignment 1 and RDW size 2, 7 gets only the
  // alignment, 6 stays at 0. Refused values are reported but not changed, and one entry can earn
  // both messages.
  struct Case {
    uint32_t format;
    int32_t alignment, rdw;
    Messages messages;
    int32_t alignmentAfter, rdwAfter;
  } cases[] = {
      {6, 2, 0, {539}, 2, 0},      {1, 2, 0, {}, 2, 0},        {6, 0, 2, {540}, 0, 2},
      {2, 0, 0, {}, 1, 2},         {7, 0, 0, {}, 1, 0},        {6, 0, 0, {}, 0, 0},
      {4, 4, 2, {539, 540}, 4, 2},
  };
  for (const auto& c : cases) {
    InputEntry* entry = fileInput("x", c.format);
    auto* spec = vhdts_source_spec(entry);
    spec->alignment = c.alignment;
    spec->rdwSize = c.rdw;
    EXPECT_EQ(vhdts_check_format(entry), c.messages.empty() ? 1 : 0);
    EXPECT_EQ(messages(), c.messages) << c.format;
    EXPECT_EQ(spec->alignment, c.alignmentAfter);
    EXPECT_EQ(spec->rdwSize, c.rdwAfter);
  }
}

TEST_F(InputEntryTest, FileInputMustExistAndBeReadable) {
  const std::string present = dir_ + "/present.dat";
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is checked.
  std::ofstream(present) << "data";
  EXPECT_EQ(vh_input_open_check(fileInput(present), 1), 1);
  EXPECT_EQ(messages(), Messages{});
  EXPECT_EQ(vh_input_open_check(fileInput(dir_ + "/x"), 1), 0);
  const std::string text = logText();  // reading the log starts it afresh
  EXPECT_NE(text.find("data file \"" + dir_ + "/x\" does not exist"), std::string::npos) << text;
  EXPECT_EQ(vh_input_open_check(fileInput(dir_ + "/y"), 0), 0);  // quiet when not reporting
  EXPECT_EQ(messages(), Messages{});
  // The superuser can read a file whatever its mode, so the refusal can be tested only under
  // another user.
  if (geteuid() != 0) {
    chmod(present.c_str(), 0);
    EXPECT_EQ(vh_input_open_check(fileInput(present), 1), 0);
    EXPECT_EQ(messages(), (Messages{2554}));
  }
}

TEST_F(InputEntryTest, InputBulkSelectionConflictsWithTheTasks) {
  auto* task = static_cast<TaskDefinition*>(vhgtmef(sizeof(TaskDefinition)));
  *task = TaskDefinition{};
  InputEntry* entry = fileInput("x");
  vhdts_source_spec(entry)->skipRecords = 3;
  vhdts_source_spec(entry)->stopAfter = 9;
  // The same entry passes while the task's counts are zero and fails once the task has a stop
  // count, with one message for each of the entry's two counts.
  EXPECT_EQ(vh_input_check_counts(entry, task), 1);
  task->stopAfterCount = 5;
  EXPECT_EQ(vh_input_check_counts(entry, task), 0);
  EXPECT_EQ(messages(), (Messages{311, 311}));
  EXPECT_EQ(vh_check_positive(1, 0), 0);
  EXPECT_EQ(vh_check_positive(1, 2.5), 1);
  EXPECT_EQ(raisedBy([] { vh_check_sort_or_merge(3); }), 989);
}

}  // namespace

namespace {

TEST_F(InputEntryTest, ANameThatCannotBeLookedUpIsNotAFileName) {
  // The explicit length 6 keeps the zero byte. A lookup by C string would end there and search for
  // "in", a different file.
  InputEntry* entry = fileInput(std::string("in\0put", 6));
  EXPECT_EQ(vh_input_open_check(entry, 1), 0);
  EXPECT_EQ(messages(), Messages{339});
  // Format 12 refuses the same name under a message number of its own.
  InputEntry* indexed = fileInput(std::string("in\0put", 6), 12);
  EXPECT_EQ(vh_input_open_check(indexed, 1), 0);
  EXPECT_EQ(messages(), Messages{2161});
}

}  // namespace
