// Base of the exceptions the serialization throws (as pointers the catcher deletes).
#pragma once

#include <string>

class Exception {
 public:
  virtual ~Exception() = default;
  // "Unspecified exception\n".
  virtual const std::string& getDescription() const;
};
