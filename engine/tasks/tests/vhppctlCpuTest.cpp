/*
 * Checks that the CPU process count follows VARNHOLT_MAXIMUM_CPU_PROCESSES when it holds a whole
 * number and otherwise falls back to the processor cores.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "engine/tasks/vhppctl.h"

namespace {

TEST(VhppctlCpuProcessCountTest, SettingOrProcessorCores) {
  unsetenv("VARNHOLT_MAXIMUM_CPU_PROCESSES");
  const int32_t cores = vhppctl_cpu_process_count();
  EXPECT_GE(cores, 1);
  EXPECT_LE(cores, sysconf(_SC_NPROCESSORS_ONLN));
  struct Case {
    const char* value;
    int32_t expected;  // -1: the processor cores
  } cases[] = {
      {"4", 4}, {"1", 1}, {"255", 255}, {"0", 1}, {"-3", 1},
      {"abc", -1}, {"12x", -1}, {"", -1},
  };
  // Numbers below one become 1, as "-3" does, while "12x" is no number and gives the unset count.
  for (const auto& c : cases) {
    setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", c.value, 1);
    EXPECT_EQ(vhppctl_cpu_process_count(), c.expected < 0 ? cores : c.expected) << c.value;
  }
  unsetenv("VARNHOLT_MAXIMUM_CPU_PROCESSES");
}

}  // namespace
