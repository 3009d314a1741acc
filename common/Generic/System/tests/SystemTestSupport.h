// A temporary directory for the file-system tests, removed with everything in it.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class ScratchDirectory {
 public:
  ScratchDirectory() {
    const char* base = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the X characters in place, so
    // path_ then holds the real name.
    path_ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/sysXXXXXX";
    // An empty path marks failure and keeps the destructor from removing anything.
    if (mkdtemp(path_.data()) == nullptr) path_.clear();
  }
  ~ScratchDirectory() {
    // Permissions are restored first, because a directory without them cannot be emptied.
    if (!path_.empty()) std::system(("chmod -R u+rwx '" + path_ + "'; rm -rf '" + path_ + "'").c_str());
  }
  // A copy would remove the same directory a second time, possibly while it is still in use.
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void writeText(const std::string& path, const std::string& text) {
  // The temporary stream closes at the end of this statement, so the text can be read back on
  // return.
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  // A missing or empty file gives an empty string.
  all << in.rdbuf();
  return all.str();
}
