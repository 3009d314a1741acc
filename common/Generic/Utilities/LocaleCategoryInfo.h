// The outcome of settling one locale category from the environment.
#pragma once

#include <string>

class LocaleCategoryInfo {
 public:
  LocaleCategoryInfo() = default;

  // The name the C library accepted for the category ("C" when none was usable).
  const char* getEffectiveName() const { return effectiveName_.c_str(); }
  // The name the environment asked for and the C library refused; null when none was refused.
  const char* getRequestedName() const { return refused_ ? requestedName_.c_str() : nullptr; }
  // The environment variable that gave the refused name; null when none was refused.
  const char* getVariableName() const { return refused_ ? variableName_.c_str() : nullptr; }

  void setEffectiveName(const std::string& name) { effectiveName_ = name; }
  void setRefusal(const std::string& requestedName, const std::string& variableName) {
    requestedName_ = requestedName;
    variableName_ = variableName;
    refused_ = true;
  }

 private:
  std::string effectiveName_ = "C";
  std::string requestedName_;
  std::string variableName_;
  bool refused_ = false;
};
