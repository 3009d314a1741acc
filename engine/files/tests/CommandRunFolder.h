// A test fixture that runs tasks through the command program in a scratch folder of its own:
// the folder is made before each test and removed after it, with the folder's files read and
// written by name. A test is skipped when the command program is not built.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace talvane_test {

class CommandRunFolder : public ::testing::Test {
 protected:
  // prefix names the folder under /tmp, so that a folder left by a killed run shows its test.
  explicit CommandRunFolder(const char* prefix) : prefix_(prefix) {}

  void SetUp() override {
    std::string pattern = "/tmp/" + std::string(prefix_) + "_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    program_ = std::string(TALVANE_BINARY_DIR) + "/tools/talvane/talvane";
    struct stat status {};
    if (stat(program_.c_str(), &status) != 0) GTEST_SKIP() << "the command program is not built";
  }
  void TearDown() override {
    if (!dir_.empty()) shell("chmod -R u+rwx '" + dir_ + "'; rm -rf '" + dir_ + "'");
  }
  // The exit status of a shell command, -1 when it did not exit.
  static int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void write(const std::string& name, const std::string& data) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << data;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) {
    struct stat status {};
    return stat((dir_ + "/" + name).c_str(), &status) == 0;
  }
  // The file's size, -1 when it does not exist.
  int64_t size(const std::string& name) {
    struct stat status {};
    return stat((dir_ + "/" + name).c_str(), &status) == 0 ? status.st_size : -1;
  }

  std::string dir_;
  std::string program_;

 private:
  const char* prefix_;
};

}  // namespace talvane_test
