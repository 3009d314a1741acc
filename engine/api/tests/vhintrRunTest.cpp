// An interrupt signal during a sort run by the command program: the run stops at its next
// record batch with its numbered messages, exits with status 2 and leaves no output or sortwork,
// also when it has written sortwork files already.
// The records come through a pipe: once the run has taken more than the pipe holds, it is in its
// record loop; the signal is sent then, and the next records wake the loop, which stops.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

int entries(const std::string& directory) {
  DIR* d = opendir(directory.c_str());
  if (d == nullptr) return -1;
  int n = 0;
  while (dirent* e = readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
  closedir(d);
  return n;
}

// Sortwork files the process holds open in a directory: their names leave the directory as soon
// as they are open, so they are found through the process's descriptors.
int openSortwork(pid_t process, const std::string& directory) {
  const std::string fds = "/proc/" + std::to_string(process) + "/fd";
  DIR* d = opendir(fds.c_str());
  if (d == nullptr) return -1;
  int n = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    char target[4096];
    const ssize_t length = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    const std::string name(target, static_cast<size_t>(length));
    n += name.rfind(directory + "/T$", 0) == 0 ? 1 : 0;
  }
  closedir(d);
  return n;
}

class InterruptedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tlv_interrupt_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    program_ = std::string(TALVANE_BINARY_DIR) + "/tools/talvane/talvane";
    if (!exists(program_)) GTEST_SKIP() << "the command program is not built";
    ASSERT_EQ(mkdir((dir_ + "/work").c_str(), 0700), 0);
  }
  void TearDown() override {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Writes all bytes unless the reader has gone; false then.
  static bool feed(int descriptor, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
      const ssize_t n = write(descriptor, bytes.data() + at, bytes.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at += static_cast<size_t>(n);
    }
    return true;
  }
  // Starts the program with its task in the arguments and its records on a pipe, sends the
  // signal once the run has taken more records than the pipe holds, then feeds it more;
  // answers the exit status (-1 when it did not exit) and the printed lines.
  // With spilled set the run has 1 MiB of memory and the signal waits until its first sortwork
  // file is there.
  int runInterrupted(int signalNumber, std::string* log, bool spilled = false) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(127);
      const int out = open("job.log", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0) _exit(127);
      dup2(ends[0], 0);
      dup2(out, 1);
      dup2(out, 2);
      close(ends[1]);
      if (spilled) {
        execl(program_.c_str(), program_.c_str(), "/MEMORY", "1", "MEGABYTES", "/FIELDS", "key",
              "1", "CHARACTER", "8", "/KEYS", "key", "/WORKSPACE", "work", "/OUTFILE", "out.dat",
              "STREAM", "LF", "/END", static_cast<char*>(nullptr));
      }
      execl(program_.c_str(), program_.c_str(), "/FIELDS", "key", "1", "CHARACTER", "8", "/KEYS",
            "key", "/WORKSPACE", "work", "/OUTFILE", "out.dat", "STREAM", "LF", "/END",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ends[0]);
    if (child < 0) return -1;
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    // Twice what the pipe holds: the run is reading records when the first feed returns.
    const int held = fcntl(ends[1], F_GETPIPE_SZ);
    std::string records;
    for (int i = 0; static_cast<int>(records.size()) <= 2 * (held > 0 ? held : 65536); ++i) {
      records += std::to_string(90000000 - i) + "\n";
    }
    bool fed = feed(ends[1], records);
    // At most 64 MB of records while waiting for the first sortwork file.
    const std::string work = dir_ + "/work";
    for (int round = 0; fed && spilled && openSortwork(child, work) <= 0 && round < 500; ++round) {
      fed = feed(ends[1], records);
    }
    if (fed) {
      if (spilled) EXPECT_GT(openSortwork(child, work), 0) << "no sortwork file was made";
      kill(child, signalNumber);
      feed(ends[1], records);
    }
    close(ends[1]);
    int status = 0;
    waitpid(child, &status, 0);
    sigaction(SIGPIPE, &previous, nullptr);
    *log = readFile(dir_ + "/job.log");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string dir_;
  std::string program_;
};

TEST_F(InterruptedRun, TheRunStopsWithItsMessagesAndLeavesNothingBehind) {
  struct Case {
    int signalNumber;
    std::vector<std::string> mnemonics;
    bool spilled;  // signalled once the run has written sortwork
  };
  const std::vector<Case> cases = {{SIGINT, {"(CTRLY)", "(INTRRUPT)"}, false},
                                    {SIGTERM, {"(KILLED)"}, false},
                                    {SIGHUP, {"(KILLED)"}, false},
                                    {SIGQUIT, {"(CTRLY)", "(INTRRUPT)"}, false},
                                    {SIGINT, {"(CTRLY)", "(INTRRUPT)"}, true},
                                    {SIGHUP, {"(KILLED)"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signalNumber)) +
                 (c.spilled ? " with sortwork" : " in memory"));
    std::string log;
    EXPECT_EQ(runInterrupted(c.signalNumber, &log, c.spilled), 2) << log;
    for (const std::string& mnemonic : c.mnemonics) {
      EXPECT_NE(log.find(mnemonic), std::string::npos) << mnemonic << "\n" << log;
    }
    EXPECT_EQ(log.find("(COMPL)"), std::string::npos) << log;
    EXPECT_FALSE(exists(dir_ + "/out.dat"));
    EXPECT_EQ(entries(dir_ + "/work"), 0);
  }
}

}  // namespace
