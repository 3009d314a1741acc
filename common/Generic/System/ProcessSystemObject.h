// One child program: standard streams, user identity, working directory, search path and
// environment are recorded first; the start tells whether the program could be executed at all;
// then the caller waits for it or signals it.
#pragma once

#include <string>
#include <vector>

#include "common/Generic/System/SystemObject.h"

class StreamSystemObject;
class UserAccountSystemObject;

class ProcessSystemObject : public virtual SystemObject {
 public:
  // Record the stream's descriptor as the child's descriptor 0, 1 or 2; returns it.
  virtual int setStandardInput(StreamSystemObject& stream) = 0;
  virtual int setStandardOutput(StreamSystemObject& stream) = 0;
  virtual int setStandardError(StreamSystemObject& stream) = 0;
  virtual void setUser(UserAccountSystemObject& user) = 0;
  virtual void setWorkingDirectory(const std::string& name) = 0;
  // A name already set keeps its first value.
  virtual void setEnvironmentVariable(const std::string& name, const std::string& value) = 0;
  // Directories put in front of the child's PATH.
  virtual void setSearchPath(const std::string& text) = 0;
  // Starts program with the arguments (preceded by the program name unless listHasProgram);
  // true once the program runs, false with the reason when it could not be executed.
  virtual bool start(const std::string& program, const std::vector<std::string>& arguments,
                     bool listHasProgram, bool newGroup, bool& flag1, bool& flag2) = 0;
  // Splits the command line (quotes and backslashes as a shell does) and starts the program.
  virtual bool startCommandLine(const std::string& program, const std::string& commandLine,
                                bool newGroup, bool& flag1, bool& flag2) = 0;
  // SIGKILL when hard, else SIGTERM.
  virtual bool kill(bool hard) = 0;
  // SIGTERM to the child's whole process group.
  virtual bool killGroup() = 0;
  // kind 0 exited (code the status), 1 ended or stopped by a signal (code the signal), 2 still
  // running (only without blocking).
  virtual bool wait(bool block, int& kind, int& code) = 0;

  // The arguments of a command line: spaces separate, quotes and backslashes as a shell does,
  // empty arguments dropped.
  static std::vector<std::string> splitCommandLine(const std::string& commandLine);
};
