// The C library's glob, globfree and fnmatch behind virtual operations.
#pragma once

#include <glob.h>

class WildcardAPIWrapper {
 public:
  virtual ~WildcardAPIWrapper() = default;
  virtual int glob(const char* pattern, int flags, glob64_t* result) = 0;
  virtual void globFree(glob64_t* result) = 0;
  virtual int fnmatch(const char* pattern, const char* name, int flags) = 0;
};
