// The calling process; see UnixCurrentProcessSystemObject.h.
#include "common/Generic/System/UnixCurrentProcessSystemObject.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <vector>

namespace {

// Serves the process id, working directory, user name and interrupt handling from POSIX calls. An
// interrupt passes through two stages: the system calls onInterrupt, which loads storedHandler and
// calls the function found there. That pointer exists once per process, so a handler set through
// one object replaces one set through another. It is atomic because a signal can arrive while it
// is being stored.
std::atomic<CurrentProcessSystemObject::InterruptHandler> storedHandler{nullptr};

void onInterrupt(int signalNumber) {
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
  CurrentProcessSystemObject::InterruptHandler handler = storedHandler.load();
  if (handler != nullptr) handler(signalNumber);
}

}  // namespace

CurrentProcessSystemObject* CurrentProcessSystemObject::create() {
  return new UnixCurrentProcessSystemObject();
}

int UnixCurrentProcessSystemObject::getProcessId() { return static_cast<int>(getpid()); }

bool UnixCurrentProcessSystemObject::getWorkingDirectory(std::string& directory) {
  char buffer[4097];
  if (getcwd(buffer, sizeof buffer) == nullptr) {
    setLastErrorFromErrno();
    return false;
  }
  directory = buffer;
  return true;
}

bool UnixCurrentProcessSystemObject::changeWorkingDirectory(const std::string& directory) {
  if (chdir(directory.c_str()) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  return true;
}

bool UnixCurrentProcessSystemObject::setInterruptHandler(InterruptHandler handler) {
  // Stored before the signals are hooked, so the first one caught already finds the new handler.
  // With a null handler onInterrupt is still installed, and SIGINT and SIGTERM then do nothing.
  storedHandler = handler;
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : {SIGINT, SIGTERM}) {
    if (sigaction(signalNumber, &action, nullptr) != 0) {
      setLastErrorFromErrno();
      return false;
    }
  }
  return true;
}

bool UnixCurrentProcessSystemObject::getUserName(std::string& name) {
  name.clear();
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no limit; 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  // A user without an entry yields result 0 with found null, so both are tested.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_name == nullptr) {
    return false;
  }
  name = found->pw_name;
  return true;
}
