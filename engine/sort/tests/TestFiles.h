// Whole-file reading and writing for the end-to-end tests that run tasks over real files.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

inline bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Files whose names start with "T$" (sortwork files) in a directory; -1 when it cannot be read.
inline int sortworkFilesIn(const std::string& directory) {
  DIR* d = opendir(directory.c_str());
  if (d == nullptr) return -1;
  int n = 0;
  while (dirent* e = readdir(d)) n += std::string(e->d_name).rfind("T$", 0) == 0 ? 1 : 0;
  closedir(d);
  return n;
}

// count records of printable text: a key of two words drawn from a pool of poolSize words of
// wordLength characters (so that many keys repeat and the input order of equal keys shows), the
// record number (so that none is lost unseen), and filler up to a length between shortest and
// longest.
inline std::vector<std::string> makeKeyedRecords(int count, int shortest, int longest,
                                                 unsigned seed, int poolSize = 97,
                                                 int wordLength = 12) {
  std::mt19937 rng(seed);
  std::vector<std::string> pool(static_cast<size_t>(poolSize));
  for (auto& k : pool) {
    for (int i = 0; i < wordLength; ++i) k += static_cast<char>('!' + rng() % 94);
  }
  std::vector<std::string> records;
  for (int r = 0; r < count; ++r) {
    std::string rec = pool[rng() % pool.size()] + pool[rng() % pool.size()] + std::to_string(r);
    const int length = shortest + static_cast<int>(rng() % (longest - shortest + 1));
    while (static_cast<int>(rec.size()) < length) rec += static_cast<char>('a' + rng() % 26);
    rec.resize(static_cast<size_t>(length));
    records.push_back(rec);
  }
  return records;
}

// The records as lines, each ended by a line feed.
inline std::string lines(const std::vector<std::string>& records) {
  std::string s;
  for (const auto& r : records) s += r + "\n";
  return s;
}

// Variable records behind a 2-byte big-endian length.
inline std::string framed(const std::vector<std::string>& records) {
  std::string s;
  for (const auto& r : records) {
    s += static_cast<char>(r.size() >> 8);
    s += static_cast<char>(r.size() & 0xff);
    s += r;
  }
  return s;
}

// The records of a file of variable records behind a 2-byte big-endian length.
inline std::vector<std::string> fromFramed(const std::string& data) {
  std::vector<std::string> records;
  for (size_t at = 0; at + 2 <= data.size();) {
    const size_t n =
        (static_cast<unsigned char>(data[at]) << 8) | static_cast<unsigned char>(data[at + 1]);
    records.push_back(data.substr(at + 2, n));
    at += 2 + n;
  }
  return records;
}

// A fresh directory per test, and the command program run inside it on a task text.
class TalvaneDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tlv_files_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    program_ = std::string(TALVANE_BINARY_DIR) + "/tools/talvane/talvane";
    if (!exists(program_)) GTEST_SKIP() << "the command program is not built";
  }
  void TearDown() override {
    if (!dir_.empty()) shell("rm -rf '" + dir_ + "'");
  }
  static int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Runs the task in the directory; the log holds what the program printed. The environment
  // (such as "LC_ALL=C") is set for the program alone.
  int run(const std::string& task, std::string* log, const std::string& environment = "") {
    writeFile(dir_ + "/job.task", task);
    const int status = shell("cd '" + dir_ + "' && " + environment + " '" + program_ +
                             "' < job.task > job.log 2>&1");
    *log = readFile(dir_ + "/job.log");
    return status;
  }
  // GNU sort's stable order (LC_ALL=C) of the files in the directory with the given keys.
  std::string gnuSort(const std::string& keys, const std::string& files) {
    EXPECT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s " + keys + " " + files + " > gnu.out"),
              0);
    return readFile(dir_ + "/gnu.out");
  }
  // Runs the task, whose output is the pipe out.pipe in the directory, with one merge on the
  // calling thread, which fills one output buffer at a time (with more workers the merge may
  // copy every record out before its first write, and the cut then comes late enough to be
  // harmless); once the first bytes have come out of the pipe the input file is cut to nothing,
  // and the rest is read. Answers the program's exit status (-1 when it did not exit), its log
  // in *log and the bytes that came out in *got.
  int runCuttingInput(const std::string& task, const std::string& input, std::string* log,
                      int64_t* got) {
    *log = "";
    *got = 0;
    const std::string pipe = dir_ + "/out.pipe";
    if (mkfifo(pipe.c_str(), 0600) != 0) return -1;
    writeFile(dir_ + "/job.task", task);
    const std::string command = "cd '" + dir_ +
                                "' && VARNHOLT_ULTRA=1234 VARNHOLT_PARALLEL_OUTPUT=0 "
                                "VARNHOLT_MAXIMUM_CPU_PROCESSES=2 '" +
                                program_ + "' < job.task > job.log 2>&1";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      return -1;
    }
    const int fd = open(pipe.c_str(), O_RDONLY);
    char buffer[1 << 16];
    ssize_t n = fd >= 0 ? read(fd, buffer, sizeof buffer) : -1;
    EXPECT_GT(n, 0) << "no output came";
    if (n > 0) *got += n;
    EXPECT_EQ(truncate(input.c_str(), 0), 0);
    while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0) *got += n;
    if (fd >= 0) close(fd);
    int status = 0;
    const bool waited = waitpid(child, &status, 0) == child;
    *log = readFile(dir_ + "/job.log");
    return waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string dir_;
  std::string program_;
};
