// Child processes with fork and exec. Everything the child needs (argument and environment
// vectors, the program's candidate paths, the user's groups) is prepared before the fork, so
// that the child calls only async-signal-safe functions and ends with _exit.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/Generic/System/ProcessSystemObject.h"
#include "common/Generic/System/UnixSystemObject.h"

class UnixProcessSystemObject : public UnixSystemObject, public ProcessSystemObject {
 public:
  // A function run as another user: writes its answer to the descriptor; true on success.
  // It runs in a child after fork and may call only async-signal-safe functions.
  using UserFunction = bool (*)(void* data, int descriptor);

  UnixProcessSystemObject() = default;

  int setStandardInput(StreamSystemObject& stream) override;
  int setStandardOutput(StreamSystemObject& stream) override;
  int setStandardError(StreamSystemObject& stream) override;
  void setUser(UserAccountSystemObject& user) override;
  void setWorkingDirectory(const std::string& name) override;
  void setEnvironmentVariable(const std::string& name, const std::string& value) override;
  void setSearchPath(const std::string& text) override;
  bool start(const std::string& program, const std::vector<std::string>& arguments,
             bool listHasProgram, bool newGroup, bool& flag1, bool& flag2) override;
  bool startCommandLine(const std::string& program, const std::string& commandLine,
                        bool newGroup, bool& flag1, bool& flag2) override;
  bool kill(bool hard) override;
  bool killGroup() override;
  bool wait(bool block, int& kind, int& code) override;

  // Runs function with data as the user (in the calling process when user is null) and returns
  // the read end of a pipe holding its answer; -1 with the last error on failure.
  int runAsUser(UserAccountSystemObject* user, UserFunction function, void* data);

  int getProcessId() const { return processId_; }

 private:
  // The user's supplementary groups, looked up before a fork.
  bool prepareGroups(std::vector<unsigned int>& groups);

  int processId_ = -1;
  bool userSet_ = false;
  std::string userName_;
  int userId_ = 0;
  int groupId_ = 0;
  bool inputSet_ = false;
  int input_ = -1;
  bool outputSet_ = false;
  int output_ = -1;
  bool errorSet_ = false;
  int error_ = -1;
  bool directorySet_ = false;
  std::string directory_;
  bool searchPathSet_ = false;
  std::string searchPath_;
  std::map<std::string, std::string> environment_;
};
