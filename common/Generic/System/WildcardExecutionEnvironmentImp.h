// The environment that makes the C library wrapper on first use.
#pragma once

#include <string>

#include "common/Generic/System/WildcardExecutionEnvironment.h"

class WildcardExecutionEnvironmentImp : public WildcardExecutionEnvironment {
 public:
  WildcardExecutionEnvironmentImp() = default;
  ~WildcardExecutionEnvironmentImp() override;
  // Copying is off because the destructor deletes wrapper_; two copies would delete the same
  // wrapper twice.
  WildcardExecutionEnvironmentImp(const WildcardExecutionEnvironmentImp&) = delete;
  WildcardExecutionEnvironmentImp& operator=(const WildcardExecutionEnvironmentImp&) = delete;

  WildcardAPIWrapper* getAPIWrapper(int& status) override;
  std::string getErrorText(int status) override;

 private:
  // Null until the first getAPIWrapper call; an environment never asked for a wrapper just deletes
  // a null pointer.
  WildcardAPIWrapper* wrapper_ = nullptr;  // owned
  std::string errorText_;
};
