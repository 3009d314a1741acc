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

// The ids the kernel reports are those each processor gives itself: with the thread pinned to each
// permitted processor in turn, CPUID's own id there is the one read for that processor, in the
// same order, and split the same way.
TEST(ProcessorProbeTest, TheKernelsApicIdsAreThoseEachProcessorGivesItself) {
  cpu_set_t original;
  CPU_ZERO(&original);
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  int32_t ids[1024];
  int count = read_permitted_apic_ids(ids, 1024);
  if (count < 0) GTEST_SKIP() << "the kernel reports no initial APIC ids";
  ASSERT_EQ(count, CPU_COUNT(&original));
  int i = 0;
  for (int j = 0; j < CPU_SETSIZE && i < count; ++j) {
    if (!CPU_ISSET(j, &original)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(j, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    int package, core, thread;
    int own = decompose_apic_id(&package, &core, &thread);
    int splitPackage, splitCore, splitThread;
    int split = split_apic_id(ids[i], &splitPackage, &splitCore, &splitThread);
    ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
    EXPECT_EQ(own, ids[i]) << "processor " << j;
    EXPECT_EQ(split, ids[i]);
    EXPECT_EQ(splitPackage, package);
    EXPECT_EQ(splitCore, core);
    EXPECT_EQ(splitThread, thread);
    ++i;
  }
}

}  // namespace
