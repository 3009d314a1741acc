// The wildcard environment; see WildcardExecutionEnvironmentImp.h.
#include "common/Generic/System/WildcardExecutionEnvironmentImp.h"

#include "common/Generic/System/UnixWildcardAPIWrapperImp.h"

WildcardExecutionEnvironment* WildcardExecutionEnvironment::create() {
  return new WildcardExecutionEnvironmentImp();
}

WildcardExecutionEnvironmentImp::~WildcardExecutionEnvironmentImp() { delete wrapper_; }

WildcardAPIWrapper* WildcardExecutionEnvironmentImp::getAPIWrapper(int& status) {
  status = 0;
  if (wrapper_ == nullptr) wrapper_ = new UnixWildcardAPIWrapperImp();
  // Later calls return the same wrapper. The destructor deletes it, so a caller must neither
  // delete it nor use it once the environment is gone.
  return wrapper_;
}

std::string WildcardExecutionEnvironmentImp::getErrorText(int) { return errorText_; }
