// Base of every Unix implementation of a system object: keeps the last error.
#pragma once

#include <string>

#include "common/Generic/System/SystemObject.h"

class UnixSystemObject : public virtual SystemObject {
 public:
  int getLastError(std::string& text, int& number) const override;
  void setLastErrorFromErrno() override;
  void setLastError(const std::string& text, int number) override;

  // Records number and its system text; for calls that return their error code.
  void setLastErrorNumber(int number);

  // Makes other's last error this object's last error.
  void copyLastError(const SystemObject& other);

 protected:
  UnixSystemObject() = default;
  ~UnixSystemObject() override = default;

 private:
  // The most recent recorded failure; never cleared by a later success.
  int lastErrorNumber_ = 0;
  std::string lastErrorText_;
};
