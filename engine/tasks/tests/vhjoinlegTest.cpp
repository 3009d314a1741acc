// The join's output leg through the call interface, in a process that leaves SIGPIPE at its
// default action as a calling program may: a target that fails while the leg writes it (the leg
// stops reading and the join's pipe writes fail) ends the run with the error number the join's
// own thread gives, and the process goes on; with a target that takes the records, the leg
// writes what the join's own thread writes, byte for byte; a leg whose pipe cannot be made is
// performance warning 2173 and the join writes its records itself.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "talvane/varn.h"

namespace TALVANE_UNITY_ID {

// While set, every pipe the process asks for fails as when it has no descriptor left.
std::atomic<int> noPipes{0};

}  // namespace TALVANE_UNITY_ID

extern "C" int pipe2(int ends[2], int flags) {
  using Pipe2 = int (*)(int*, int);
  static const auto real = reinterpret_cast<Pipe2>(dlsym(RTLD_NEXT, "pipe2"));
  if (TALVANE_UNITY_ID::noPipes.load() != 0) {
    errno = EMFILE;
    return -1;
  }
  return real(ends, flags);
}

namespace TALVANE_UNITY_ID {

class JoinLeg : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tlv_joinleg_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &standard, &previous_);
    // 200k left records against 50k right keys: far more joined bytes than the pipe and the
    // leg's buffers hold.
    std::mt19937 rng(11);
    std::ofstream left(dir_ + "/left.txt");
    char line[64];
    for (int i = 0; i < 200000; ++i) {
      std::snprintf(line, sizeof line, "%010u|L%019d\n", rng() % 50000u, i);
      left << line;
    }
    std::ofstream right(dir_ + "/right.txt");
    for (int i = 0; i < 50000; ++i) {
      std::snprintf(line, sizeof line, "%010d|R%019d\n", i, i);
      right << line;
    }
  }
  void TearDown() override {
    sigaction(SIGPIPE, &previous_, nullptr);
    unsetenv("TLV_HIGH_SPEED_JOIN");
    unsetenv("TLV_SMALL_JOIN_SIDE");
    for (const char* name : {"left.txt", "right.txt", "out.txt", "run.log"})
      std::remove((dir_ + "/" + name).c_str());
    rmdir((dir_ + "/folder").c_str());
    rmdir(dir_.c_str());
  }

  // Runs the join into the target; answers varn_run's result and, on failure, the error number.
  // With delimited, the keys and the written items are delimited fields ('|'): each record
  // written is the two payloads.
  int runJoin(const std::string& target, int* error, bool delimited = false,
              const std::string& leftInput = "") {
    const std::string separator = delimited ? " FIELDSEPARATOR '|'" : "";
    const std::string fields =
        delimited ? "/FIELDS lk 1:, lp 2:, rk 1:, rp 2:\n/OUTFILE " + target +
                        " OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:lp, RIGHTSIDE:rp\n"
                  : "/FIELDS lk 1 CHARACTER 10, rk 1 CHARACTER 10\n/OUTFILE " + target +
                        " OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:1 31, RIGHTSIDE:11 21\n";
    const std::string left = leftInput.empty() ? dir_ + "/left.txt" : leftInput;
    const std::string text = "/INFILE " + left + " STREAM LF" + separator +
                             "\n/JOINKEYS lk\n/INFILE " + dir_ + "/right.txt STREAM LF" +
                             separator + "\n/JOINKEYS rk\n" + fields;
    return run(text, error);
  }

  // Sorts the input into the target as one side of the join would; answers as runJoin.
  int runSort(const std::string& input, const std::string& target, int* error) {
    return run("/INFILE " + input + " STREAM LF\n/KEYS 1 CHARACTER 10\n/OUTFILE " + target +
                   " OVERWRITE STREAM LF\n",
               error);
  }

  int run(const std::string& text, int* error) {
    const std::string log = dir_ + "/run.log";
    int handle = 0;
    EXPECT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), log.data(),
                                      static_cast<int>(log.size()), &handle),
              0);
    const int ran = varn_run(handle);
    *error = ran == 0 ? 0 : varn_get_error_number();
    char message[1024];
    int length = static_cast<int>(sizeof message);
    errorText_ = ran == 0 || varn_get_error_message(message, &length) <= 0
                     ? ""
                     : std::string(message, length);
    varn_end(&handle);
    return ran;
  }

  std::string read(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  std::string dir_;
  std::string errorText_;  // the message of the last failed run
  struct sigaction previous_ {};
};

// Unset and 2 allow the leg, 7 forbids it.
const char* const kSettings[] = {nullptr, "2", "7"};

TEST_F(JoinLeg, AFailedTargetEndsTheRunWithTheErrorNumberOfTheJoinsOwnThread) {
  int firstError = 0;
  for (const char* setting : kSettings) {
    SCOPED_TRACE(setting != nullptr ? setting : "unset");
    if (setting != nullptr) {
      setenv("TLV_HIGH_SPEED_JOIN", setting, 1);
    } else {
      unsetenv("TLV_HIGH_SPEED_JOIN");
    }
    int error = 0;
    EXPECT_EQ(runJoin("/dev/full", &error), -1);
    EXPECT_EQ(error, 1201) << "OFEXH, as a sort into the full device gives";
    if (firstError == 0) firstError = error;
    EXPECT_EQ(error, firstError) << "the leg and the join's own thread fail alike";
  }
}

