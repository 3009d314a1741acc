// The calling process: its id, working directory, user name and an interrupt hook.
#pragma once

#include <string>

#include "common/Generic/System/SystemObject.h"

class CurrentProcessSystemObject : public virtual SystemObject {
 public:
  using InterruptHandler = void (*)(int signalNumber);

  static CurrentProcessSystemObject* create();

  virtual int getProcessId() = 0;
  virtual bool getWorkingDirectory(std::string& directory) = 0;
  virtual bool changeWorkingDirectory(const std::string& directory) = 0;
  // One process-wide handler, called with the signal number on SIGINT and SIGTERM.
  virtual bool setInterruptHandler(InterruptHandler handler) = 0;
  // Login name of the real user id; false when the user has no entry or no name.
  virtual bool getUserName(std::string& name) = 0;
};
