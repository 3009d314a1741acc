// Outputs written behind: what reaches the file is what a write waited for at once writes, in
// new, replaced and appended files, and a write that fails while the next buffer fills stops the
// run with the write's own message at the next flush, never later than the output's last flush.
#include "engine/records/vhofwb.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhods.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhopf.h"

namespace TALVANE_UNITY_ID {

class OutputWriteBehindTest : public CheckMessagesTest {
 protected:
  void SetUp() override {
    CheckMessagesTest::SetUp();
    cpu_set_t permitted;
    CPU_ZERO(&permitted);
    ASSERT_EQ(sched_getaffinity(0, sizeof permitted, &permitted), 0);
    if (CPU_COUNT(&permitted) < 2) GTEST_SKIP() << "one processor: outputs are not written behind";
    unsetenv("VARNHOLT_OBUFF_SIZE");
  }

  // The prepared output of a target (0 new, 1 replace, 2 append) with a buffer of the capacity.
  void open(OutputFileControl* control, const std::string& name, int32_t disposition,
            int64_t capacity) {
    OutputEntry* entry = nullptr;
    vh_new_file_output(&entry, nullptr);
    TargetFilePart* file = vhopf_get_file(entry);
    names_.push_back(name);
    file->name = names_.back().data();
    file->nameLength = static_cast<int32_t>(name.size());
    file->disposition = disposition;
    auto* task = static_cast<TaskDefinition*>(vhgtmps(sizeof(TaskDefinition)));
    task->taskType = 1;
    ASSERT_EQ(vhopf_check(entry, task), 1);
    *control = OutputFileControl{};
    control->descriptor = -1;
    control->definition = static_cast<FileDefinition*>(file->engineFile);
    control->definition->maxRecordLength = 700;  // the longest piece put() appends
    control->buffer.base = static_cast<char*>(vhgtmef(capacity));
    control->buffer.capacity = capacity;
    vhofxsi(control);
  }

  // Appends the bytes in pieces of 1 to 700 bytes as a record procedure would: a flush whenever
  // the next piece does not fit, else once the flush is due.
  static void put(OutputFileControl* control, const std::string& bytes, uint32_t seed) {
    std::mt19937 random(seed);
    size_t at = 0;
    while (at < bytes.size()) {
      OutputBuffer& b = control->buffer;
      const size_t piece = std::min<size_t>(1 + random() % 700, bytes.size() - at);
      if (b.capacity - (b.start - b.base) - b.length < static_cast<int64_t>(piece)) {
        vhofflush(control, 0);
        continue;
      }
      std::copy_n(bytes.data() + at, piece, b.start + b.length);
      b.length += static_cast<int64_t>(piece);
      at += piece;
      if (vhofwb_flush_due(control) != 0) vhofflush(control, 0);
    }
  }

  static std::string bytesOf(size_t length, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>('a' + random() % 26);
    return bytes;
  }

  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::deque<std::string> names_;
};

TEST_F(OutputWriteBehindTest, TheFileHoldsWhatWaitedWritesWrite) {
  struct Case {
    const char* name;
    const char* existing;  // null: no file there
    int32_t disposition;
    int64_t capacity;
    size_t length;
  };
  const std::string old(1000, 'o');  // a partial last block, read back and written again
  const std::vector<Case> cases = {
      {"a new file, many hand-overs", nullptr, 0, 4096, 300000},
      {"a new file, fewer than one hand-over", nullptr, 0, 65536, 20000},
      {"a replaced file, written aside", old.c_str(), 1, 8192, 250001},
      {"appended behind a partial block", old.c_str(), 2, 4096, 123457},
      {"a buffer of a block and the longest record", nullptr, 0, 2048, 40000},
  };
  uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ + "/out" + std::to_string(seed);
    if (c.existing != nullptr) std::ofstream(path, std::ios::binary) << c.existing;
    const std::string bytes = bytesOf(c.length, seed);
    OutputFileControl control{};
    open(&control, path, c.disposition, c.capacity);
    ASSERT_EQ(vhofwb_start(&control), 1);
    put(&control, bytes, ++seed);
    vhofflush(&control, 1);
    EXPECT_EQ(control.behind, nullptr) << "the final flush ends the writer";
    vhofclose(&control);
    const std::string expected = (c.disposition == 2 ? std::string(c.existing) : "") + bytes;
    const std::string got = readFile(path);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(messages(), Messages{});
  }
}

TEST_F(OutputWriteBehindTest, AWriteThatFailsBehindStopsTheRunWithItsMessage) {
  // A full device: the write handed over fails while the next buffer fills; the next flush
  // raises 201 (the operator's question is answered "no" without a terminal).
  {
    OutputFileControl control{};
    open(&control, "/dev/full", 1, 8192);
    ASSERT_EQ(vhofwb_start(&control), 1);
    const std::string bytes = bytesOf(4096, 7);
    std::copy_n(bytes.data(), bytes.size(), control.buffer.start);
    control.buffer.length = static_cast<int64_t>(bytes.size());
    EXPECT_EQ(raisedBy([&] { vhofflush(&control, 0); }), 0) << "handed over, not yet written";
    std::copy_n(bytes.data(), bytes.size(), control.buffer.start);
    control.buffer.length = static_cast<int64_t>(bytes.size());
    EXPECT_EQ(raisedBy([&] { vhofflush(&control, 0); }), 201);
    vhofclose(&control, 0);
    EXPECT_EQ(control.behind, nullptr);
  }
  // The file-size limit: whether the failing write is found at a flush or at the last one, the
  // output never ends as written.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  struct Case {
    const char* name;
    rlim_t limit;
    size_t length;
  };
  const std::vector<Case> cases = {
      {"found at a later flush", 20000, 200000},
      {"found near the end", 60000, 64000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ + "/limited";
    unlink(path.c_str());
    OutputFileControl control{};
    open(&control, path, 0, 8192);
    ASSERT_EQ(vhofwb_start(&control), 1);
    rlimit limit = saved;
    limit.rlim_cur = c.limit;
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string bytes = bytesOf(c.length, 11);
    const int raised = raisedBy([&] {
      put(&control, bytes, 12);
      vhofflush(&control, 1);
    });
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(raised, 520);
    vhofclose(&control, 0);
    EXPECT_EQ(control.behind, nullptr);
    EXPECT_LE(readFile(path).size(), c.limit);
  }
}

}  // namespace TALVANE_UNITY_ID
