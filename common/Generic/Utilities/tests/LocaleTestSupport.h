// Test support: switching the process locale for one test, and the iconv program as an oracle.
#pragma once

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/Generic/Utilities/LockedSetlocale.h"

// Switches the whole process locale for one test and restores it afterwards.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) : saved_(locked_setlocale(LC_ALL, nullptr)) {
    ok_ = locked_setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedLocale() { locked_setlocale(LC_ALL, saved_.c_str()); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  // False when the locale is not installed (tools/install-deps.sh generates the ones used).
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_;
};

// What the shell command writes to standard output; the command must succeed.
inline std::string commandOutput(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

// The bytes converted by the iconv program.
inline std::string iconvProgram(const std::string& bytes, const char* from, const char* to) {
  char path[] = "/tmp/talvane-iconv-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  FILE* f = fdopen(fd, "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  const std::string out = commandOutput(std::string("iconv -f ") + from + " -t " + to + " " + path);
  remove(path);
  return out;
}
