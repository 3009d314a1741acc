// Output files of runs with I/O workers, end to end through the command program: the output is
// opened and written by an I/O worker (seen with strace as another thread than the program's
// own), its records are GNU sort's (LC_ALL=C sort -s), and a full device and a real file-size
// limit still end the run with their messages and leave no created file behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace {

class WorkerServedOutputFiles : public TalvaneDirectoryTest {
 protected:
  void SetUp() override {
    TalvaneDirectoryTest::SetUp();
    if (IsSkipped()) return;
    // 20,000 lines whose 8-letter keys repeat, so that the sort's stability shows.
    uint32_t state = 29;
    std::string lines;
    for (int i = 0; i < 20000; ++i) {
      std::string line;
      for (int k = 0; k < 8; ++k) {
        state = state * 1664525u + 1013904223u;
        line += static_cast<char>('A' + (state >> 8) % 3);
      }
      lines += line + " " + std::to_string(i) + "\n";
    }
    writeFile(dir_ + "/in.txt", lines);
    ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.8 in.txt > gnu.txt"), 0);
    writeFile(dir_ + "/job.task",
              "/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 8\n/OUTFILE " + std::string("%OUT%") +
                  " STREAM LF\n/END\n");
  }
  // Runs the sort into the target under the environment; the log holds what it printed.
  int sortInto(const std::string& target, const std::string& environment, bool traced,
               std::string* log) {
    std::string task = readFile(dir_ + "/job.task");
    task.replace(task.find("%OUT%"), 5, target);
    writeFile(dir_ + "/run.task", task);
    // The leak checker cannot work under ptrace; it stays on for untraced runs.
    const std::string tracer =
        traced ? "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -o trace "
                 "-e trace=openat "
               : "";
    const int status = shell("cd '" + dir_ + "' && env " + environment + " " + tracer + "'" +
                             program_ + "' < run.task > run.log 2>&1");
    *log = readFile(dir_ + "/run.log");
    return status;
  }
  // The thread (strace's process number) that opened the file, and the program's own.
  bool openerOf(const std::string& name, std::string* opener, std::string* program) {
    std::istringstream trace(readFile(dir_ + "/trace"));
    std::string line;
    while (std::getline(trace, line)) {
      const std::string pid = line.substr(0, line.find(' '));
      if (program->empty()) *program = pid;
      if (line.find("\"" + name + "\"") != std::string::npos) {
        *opener = pid;
        return true;
      }
    }
    return false;
  }
  static bool straceWorks() { return shell("strace -f -o /dev/null true > /dev/null 2>&1") == 0; }
};

TEST_F(WorkerServedOutputFiles, ARunWithIoWorkersHasItsOutputOpenedAndWrittenByOne) {
  const bool traced = straceWorks();
  struct Case {
    const char* name;
    const char* environment;
    bool byWorker;  // the run has I/O workers when its output opens
  };
  const Case cases[] = {
      // Parallel runs start at any data size with VARNHOLT_MIN_PP_FSIZE=0.
      {"parallel run", "VARNHOLT_MIN_PP_FSIZE=0", true},
      {"serial run", "VARNHOLT_MAXIMUM_PROCESSES=0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shell("rm -f '" + dir_ + "/out.txt' '" + dir_ + "/trace'");
    std::string log;
    EXPECT_EQ(sortInto("out.txt", c.environment, traced, &log), 0) << log;
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/gnu.txt")) << log;
    if (!traced) continue;
    std::string opener, program;
    ASSERT_TRUE(openerOf("out.txt", &opener, &program));
    EXPECT_EQ(opener != program, c.byWorker) << opener << " " << program;
  }
}

TEST_F(WorkerServedOutputFiles, FaultsOfAWorkerServedOutputEndTheRun) {
  struct Case {
    const char* name;
    const char* target;
    const char* limit;  // the shell's limit in front of the run
    const char* message;
  };
  const Case cases[] = {
      {"full device", "/dev/full", "",
       "(OFEXH) a disk-full error occurred while writing to target file \"/dev/full\""},
      {"file-size limit", "limited.txt", "ulimit -f 64 && ",
       "(FSLIM) unable to write to target file \"limited.txt\"; file size limit exceeded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string task = readFile(dir_ + "/job.task");
    task.replace(task.find("%OUT%"), 5, c.target);
    writeFile(dir_ + "/run.task", task);
    const int status = shell("cd '" + dir_ + "' && (" + c.limit + "VARNHOLT_MIN_PP_FSIZE=0 '" +
                             program_ + "' < run.task > run.log 2>&1)");
    const std::string log = readFile(dir_ + "/run.log");
    EXPECT_EQ(status, 2) << log;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_FALSE(exists(dir_ + "/limited.txt"));
  }
}

}  // namespace
