#include "common/Generic/Utilities/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "common/Generic/Utilities/ProcessQueries.h"

namespace {

std::string cpuinfoVendor() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("vendor_id", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "";
}

// The kernel's flags of the first processor ("avx2" only when the system also saves the wide
// registers).
bool cpuinfoHasFlag(const std::string& flag) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("flags", 0) != 0) continue;
    return (line + " ").find(" " + flag + " ") != std::string::npos;
  }
  return false;
}

TEST(ProcessorProbeTest, VendorMatchesTheKernelsView) {
  std::string vendor = cpuinfoVendor();
  int expected = vendor == "GenuineIntel" ? 1 : vendor == "AuthenticAMD" ? 2 : 0;
  EXPECT_EQ(get_processor_vendor(), expected) << vendor;
}

TEST(ProcessorProbeTest, CpuidLeafZeroRunsAndFillsTheRecord) {
  CpuidResult r{~0ull, ~0ull, ~0ull, ~0ull};
  ASSERT_EQ(cpuid_if_safe(0, &r), 1);
  EXPECT_GT(r.eax, 0u);          // highest leaf
  EXPECT_LE(r.ebx, 0xffffffffu); // 32-bit registers in 64-bit slots
}

TEST(ProcessorProbeTest, TopologyIsConsistentWithTheOnlineProcessors) {
  ProcessorTopology t{};
  int code = -9, number = -9;
  detect_processor_topology(&t, &code, &number);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(t.valid, 1);
  EXPECT_GE(t.packages, 1);
  EXPECT_GE(t.cores, t.packages);
  EXPECT_GE(t.logicalProcessors, t.cores);
  // Each processor the process may run on has its own APIC id, so the probe sees as many
  // logical processors as nproc (which counts the same affinity mask).
  FILE* nproc = popen("nproc", "r");
  ASSERT_NE(nproc, nullptr);
  int available = 0;
  ASSERT_EQ(fscanf(nproc, "%d", &available), 1);
  pclose(nproc);
  EXPECT_EQ(t.logicalProcessors, available);
  EXPECT_GE(t.threadsPerCore, 1);
  EXPECT_GE(t.coresPerPackage, 1);
  EXPECT_GE(t.threadsPerCore * t.cores, t.logicalProcessors);
  EXPECT_GE(t.coresPerPackage * t.packages, t.cores);
}

// The probe visits the processors the process may run on, no more and none twice: with the
// process restricted to its first and last permitted processor, or to one, it counts exactly
// those.
TEST(ProcessorProbeTest, CountsOnlyThePermittedProcessors) {
  cpu_set_t original;
  CPU_ZERO(&original);
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  int first = -1, last = -1;
  for (int j = 0; j < CPU_SETSIZE; ++j) {
    if (!CPU_ISSET(j, &original)) continue;
    if (first == -1) first = j;
    last = j;
  }
  ASSERT_NE(first, -1);
  struct Case {
    std::set<int> processors;
  };
  const Case cases[] = {{{first}}, {{first, last}}};
  for (const Case& c : cases) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int j : c.processors) CPU_SET(j, &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    ProcessorTopology t{};
    int code = -9, number = -9;
    detect_processor_topology(&t, &code, &number);
    ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(t.logicalProcessors, static_cast<int>(c.processors.size())) << first << " " << last;
    EXPECT_GE(t.cores, 1);
  }
}

TEST(ProcessorProbeTest, Avx2AsTheKernelReportsIt) {
  EXPECT_EQ(processor_runs_avx2(), cpuinfoHasFlag("avx2") ? 1 : 0);
}

// The cores and threads per core found without the walk are the walk's, under the whole mask
// and under masks of one and of two processors.
TEST(ProcessorProbeTest, CoresAreTheTopologysUnderEachMask) {
  cpu_set_t original;
  CPU_ZERO(&original);
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  std::set<int> all;
  for (int j = 0; j < CPU_SETSIZE; ++j) {
    if (CPU_ISSET(j, &original)) all.insert(j);
  }
  ASSERT_FALSE(all.empty());
  const std::set<int> masks[] = {all, {*all.begin()}, {*all.begin(), *all.rbegin()}};
  for (const std::set<int>& mask : masks) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int j : mask) CPU_SET(j, &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    ProcessorTopology walked{}, cores{};
    int walkCode = -9, walkNumber = -9, code = -9, number = -9;
    detect_processor_topology(&walked, &walkCode, &walkNumber);
    detect_processor_cores(&cores, &code, &number);
    ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
    EXPECT_EQ(code, walkCode);
    EXPECT_EQ(cores.valid, 1);
    EXPECT_EQ(cores.logicalProcessors, walked.logicalProcessors) << mask.size();
    EXPECT_EQ(cores.cores, walked.cores) << mask.size();
    EXPECT_EQ(cores.threadsPerCore, walked.threadsPerCore) << mask.size();
  }
}

// Each permitted processor has its own id, in processor order: the ids read under a mask of the
// first and last permitted processor are the first and last of those read under the whole mask.
// (The ids are the kernel's, not CPUID's in this process: under some hypervisors a user-mode
// CPUID answers with the id of the host processor the virtual one happens to run on.)
TEST(ProcessorProbeTest, EachPermittedProcessorHasItsOwnApicIdInProcessorOrder) {
  cpu_set_t original;
  CPU_ZERO(&original);
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  int32_t all[1024];
  int count = read_permitted_apic_ids(all, 1024);
  if (count < 0) GTEST_SKIP() << "the kernel reports no initial APIC ids";
  ASSERT_EQ(count, CPU_COUNT(&original));
  EXPECT_EQ(std::set<int32_t>(all, all + count).size(), static_cast<size_t>(count));
  int first = -1, last = -1;
  for (int j = 0; j < CPU_SETSIZE; ++j) {
    if (!CPU_ISSET(j, &original)) continue;
    if (first == -1) first = j;
    last = j;
  }
  cpu_set_t ends;
  CPU_ZERO(&ends);
  CPU_SET(first, &ends);
  CPU_SET(last, &ends);
  ASSERT_EQ(sched_setaffinity(0, sizeof ends, &ends), 0);
  int32_t some[1024];
  int someCount = read_permitted_apic_ids(some, 1024);
  ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
  ASSERT_EQ(someCount, first == last ? 1 : 2);
  EXPECT_EQ(some[0], all[0]);
  EXPECT_EQ(some[someCount - 1], all[count - 1]);
  // Split as the processor's own id would be.
  int package, core, thread;
  EXPECT_EQ(split_apic_id(all[0], &package, &core, &thread), all[0]);
  EXPECT_GE(package, 0);
  EXPECT_GE(core, 0);
  EXPECT_GE(thread, 0);
}

}  // namespace
