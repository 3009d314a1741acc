// Standard input read from a file for the life of the object, as terminal reads see it; the
// previous standard input comes back when the object ends.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

class StandardInputFrom {
 public:
  explicit StandardInputFrom(const char* path) {
    saved_ = dup(STDIN_FILENO);
    const int descriptor = open(path, O_RDONLY);
    dup2(descriptor, STDIN_FILENO);
    close(descriptor);
    std::clearerr(stdin);
  }
  ~StandardInputFrom() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
    std::clearerr(stdin);
  }
  StandardInputFrom(const StandardInputFrom&) = delete;
  StandardInputFrom& operator=(const StandardInputFrom&) = delete;

 private:
  int saved_;
};
