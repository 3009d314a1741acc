// The calling process with the POSIX calls.
#pragma once

#include "common/Generic/System/CurrentProcessSystemObject.h"
#include "common/Generic/System/UnixSystemObject.h"

// Declares the POSIX implementation that CurrentProcessSystemObject::create returns; it adds no
// data members, since the interrupt handler is kept per process in the implementation and not per
// object.
class UnixCurrentProcessSystemObject : public UnixSystemObject,
                                       public CurrentProcessSystemObject {
 public:
  int getProcessId() override;
  bool getWorkingDirectory(std::string& directory) override;
  bool changeWorkingDirectory(const std::string& directory) override;
  bool setInterruptHandler(InterruptHandler handler) override;
  bool getUserName(std::string& name) override;
};
