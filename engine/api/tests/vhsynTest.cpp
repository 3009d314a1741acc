// The command program's entry when no invocation can be had: the failure reaches the caller as a
// failure, with the message line on standard error. The entry ignores SIGPIPE and binds the
// process to its cores for the rest of the process, so each test calls it in a fresh process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <dirent.h>
#include <sched.h>

#include <cstdio>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/FreshProcess.h"
#include "engine/api/vhsyn.h"
#include "common/Generic/Utilities/ProcessorProbe.h"
#include "talvane/xsort.h"

namespace {

TEST(CommandEntry, NoFreeInvocationIsAFailureWithItsMessageLine) {
  expectInFreshProcess([] {
    std::vector<int> taken;
    for (;;) {
      int handle = 0;
      if (vhinvocation_allocate(&handle) != kVhSuccess) break;
      taken.push_back(handle);
    }
    ASSERT_FALSE(taken.empty());

    std::fflush(stderr);
    FILE* file = std::tmpfile();
    int saved = dup(STDERR_FILENO);
    dup2(fileno(file), STDERR_FILENO);
    long packed = 0;
    int status = vhsyn_exec(&packed);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text.push_back(static_cast<char>(c));
    std::fclose(file);

    EXPECT_NE(status, 0);
    EXPECT_EQ(packed & 0xFFFF, 2000);
    EXPECT_EQ(packed >> 16, status);
    EXPECT_NE(text.find("(MAXINVOC)"), std::string::npos) << text;
    for (int handle : taken) vhinvocation_free(&handle);
  });
}

// The packed result is the caller's variable to give or not: without one the run still ends with
// the same status, and nothing is written through a null pointer.
TEST(CommandEntry, NoResultVariableStillGivesTheStatus) {
  expectInFreshProcess([] {
    // The task is read from standard input: an empty one, so a run at a terminal does not wait.
    const int empty = open("/dev/null", O_RDONLY);
    ASSERT_GE(empty, 0);
    dup2(empty, STDIN_FILENO);
    close(empty);
    long packed = 0;
    int status = vhsyn_exec(&packed);
    EXPECT_EQ(packed >> 16, status);
    EXPECT_EQ(vhsyn_exec(nullptr), status);
  });
}

// The processors a thread may run on, as the kernel shows them for a task of this process.
std::string allowedList(const std::string& task) {
  std::ifstream in("/proc/self/task/" + task + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Cpus_allowed_list:", 0) == 0) {
      const size_t value = line.find_first_not_of(" \t", 18);
      return value == std::string::npos ? "" : line.substr(value);
    }
  }
  return "";
}

// The processors a mask names, in order.
std::vector<int> processorsOf(const cpu_set_t& mask) {
  std::vector<int> processors;
  for (int i = 0; i < CPU_SETSIZE; ++i) {
    if (CPU_ISSET(i, &mask)) processors.push_back(i);
  }
  return processors;
}

// The processors the calling thread may run on, in order (none when its mask cannot be read).
std::vector<int> permittedProcessors() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return {};
  return processorsOf(mask);
}

// Two processors as /proc's Cpus_allowed_list shows them.
std::string listOfTwo(int first, int second) {
  return std::to_string(first) + (second == first + 1 ? "-" : ",") + std::to_string(second);
}

std::string maskOfNewThread() {
  std::string list;
  std::thread([&] { list = allowedList(std::to_string(gettid())); }).join();
  return list;
}

// With two hardware threads per core the binding holds for the threads started under it and
// is undone for the caller; with one nothing changes at all. The cores reach the thread's second
// processor, so it is bound to its first two (whatever mask the test runs under).
TEST(CommandEntry, BindingToCoresIsTheRunsAndTheCallersMaskComesBack) {
  expectInFreshProcess([] {
    const std::vector<int> permitted = permittedProcessors();
    if (permitted.size() < 3) GTEST_SKIP() << "fewer than three processors";
    const int second = permitted[1];
    const std::string firstTwo = listOfTwo(permitted[0], second);
    const std::string self = std::to_string(gettid());
    const std::string before = allowedList(self);
    struct Case {
      int threadsPerCore;
      bool binds;
    };
    for (const Case c : {Case{2, true}, Case{1, false}}) {
      SCOPED_TRACE(c.threadsPerCore);
      ProcessorTopology topology{};
      topology.cores = second + 1;
      topology.threadsPerCore = c.threadsPerCore;
      topology.valid = 1;
      CoreBinding binding{};
      vhsyn_exec_bind_to_cores(&topology, &binding);
      EXPECT_EQ(binding.bound != 0, c.binds);
      EXPECT_EQ(maskOfNewThread(), c.binds ? firstTwo : before);
      vhsyn_exec_restore_binding(&binding);
      EXPECT_EQ(allowedList(self), before);
      EXPECT_EQ(maskOfNewThread(), before);
    }
  });
}

