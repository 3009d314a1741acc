// The C library's wildcard calls; see UnixWildcardAPIWrapperImp.h.
#include "common/Generic/System/UnixWildcardAPIWrapperImp.h"

#include <fnmatch.h>

int UnixWildcardAPIWrapperImp::glob(const char* pattern, int flags, glob64_t* result) {
  return ::glob64(pattern, flags, nullptr, result);
}

void UnixWildcardAPIWrapperImp::globFree(glob64_t* result) { ::globfree64(result); }

int UnixWildcardAPIWrapperImp::fnmatch(const char* pattern, const char* name, int flags) {
  // The leading :: picks the C library's function. Without it the name would find this member,
  // whose parameters match, and the call would recurse without end.
  return ::fnmatch(pattern, name, flags);
}
