/*
 * Tests how many processors a process may use, as limited by control-group quotas and by the
 * affinity mask. The quota arithmetic runs over made-up folder trees with a membership text passed
 * in, so it needs no privileges. The last test makes a real group, puts a forked child into it and
 * compares the child's count, and it skips where the system does not allow that.
 */
#include "common/Generic/Utilities/ProcessQueries.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A control-group mount of its own in a fresh folder: each file given is written with its text.
class CgroupTree {
 public:
  explicit CgroupTree(const std::vector<std::pair<std::string, std::string>>& files) {
    char pattern[] = "/tmp/tlv_cgroup_XXXXXX";
    // mkdtemp fills in the X characters in place, so the pattern must be a writable array.
    root_ = mkdtemp(pattern);
    for (const auto& [path, text] : files) {
      const fs::path file = fs::path(root_) / path;
      fs::create_directories(file.parent_path());
      // The temporary stream closes at the end of this statement, so the text is in the file
      // before a query reads it.
      std::ofstream(file) << text;
    }
  }
  ~CgroupTree() { fs::remove_all(root_); }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

// The processors a quota grants, over the unified hierarchy, beside the controllers' own
// hierarchies and through the cpu controller: the smallest along the group's path, rounded up.
TEST(ProcessQueriesTest, ACgroupQuotaGrantsItsProcessorsRoundedUp) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* membership;
    // 0 stands for no quota found, which also covers missing files and unreadable text.
    long expected;
  };
  // Each expectation is quota over period, rounded up: 150000 / 100000 = 1.5 gives 2, and 50000 /
  // 100000 = 0.5 gives 1. "max" and -1 mean no limit at that level, so a parent's quota still
  // applies. Membership lines read id:controllers:path, with 0:: for the unified hierarchy.
  const Case cases[] = {
      {"unified, the parent's quota",
       {{"job/cpu.max", "150000 100000\n"}, {"job/step/cpu.max", "max 100000\n"}},
       "0::/job/step\n",
       2},
      {"unified, no quota", {{"cpu.max", "max 100000\n"}, {"a/cpu.max", "max 100000\n"}},
       "0::/a\n", 0},
      {"less than a period", {{"a/cpu.max", "50000 100000\n"}}, "0::/a\n", 1},
      {"the smallest of two levels",
       {{"a/cpu.max", "400000 100000\n"}, {"a/b/cpu.max", "200000 100000\n"}},
       "0::/a/b\n",
       2},
      {"unified beside the controllers", {{"unified/cpu.max", "300000 100000\n"}},
       "1:cpu:/\n0::/\n", 3},
      {"cpu controller with cpuacct",
       {{"cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
        {"cpu,cpuacct/cpu.cfs_period_us", "100000\n"},
        {"cpu,cpuacct/box/cpu.cfs_quota_us", "250000\n"},
        {"cpu,cpuacct/box/cpu.cfs_period_us", "100000\n"}},
       "4:cpu,cpuacct:/box\n",
       3},
      {"cpu controller without a quota",
       {{"cpu/cpu.cfs_quota_us", "-1\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}},
       "2:cpu:/\n",
       0},
      {"the smaller of both hierarchies",
       {{"cpu/x/cpu.cfs_quota_us", "600000\n"},
        {"cpu/x/cpu.cfs_period_us", "100000\n"},
        {"unified/x/cpu.max", "200000 100000\n"}},
       "2:cpu:/x\n0::/x\n",
       2},
      {"cpuacct alone is not the cpu controller",
       {{"cpuacct/x/cpu.cfs_quota_us", "100000\n"}, {"cpuacct/x/cpu.cfs_period_us", "100000\n"}},
       "3:cpuacct:/x\n",
       0},
      {"no files", {}, "0::/gone\n", 0},
      {"a membership that is not one", {{"cpu.max", "100000 100000\n"}}, "nonsense", 0},
      {"a quota that is not a number", {{"a/cpu.max", "lots 100000\n"}}, "0::/a\n", 0},
  };
  for (const Case& c : cases) {
    CgroupTree tree(c.files);
    EXPECT_EQ(get_cgroup_quota_processors(tree.root().c_str(), c.membership), c.expected)
        << c.name;
  }
}

TEST(ProcessQueriesTest, PermittedProcessorsAreAtMostTheAffinityMasks) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  const long permitted = get_permitted_processor_count();
  EXPECT_GE(permitted, 1);
  // Not an equality, because a quota on the process's own group may lower the count further.
  EXPECT_LE(permitted, CPU_COUNT(&mask));
}

// A process in a real control group with a quota of two processors counts at most two, read
// through its own /proc/self/cgroup (whose text is longer than a line or two where memory and
// other controllers have groups of their own). Left out where no group can be made here.
TEST(ProcessQueriesTest, AProcessInAGroupWithAQuotaCountsItsProcessors) {
  // Where a hierarchy is mounted, which file takes the quota and what to write there, and which
  // file takes new members.
  struct Hierarchy {
    const char* mount;
    const char* quotaFile;
    const char* quotaText;
    const char* members;
  };
  // Both texts grant two processors: cpu.max states its period, while cpu.cfs_quota_us relies on
  // the kernel's default period of 100000.
  const Hierarchy hierarchies[] = {
      {"/sys/fs/cgroup/cpu", "cpu.cfs_quota_us", "200000", "tasks"},
      {"/sys/fs/cgroup", "cpu.max", "200000 100000", "cgroup.procs"},
  };
  std::string group;
  const Hierarchy* used = nullptr;
  for (const Hierarchy& h : hierarchies) {
    // The process id keeps test programs running at the same time apart.
    const std::string candidate =
        std::string(h.mount) + "/tlv_quota_test_" + std::to_string(getpid());
    // The root of the unified hierarchy has no cpu.max even where its child groups do, so its
    // absence there proves nothing and the attempt goes on.
    if (!fs::exists(fs::path(h.mount) / h.quotaFile) && std::string(h.quotaFile) != "cpu.max") {
      continue;
    }
    std::error_code error;
    if (!fs::create_directory(candidate, error)) continue;
    std::ofstream quota(candidate + "/" + h.quotaFile);
    quota << h.quotaText;
    // The text reaches the kernel when the stream is flushed, so a refusal shows only after the
    // close.
    quota.close();
    if (!quota) {
      fs::remove(candidate, error);
      continue;
    }
    group = candidate;
    used = &h;
    break;
  }
  if (used == nullptr) GTEST_SKIP() << "no control group with a CPU quota can be made here";
  // Only the child joins the group, so the quota never applies to the tests that follow.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    std::ofstream members(group + "/" + used->members);
    // Writing 0 means the writer itself.
    members << "0";
    members.close();
    // The count travels as the exit code; 100 reports that joining failed.
    _exit(members ? static_cast<int>(get_permitted_processor_count()) : 100);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::error_code error;
  // The kernel removes a group only once no process is left in it, so this follows the wait; it
  // precedes the checks so that a failing one does not leave the group behind.
  fs::remove(group, error);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "the process could not join " << group;
  cpu_set_t mask;
  CPU_ZERO(&mask);
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  // With a single processor in the mask the answer is 1, not 2.
  EXPECT_EQ(WEXITSTATUS(status), std::min(2, CPU_COUNT(&mask)));
}

}  // namespace
