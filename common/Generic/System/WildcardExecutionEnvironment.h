// Hands out the wildcard calls for one invocation.
#pragma once

#include <string>

class WildcardAPIWrapper;

class WildcardExecutionEnvironment {
 public:
  static WildcardExecutionEnvironment* create();
  virtual ~WildcardExecutionEnvironment() = default;
  // The wrapper (owned by the environment); status 0 when there is one.
  virtual WildcardAPIWrapper* getAPIWrapper(int& status) = 0;
  virtual std::string getErrorText(int status) = 0;
};
