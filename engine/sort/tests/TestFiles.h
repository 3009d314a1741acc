// Whole-file reading and writing for the end-to-end tests that run tasks over real files.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>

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
  std::string dir_;
  std::string program_;
};
