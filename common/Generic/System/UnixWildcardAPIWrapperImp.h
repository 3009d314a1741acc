// glob (large-file form, no error callback), globfree and fnmatch, unchanged.
#pragma once

#include "common/Generic/System/WildcardAPIWrapper.h"

class UnixWildcardAPIWrapperImp : public WildcardAPIWrapper {
 public:
  int glob(const char* pattern, int flags, glob64_t* result) override;
  void globFree(glob64_t* result) override;
  int fnmatch(const char* pattern, const char* name, int flags) override;
};