// A join whose left input cannot be opened or read, or whose target fills up, fails with the
// error number a sort of the same input into the same target gives, whether the sides run in
// threads or inline, and in a merge join or a hash join.
TEST_F(JoinLeg, AFailedSideOrTargetEndsTheRunWithItsOwnErrorNumber) {
  ASSERT_EQ(mkdir((dir_ + "/folder").c_str(), 0700), 0);
  struct Case {
    const char* what;
    std::string left;
    std::string target;
    int expected;
  };
  const Case cases[] = {
      {"left missing", dir_ + "/nosuch.txt", dir_ + "/out.txt", 1012},    // EOPEN
      {"left a folder", dir_ + "/folder", dir_ + "/out.txt", 1081},       // EREAD
      {"target full", dir_ + "/left.txt", "/dev/full", 1201},             // OFEXH
  };
  for (const Case& c : cases) {
    int sortError = 0;
    unsetenv("TLV_HIGH_SPEED_JOIN");
    unsetenv("TLV_SMALL_JOIN_SIDE");
    ASSERT_EQ(runSort(c.left, c.target, &sortError), -1) << c.what;
    EXPECT_EQ(sortError, c.expected) << c.what;
    const std::string sortText = errorText_;
    EXPECT_FALSE(sortText.empty()) << c.what;
    for (const char* speed : {static_cast<const char*>(nullptr), "7"}) {
      for (const char* small : {static_cast<const char*>(nullptr), "1"}) {
        SCOPED_TRACE(std::string(c.what) + ", TLV_HIGH_SPEED_JOIN " +
                     (speed != nullptr ? speed : "unset") + ", TLV_SMALL_JOIN_SIDE " +
                     (small != nullptr ? small : "unset"));
        if (speed != nullptr) {
          setenv("TLV_HIGH_SPEED_JOIN", speed, 1);
        } else {
          unsetenv("TLV_HIGH_SPEED_JOIN");
        }
        if (small != nullptr) {
          setenv("TLV_SMALL_JOIN_SIDE", small, 1);
        } else {
          unsetenv("TLV_SMALL_JOIN_SIDE");
        }
        int error = 0;
        EXPECT_EQ(runJoin(c.target, &error, false, c.left), -1);
        EXPECT_EQ(error, sortError);
        EXPECT_EQ(errorText_, sortText);
      }
    }
  }
}

TEST_F(JoinLeg, TheLegWritesWhatTheJoinsOwnThreadWrites) {
  // Items at fixed places, and delimited keys and items.
  for (const bool delimited : {false, true}) {
    SCOPED_TRACE(delimited ? "delimited" : "fixed");
    int error = 0;
    setenv("TLV_HIGH_SPEED_JOIN", "7", 1);
    ASSERT_EQ(runJoin(dir_ + "/out.txt", &error, delimited), 0) << error;
    const std::string own = read("out.txt");
    ASSERT_EQ(own.size(), 200000u * (delimited ? 41u : 53u))
        << "every left key has its right partner";
    for (const char* setting : {"2", "3", static_cast<const char*>(nullptr)}) {
      if (setting != nullptr) {
        setenv("TLV_HIGH_SPEED_JOIN", setting, 1);
      } else {
        unsetenv("TLV_HIGH_SPEED_JOIN");
      }
      ASSERT_EQ(runJoin(dir_ + "/out.txt", &error, delimited), 0) << error;
      EXPECT_TRUE(read("out.txt") == own) << (setting != nullptr ? setting : "unset");
    }
  }
}

TEST_F(JoinLeg, ALegWhosePipeCannotBeMadeIsWarning2173AndTheJoinWritesItself) {
  int error = 0;
  setenv("TLV_HIGH_SPEED_JOIN", "7", 1);
  ASSERT_EQ(runJoin(dir_ + "/out.txt", &error), 0) << error;
  const std::string own = read("out.txt");
  // The leg is planned with two CPU workers, whatever processors this process may run on.
  unsetenv("TLV_HIGH_SPEED_JOIN");
  setenv("VARNHOLT_MAXIMUM_PROCESSES", "4", 1);
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "4", 1);
  noPipes = 1;
  const int ran = runJoin(dir_ + "/out.txt", &error);
  noPipes = 0;
  unsetenv("VARNHOLT_MAXIMUM_PROCESSES");
  unsetenv("VARNHOLT_MAXIMUM_CPU_PROCESSES");
  ASSERT_EQ(ran, 0) << error;
  EXPECT_TRUE(read("out.txt") == own);
  const std::string log = read("run.log");
  EXPECT_NE(log.find("(JNOCPORT) unable to open a join communication port"), std::string::npos)
      << log;
}

// 7 runs the join without a leg: where no pipe can be made, with the workers a leg would be
// planned beside, the join writes its records itself and says nothing of a port.
TEST_F(JoinLeg, SevenAsksForNoLeg) {
  int error = 0;
  setenv("TLV_HIGH_SPEED_JOIN", "7", 1);
  ASSERT_EQ(runJoin(dir_ + "/out.txt", &error), 0) << error;
  const std::string own = read("out.txt");
  std::remove((dir_ + "/run.log").c_str());
  setenv("VARNHOLT_MAXIMUM_PROCESSES", "4", 1);
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "4", 1);
  noPipes = 1;
  const int ran = runJoin(dir_ + "/out.txt", &error);
  noPipes = 0;
  unsetenv("VARNHOLT_MAXIMUM_PROCESSES");
  unsetenv("VARNHOLT_MAXIMUM_CPU_PROCESSES");
  ASSERT_EQ(ran, 0) << error;
  EXPECT_TRUE(read("out.txt") == own);
  const std::string log = read("run.log");
  EXPECT_EQ(log.find("(JNOCPORT)"), std::string::npos) << log;
}

}  // namespace TALVANE_UNITY_ID
