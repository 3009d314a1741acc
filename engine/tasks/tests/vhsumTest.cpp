// Record moves held to the layout's limits, buffer chains, the immediate severity-32 message and
// the closing and deletion of work files.
#include "engine/tasks/vhsum.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/definitions/KeyInformation.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhfiledef.h"
#include "engine/tasks/vhrpini.h"

namespace {

class RunServicesTest : public CheckMessagesTest {};

// Each case lays out a record as a 2-byte length, a 4-byte key area and 16 data bytes, moves it
// into a buffer of dots, and compares the whole buffer. The dots left behind the expected data
// show that nothing more was written.
TEST_F(RunServicesTest, AMovedRecordKeepsItsPrefixAndIsHeldToTheLayoutsLimits) {
  struct Case {
    const char* name;
    int32_t stated;  // the 2-byte length
    int32_t minimum, maximum;
    int32_t expectedData;
  };
  // With a stated length of 3 and a minimum of 10, ten bytes "abcdefghij" are moved; with 12 and a
  // maximum of 8, only "abcdefgh". The stated 5 lies between 0 and 100 and is used unchanged.
  const std::vector<Case> cases = {
      {"raised to the minimum", 3, 10, 100, 10},
      {"cut to the maximum", 12, 0, 8, 8},
      {"as it is", 5, 0, 100, 5},
  };
  RecLevelProcInfo processing{};
  processing.code = kLevelProcessing;
  processing.variableFlag = 1;
  processing.prefixLength = 4;  // key area
  RecordMoveLayout layout{};
  layout.prefixOffset = 6;       // 2-byte length, 4-byte key area
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layout.minimumLength = c.minimum;
    layout.maximumLength = c.maximum;
    // The length is stored high byte first, so one zero byte and one low byte are enough for these
    // small values. The 16 data bytes keep the raised length of 10 inside the source.
    std::string stored = std::string(1, '\0') + static_cast<char>(c.stated) + "KKKK" +
                         "abcdefghijklmnop";
    std::string destination(32, '.');
    // The cursor enters pointing at the data, not at the prefix; the 6 bytes before it must
    // therefore be readable. On return it points at the data in the destination.
    char* cursor = stored.data() + 6;
    vhsum_move_record(&processing, &layout, destination.data(), &cursor);
    EXPECT_EQ(cursor, destination.data() + 6);
    // The prefix is copied as it stands: the length bytes still say 3 or 12 although 10 or 8 data
    // bytes were moved.
    EXPECT_EQ(destination, stored.substr(0, 6 + c.expectedData) +
                               std::string(32 - 6 - c.expectedData, '.'));
  }
  // An overlapping move gives the bytes a separate copy gives.
  layout.minimumLength = 0;
  layout.maximumLength = 100;
  // The 11-byte record starts 2 bytes into the area and moves to its start, so source and target
  // share 9 bytes. A forward or overlap-aware move is needed; copying from the end would overwrite
  // bytes not yet read.
  std::string area = std::string("..") + std::string(1, '\0') + "\x05" + "KKKKabcde";
  std::string expected = std::string(1, '\0') + "\x05" + "KKKKabcde";
  char* cursor = area.data() + 2 + 6;
  vhsum_move_record(&processing, &layout, area.data(), &cursor);
  EXPECT_EQ(area.substr(0, expected.size()), expected);
}

TEST_F(RunServicesTest, ABufferChainHasOneBufferPerNode) {
  // A non-null start value makes the null check below prove that a count of 0 writes the pointer.
  // It is not dereferenced.
  BufferChainNode* first = reinterpret_cast<BufferChainNode*>(1);
  BufferChainSpecification none{4096, 1024, 0};
  vh_buffer_chain_new(&none, 0, &first);
  EXPECT_EQ(first, nullptr);
  BufferChainSpecification three{4096, 1024, 3};
  vh_buffer_chain_new(&three, 1, &first);
  int nodes = 0;
  for (BufferChainNode* n = first; n != nullptr; n = n->next) {
    ++nodes;
    ASSERT_NE(n->start, nullptr);
    EXPECT_EQ(n->cursor, n->start);
    EXPECT_GE(n->size, 1024);
    // The whole reported size is filled, not just the 1024 asked for, so size must describe
    // writable memory. The walk then goes on through next, which the fill must not have damaged.
    std::memset(n->start, 0x5A, static_cast<size_t>(n->size));
  }
  EXPECT_EQ(nodes, 3);
  vh_buffer_chain_free(&first);
  EXPECT_EQ(first, nullptr);
}

TEST_F(RunServicesTest, ASeverity32MessageIsIssuedAtOnceWithThePendingOnes) {
  // This message is only queued. Nothing in the test flushes it explicitly, so its text can reach
  // the log only along with the immediate message issued next.
  vhmsg_queue(1888, 2, 1, kInsertText, "abc", 3);
  const char name[] = "x.dat";
  // The insert's length of 5 leaves out the array's terminating NUL.
  vhmsg_new_with_inserts_sev32(301, 1, kInsertText, name, 5);
  const std::string log = logText();
  EXPECT_NE(log.find("x.dat"), std::string::npos) << log;
  EXPECT_NE(log.find("Record is"), std::string::npos) << log;
}