// A caller (or `taskset`) that narrowed the thread's mask keeps its threads there: the binding
// takes only processors the mask names, and none where the mask names none of the first cores.
TEST(CommandEntry, BindingToCoresStaysWithinTheCallersMask) {
  expectInFreshProcess([] {
    cpu_set_t whole;
    CPU_ZERO(&whole);
    ASSERT_EQ(sched_getaffinity(0, sizeof whole, &whole), 0);
    const std::vector<int> permitted = processorsOf(whole);
    if (permitted.size() < 3) GTEST_SKIP() << "fewer than three processors";
    const int second = permitted[1];
    const int last = permitted.back();
    struct Case {
      std::vector<int> mask;
      int cores;
      std::string during;  // the mask of a thread started under the binding
    };
    const Case cases[] = {
        {{second, last}, second + 1, std::to_string(second)},
        {{last}, last, std::to_string(last)},
        {{second}, second + 1, std::to_string(second)},
    };
    const std::string self = std::to_string(gettid());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.during + " of " + std::to_string(c.cores) + " cores");
      cpu_set_t narrowed;
      CPU_ZERO(&narrowed);
      for (int processor : c.mask) CPU_SET(processor, &narrowed);
      ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
      const std::string before = allowedList(self);
      ProcessorTopology topology{};
      topology.cores = c.cores;
      topology.threadsPerCore = 2;
      topology.valid = 1;
      CoreBinding binding{};
      vhsyn_exec_bind_to_cores(&topology, &binding);
      EXPECT_EQ(maskOfNewThread(), c.during);
      vhsyn_exec_restore_binding(&binding);
      EXPECT_EQ(allowedList(self), before);
    }
    sched_setaffinity(0, sizeof whole, &whole);
  });
}

TEST(CommandEntry, ARunOnAnSmtTopologyGivesTheCallerItsMaskBack) {
  expectInFreshProcess([] {
    const std::vector<int> permitted = permittedProcessors();
    if (permitted.size() < 3) GTEST_SKIP() << "fewer than three processors";
    const int second = permitted[1];
    const std::string firstTwo = listOfTwo(permitted[0], second);
    char pattern[] = "/tmp/tlv_bind_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    std::ofstream(dir + "/in.txt") << "b\na\n";
    std::ofstream(dir + "/job.task")
        << "/INFILE " << dir << "/in.txt STREAM LF\n/KEYS 1 CHARACTER 1\n/OUTFILE " << dir
        << "/out.txt STREAM LF\n";
    const int task = open((dir + "/job.task").c_str(), O_RDONLY);
    ASSERT_GE(task, 0);
    dup2(task, STDIN_FILENO);
    close(task);
    const int quiet = open("/dev/null", O_WRONLY);
    const int savedOut = dup(STDOUT_FILENO);
    dup2(quiet, STDOUT_FILENO);
    close(quiet);
    const std::string self = std::to_string(gettid());
    const std::string before = allowedList(self);
    ProcessorTopology topology{};
    topology.cores = second + 1;
    topology.threadsPerCore = 2;
    topology.valid = 1;
    vhsyn_exec_use_topology(&topology);
    const int status = vhsyn_exec(nullptr);
    vhsyn_exec_use_topology(nullptr);
    std::fflush(stdout);
    dup2(savedOut, STDOUT_FILENO);
    close(savedOut);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(allowedList(self), before);
    // Threads the engine keeps after the run were started bound.
    if (DIR* tasks = opendir("/proc/self/task")) {
      while (dirent* entry = readdir(tasks)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == self) continue;
        EXPECT_EQ(allowedList(name), firstTwo) << "thread " << name;
      }
      closedir(tasks);
    }
    std::ifstream out(dir + "/out.txt");
    std::string sorted((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_EQ(sorted, "a\nb\n");
    std::system(("rm -rf '" + dir + "'").c_str());
  });
}

}  // namespace
