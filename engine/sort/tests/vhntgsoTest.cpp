// Batches of records handed to the outputs: every file output gets every batch through its own
// record procedure; in the role "Sorter" the batches go to the MPP outputs instead.
#include "engine/sort/vhmrgloop.h"
#include "engine/sort/vhntgso.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/fields/RecordInstance.h"
#include "engine/sort/tests/FileTarget.h"
#include "engine/records/vhods.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhoupfn.h"
#include "engine/sort/vhmpptype.h"

namespace TALVANE_UNITY_ID {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

struct Side {
  RecLevelProcInfo source{};
  RecLevelProcInfo target{};
  OutputStatistics stats{};
  RecordInstance record{};
  OutputFileControl control{};
};

class BatchHandOver : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    char pattern[] = "/tmp/tlv_handover_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    vhmsgctl_set_warning_limit(0);
  }
  void TearDown() override {
    InvocationTest::TearDown();
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
  }
  void open(Side* side, const std::string& name) {
    openFileTarget(&side->control, name);
  }
  std::string dir_;
};

TEST_F(BatchHandOver, EveryOutputGetsEveryBatchInItsOwnForm) {
  // 20-byte fixed records; output 1 keeps them, output 2 cuts them to 8 bytes.
  std::vector<std::string> stored;
  std::string whole, cut;
  for (int i = 0; i < 30000; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%08d-record-%06d", (i * 7919) % 30000, i);
    stored.emplace_back(text, 20);
    whole += stored.back();
    cut += stored.back().substr(0, 8);
  }
  FixedOutputFormat keep{};
  keep.recordLength = 20;
  keep.unblocked = 1;
  keep.alignment = 1;
  FixedOutputFormat shorter = keep;
  shorter.recordLength = 8;
  Side sides[2];
  FixedOutputFormat* formats[2] = {&keep, &shorter};
  OutputTargetSide targets[2];
  for (int i = 0; i < 2; ++i) {
    sides[i].source.code = kLevelInputFixed;
    sides[i].source.recordLength = 20;
    sides[i].target.code = kLevelOutputFixed;
    sides[i].target.format = formats[i];
    sides[i].target.counters = &sides[i].stats;
    open(&sides[i], dir_ + "/out" + std::to_string(i));
    targets[i] = OutputTargetSide{&sides[i].source, &sides[i].target, &sides[i].record,
                                  vhoupfn(&sides[i].source, &sides[i].target, 1),
                                  &sides[i].control, 1};
  }
  OutputTargetSet set{targets, 2, nullptr};
  std::vector<char*> pointers;
  for (auto& r : stored) pointers.push_back(r.data());
  // Batches of 1000 records; the last one flushes.
  for (size_t at = 0; at < pointers.size(); at += 1000) {
    MergeOutputBlock block{reinterpret_cast<KeyAddress*>(pointers.data() + at), 1000, 1000,
                           nullptr};
    EXPECT_EQ(vhntgso(&block, &set, at + 1000 >= pointers.size() ? 1 : 0), 1);
    EXPECT_EQ(block.count, 0);
  }
  for (auto& s : sides) vhofclose(&s.control);
  EXPECT_EQ(sides[0].stats.recordsWritten, 30000);
  EXPECT_EQ(sides[1].stats.recordsTruncated, 30000);
  EXPECT_TRUE(readFile(dir_ + "/out0") == whole);
  EXPECT_TRUE(readFile(dir_ + "/out1") == cut);

  targets[0].open = 0;
  targets[1].open = 0;
  MergeOutputBlock none{reinterpret_cast<KeyAddress*>(pointers.data()), 10, 10, nullptr};
  EXPECT_EQ(vhntgso(&none, &set, 0), 0) << "all outputs closed";
}

void moveFixed(char* const* records, int32_t count, char* buffer, int64_t room, int32_t* moved,
               int64_t* used) {
  *moved = 0;
  *used = 0;
  while (*moved < count && *used + 4 <= room) {
    std::memcpy(buffer + *used, records[*moved], 4);
    *used += 4;
    ++*moved;
  }
}

// A stage process of a pipeline: this test program run again with MPP_TYPE=Sorter and
// MPP_OUTPUT naming two pipes of its parent (the role is read once per process, so the stage is
// a fresh process). Skipped when not run as a stage.
TEST(SorterStage, HandsItsBatchesToTheMppOutputs) {
  if (std::getenv("TLV_TEST_SORTER_STAGE") == nullptr) GTEST_SKIP() << "run as a stage only";
  ASSERT_EQ(vh_get_mpp_type(), kMppSorter);
  int handle = 0;
  ASSERT_EQ(vhinvocation_attach(&handle), 42);
  std::string records[3] = {"r001", "r002", "r003"};
  char* pointers[3] = {records[0].data(), records[1].data(), records[2].data()};
  OutputTargetSet set{nullptr, 0, moveFixed};
  char buffer[8];
  vhmpswio_add_buffer(buffer, sizeof buffer);  // two records per write
  for (int batch = 0; batch < 2; ++batch) {
    MergeOutputBlock block{reinterpret_cast<KeyAddress*>(pointers), 3, 3, nullptr};
    ASSERT_EQ(vhntgso(&block, &set, 0), 1);
    ASSERT_EQ(block.count, 0);
  }
  vhmpswio_end();
  vhmem_release_all();
  vhinvocation_free(&handle);
}

// The parent of the pipeline: MPP_TYPE=Sorter and MPP_OUTPUT="2 a 0 b 0 " send every batch to
// both of its pipes.
TEST_F(BatchHandOver, TheSorterRoleWritesEveryBatchToBothPipes) {
  int a[2];
  int b[2];
  ASSERT_EQ(pipe(a), 0);
  ASSERT_EQ(pipe(b), 0);
  const std::string text =
      "2 " + std::to_string(a[1]) + " 0 " + std::to_string(b[1]) + " 0 ";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("MPP_TYPE", "Sorter", 1);
    setenv("MPP_OUTPUT", text.c_str(), 1);
    setenv("TLV_TEST_SORTER_STAGE", "1", 1);
    // The child runs its one case whole, not as a shard of the parent's run.
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
    close(a[0]);
    close(b[0]);
    execl("/proc/self/exe", "stage", "--gtest_filter=SorterStage.*", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(a[1]);
  close(b[1]);
  auto drain = [](int fd) {
    std::string all;
    char chunk[256];
    ssize_t n = 0;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) all.append(chunk, static_cast<size_t>(n));
    close(fd);
    return all;
  };
  const std::string expected = "r001r002r003r001r002r003";
  EXPECT_EQ(drain(a[0]), expected);
  EXPECT_EQ(drain(b[0]), expected);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace TALVANE_UNITY_ID