TEST_F(RunServicesTest, AWorkFileThatCannotBeDeletedIsReportedAndTheNextIsStillDeleted) {
  std::vector<std::string> paths;
  std::vector<int> descriptors;
  std::vector<WorkFileOwner> owners(3);
  WorkFileNode nodes[3] = {};
  for (int i = 0; i < 3; ++i) {
    paths.push_back(dir_ + "/work" + std::to_string(i));
    const std::string& path = paths.back();
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    descriptors.push_back(fd);
    int32_t isDirectory = 0;
    void* made = nullptr;
    vhfiledef_build(0, path.data(), static_cast<int32_t>(path.size()), path.data(),
                    static_cast<int32_t>(path.size()), -1, nullptr, &isDirectory, &made);
    auto* definition = static_cast<FileDefinition*>(made);
    ASSERT_NE(definition, nullptr);
    definition->descriptorRecord->descriptor = -1;  // opened here: the engine file owns it
    nodes[i].file = vhfilstr(definition, fd);
    // The first two files are to be deleted and the third kept, which lets one call cover a failed
    // deletion, a successful one and none.
    owners[i].deleteFile = i < 2 ? 1 : 0;
    nodes[i].owner = &owners[i];
    // The nodes form a list in index order; the last next stays null from the zero initialisation
    // and ends it.
    if (i > 0) nodes[i - 1].next = &nodes[i];
  }
  // The name goes while the descriptor stays open, so closing can still succeed and only the later
  // deletion by name fails.
  unlink(paths[0].c_str());  // its deletion fails
  vh_close_work_files(&nodes[0]);
  const std::string log = logText();
  EXPECT_NE(log.find("unable to delete work file \"" + paths[0] + "\""), std::string::npos)
      << log;
  // A successful deletion is silent: the second path must not appear in the log.
  EXPECT_EQ(log.find(paths[1]), std::string::npos) << log;
  EXPECT_NE(access(paths[1].c_str(), F_OK), 0);  // deleted
  EXPECT_EQ(access(paths[2].c_str(), F_OK), 0);  // kept
  // F_GETFD on a closed descriptor returns -1, which covers the kept file and the one whose
  // deletion failed as well.
  for (int fd : descriptors) EXPECT_EQ(fcntl(fd, F_GETFD), -1) << fd;  // every one closed
  for (const WorkFileNode& n : nodes) EXPECT_EQ(n.file, nullptr);
}

}  // namespace

namespace {

// A mover that records what it was handed and copies the data behind a one-byte mark.
struct MoverSeen {
  unsigned char* record = nullptr;
  int64_t allowance = 0;
  int32_t count = 0;
};
// The mover is a plain function pointer and cannot capture anything, so it leaves its findings
// here for the test to read.
MoverSeen seen;

int recordingMover(RecordProcessingDescriptor*, unsigned char** records, int64_t bytesLeft,
                   int32_t* count, unsigned char** cursor, unsigned char**, int64_t*, int32_t) {
  seen.record = records[0];
  seen.allowance = bytesLeft;
  seen.count = *count;
  **cursor = '>';
  std::memcpy(*cursor + 1, records[0], 3);
  *cursor += 4;
  // An arbitrary value, which the caller is expected to hand back unchanged.
  return 42;
}

TEST_F(RunServicesTest, TheMergesRecordGoesThroughTheRunsRecordMover) {
  // Outside a run there is no mover: an internal error.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  // The threadsafe style runs the death test in a freshly started copy of the test program instead
  // of a bare fork. The flag is process-wide, hence the saved value put back afterwards.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        char record[8] = {};
        vh_put_output_record(record, record);
      },
      "");
  GTEST_FLAG_SET(death_test_style, style);
  KeyInformation keys{};
  // The data starts at 6, which is also the 2-byte length plus the 4-byte key area set below.
  keys.entryOffset = 6;
  RecordProcessingDescriptor descriptor{};
  descriptor.variableInternal = 1;
  descriptor.keyAreaLength = 4;
  descriptor.keyInfo = &keys;
  RecLevelProcInfo processing{};
  processing.code = kLevelProcessing;
  processing.format = &descriptor;
  RecordProcessingSettings settings{};
  settings.sortLength = 300;
  settings.keyAreaLength = 6;
  RecordProcessingControl control{};
  control.processingInfo = &processing;
  control.moveRecords = recordingMover;
  control.settings = &settings;
  vhctx()->recordProcessing = &control;
  char stored[] = "\x00\x03KKKKabc";
  char out[8] = {};
  EXPECT_EQ(vh_put_output_record(stored, out), 42);
  // The control is a local variable, so the context must let go of it before the test returns. The
  // check above is an EXPECT, which lets execution reach this line even when it fails.
  vhctx()->recordProcessing = nullptr;
  EXPECT_EQ(seen.record, reinterpret_cast<unsigned char*>(stored + 6));
  // The mover's allowance is the full sort length of 300, not reduced by the settings' key area of
  // 6.
  EXPECT_EQ(seen.allowance, 300);
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(std::string(out, 4), ">abc");
}

}  // namespace
