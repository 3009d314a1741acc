// Child processes; see UnixProcessSystemObject.h.
#include "common/Generic/System/UnixProcessSystemObject.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "common/Generic/System/UnixFileSystemObject.h"
#include "common/Generic/System/UnixUserAccountSystemObject.h"

// Starts child programs with a chosen user, directory, environment and standard streams, and
// follows them until they end. The setters only store values; start() reads them together, so they
// have to be called first. It turns them into plain arrays, forks, and learns through a
// close-on-exec pipe whether the exec worked. The child's id in processId_ then serves kill(),
// killGroup() and wait(). runAsUser() uses the same kind of pipe and the same group lookup to run
// a function, not a program, under another account.
extern char** environ;

namespace {

// Writes the error number into the pipe and ends the child at once.
[[noreturn]] void childFails(int descriptor, int number, int status) {
  // An int is far below PIPE_BUF, so the write is atomic and the parent never reads half a number.
  ssize_t written = ::write(descriptor, &number, sizeof number);
  (void)written;
  // _exit skips the exit handlers and the flushing of stdio buffers, which would act on state
  // copied from the parent.
  _exit(status);
}

int descriptorOf(StreamSystemObject& stream) {
  // The reference cast throws std::bad_cast for a stream that is not a UnixFileSystemObject.
  auto& file = dynamic_cast<UnixFileSystemObject&>(stream);
  int descriptor = -1;
  file.getDescriptor(descriptor);
  return descriptor;
}

// The PATH search of execvp, done before the fork: the candidate file names of the program.
std::vector<std::string> candidatesOf(const std::string& program, const std::string& path) {
  // A name with a slash bypasses the search, so ./tool is tried exactly as given.
  if (program.find('/') != std::string::npos) return {program};
  std::vector<std::string> candidates;
  size_t at = 0;
  for (;;) {
    size_t colon = path.find(':', at);
    std::string directory = path.substr(at, colon == std::string::npos ? std::string::npos
                                                                        : colon - at);
    // An empty element stands for the current directory: the path /bin::/usr/bin with the program
    // ls gives /bin/ls, ./ls and /usr/bin/ls.
    if (directory.empty()) directory = ".";
    candidates.push_back(directory + "/" + program);
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return candidates;
}

}  // namespace

std::vector<std::string> ProcessSystemObject::splitCommandLine(const std::string& commandLine) {
  enum State { kNormal, kEscaped, kSingle, kDouble, kEscapedInDouble };
  std::vector<std::string> arguments;
  std::string current;
  State state = kNormal;
  for (char c : commandLine) {
    switch (state) {
      case kNormal:
        if (c == '\\') {
          state = kEscaped;
        } else if (c == '\'') {
          state = kSingle;
        } else if (c == '"') {
          state = kDouble;
        } else if (c == ' ') {
          // A run of spaces finds current empty and adds nothing, so extra spaces make no empty
          // arguments.
          if (!current.empty()) arguments.push_back(current);
          current.clear();
        } else {
          current += c;
        }
        break;
      case kEscaped:
        current += c;
        state = kNormal;
        break;
      case kSingle:
        if (c == '\'') {
          state = kNormal;
        } else {
          current += c;
        }
        break;
      case kDouble:
        if (c == '\\') {
          state = kEscapedInDouble;
        } else if (c == '"') {
          state = kNormal;
        } else {
          current += c;
        }
        break;
      case kEscapedInDouble:
        current += c;
        state = kDouble;
        break;
    }
  }
  // The last argument has no space after it and is added here.
  if (!current.empty()) arguments.push_back(current);
  return arguments;
}

int UnixProcessSystemObject::setStandardInput(StreamSystemObject& stream) {
  // Only the descriptor number is kept, so the stream has to stay open until start() has forked.
  input_ = descriptorOf(stream);
  inputSet_ = true;
  return input_;
}

int UnixProcessSystemObject::setStandardOutput(StreamSystemObject& stream) {
  output_ = descriptorOf(stream);
  outputSet_ = true;
  return output_;
}

int UnixProcessSystemObject::setStandardError(StreamSystemObject& stream) {
  error_ = descriptorOf(stream);
  errorSet_ = true;
  return error_;
}

void UnixProcessSystemObject::setUser(UserAccountSystemObject& user) {
  auto& account = dynamic_cast<UnixUserAccountSystemObject&>(user);
  // Name and ids are copied, so later changes to the account object are not seen here.
  userName_ = account.getName();
  userId_ = account.getUserId();
  groupId_ = account.getGroupId();
  userSet_ = true;
}

void UnixProcessSystemObject::setWorkingDirectory(const std::string& name) {
  directory_ = name;
  // An empty name goes back to inheriting the caller's directory.
  directorySet_ = !name.empty();
}

void UnixProcessSystemObject::setEnvironmentVariable(const std::string& name,
                                                     const std::string& value) {
  // emplace does not overwrite, so the first value set for a name stays.
  environment_.emplace(name, value);
}

void UnixProcessSystemObject::setSearchPath(const std::string& text) {
  searchPath_ = text;
  searchPathSet_ = !text.empty();
}

bool UnixProcessSystemObject::prepareGroups(std::vector<unsigned int>& groups) {
  int count = 64;
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::vector<gid_t> found(static_cast<size_t>(count));
    int n = count;
    if (getgrouplist(userName_.c_str(), static_cast<gid_t>(groupId_), found.data(), &n) >= 0) {
      groups.assign(found.begin(), found.begin() + n);
      return true;
    }
    // When the buffer is too small, getgrouplist fails and puts the needed size in n, which the
    // next attempt uses. If n did not grow, the size is multiplied by four instead: 64, 256, 1024,
    // 4096.
    count = n > count ? n : count * 4;
  }
  setLastErrorNumber(EINVAL);
  return false;
}

bool UnixProcessSystemObject::start(const std::string& program,
                                    const std::vector<std::string>& arguments,
                                    bool listHasProgram, bool newGroup, bool& flag1,
                                    bool& flag2) {
  flag1 = false;
  flag2 = false;
  // Everything the child needs, made now: after the fork only async-signal-safe calls follow.
  std::vector<std::string> argumentTexts;
  // With listHasProgram the caller's first argument already is argv[0], which may differ from the
  // file that is run.
  if (!listHasProgram) argumentTexts.push_back(program);
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into argumentTexts, so that vector must not change any more; growing it could move
  // the strings. The same holds for envp and environmentTexts below.
  for (std::string& text : argumentTexts) argv.push_back(text.data());
  argv.push_back(nullptr);

  std::map<std::string, std::string> variables = environment_;
  std::string currentPath;
  bool pathSet = false;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (equals == nullptr) continue;
    std::string name(*entry, static_cast<size_t>(equals - *entry));
    if (name == "PATH") {
      currentPath = equals + 1;
      pathSet = true;
    }
  }
  if (searchPathSet_) {
    // A PATH set through setEnvironmentVariable() wins, because emplace leaves it alone. Otherwise
    // the search path goes in front of the inherited one: /opt/bin and /bin give /opt/bin:/bin.
    variables.emplace("PATH", pathSet ? searchPath_ + ":" + currentPath : searchPath_);
  }
  std::vector<std::string> environmentTexts;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    std::string name = equals != nullptr ? std::string(*entry, static_cast<size_t>(equals - *entry))
                                         : std::string(*entry);
    // Inherited entries that are overridden are left out, so the child does not get both the old
    // and the new value.
    if (variables.count(name) == 0) environmentTexts.push_back(*entry);
  }
  for (const auto& [name, value] : variables) environmentTexts.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& text : environmentTexts) envp.push_back(text.data());
  envp.push_back(nullptr);
  auto pathOf = variables.find("PATH");
  // The program is looked up in the PATH the child will get; the fixed list serves only when there
  // is none.
  std::string searchPath = pathOf != variables.end() ? pathOf->second
                           : pathSet                 ? currentPath
                                                     : "/bin:/usr/bin";
  std::vector<std::string> candidates = candidatesOf(program, searchPath);

  std::vector<unsigned int> groups;
  if (userSet_ && !prepareGroups(groups)) return false;
  std::vector<gid_t> groupIds(groups.begin(), groups.end());

  int ends[2];
  // O_CLOEXEC closes the child's write end at the moment the exec succeeds, so the parent sees end
  // of file on success and an error number on failure.
  if (pipe2(ends, O_CLOEXEC) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  pid_t child = fork();
  if (child < 0) {
    setLastErrorFromErrno();
    ::close(ends[0]);
    ::close(ends[1]);
    return false;
  }
  if (child == 0) {
    int report = ends[1];
    // The copy made by dup2 lacks the close-on-exec flag, so it stays open in the new program.
    if (inputSet_ && input_ != 0 && dup2(input_, 0) < 0) childFails(report, errno, 255);
    if (outputSet_ && output_ != 1 && dup2(output_, 1) < 0) childFails(report, errno, 255);
    if (errorSet_ && error_ != 2 && dup2(error_, 2) < 0) childFails(report, errno, 255);
    if (userSet_) {
      // The order matters: setuid comes last, because a process that has given up root may no
      // longer change its groups.
      if (setgroups(groupIds.size(), groupIds.data()) != 0) childFails(report, errno, 255);
      if (setgid(static_cast<gid_t>(groupId_)) != 0) childFails(report, errno, 255);
      if (setuid(static_cast<uid_t>(userId_)) != 0) childFails(report, errno, 255);
    }
    if (directorySet_ && chdir(directory_.c_str()) != 0) childFails(report, errno, 255);
    // The child becomes leader of a new group whose id is its own process id.
    if (newGroup && setpgid(0, 0) != 0) childFails(report, errno, 255);
    // The PATH search of execvp: a found file that cannot be run wins over a missing one.
    int failure = ENOENT;
    for (const std::string& candidate : candidates) {
      execve(candidate.c_str(), argv.data(), envp.data());
      // execve returns only on failure. If the first candidate gives EACCES and the second ENOENT,
      // failure keeps EACCES and that is reported. Any error other than these and ENOTDIR ends the
      // search at once.
      if (errno != ENOENT && errno != ENOTDIR) failure = errno;
      if (errno == EACCES) continue;
      if (errno != ENOENT && errno != ENOTDIR) break;
    }
    childFails(report, failure, 255);
  }
  processId_ = child;
  ::close(ends[1]);
  int number = 0;
  ssize_t n;
  do {
    // Blocks until the child has run its exec or failed. The parent's own write end must be closed
    // by now, or end of file would never come.
    n = ::read(ends[0], &number, sizeof number);
  } while (n < 0 && errno == EINTR);
  int readError = n < 0 ? errno : 0;
  ::close(ends[0]);
  if (n == 0) return true;  // the close-on-exec end vanished with the exec
  int kind = 0, code = 0;
  // Reaps the failed child so that no zombie is left; its id is then forgotten.
  wait(true, kind, code);
  processId_ = -1;
  if (n < 0) {
    setLastErrorNumber(readError);
  } else {
    setLastError(getErrorText(number), 0);
  }
  return false;
}

bool UnixProcessSystemObject::startCommandLine(const std::string& program,
                                               const std::string& commandLine, bool newGroup,
                                               bool& flag1, bool& flag2) {
  // The line holds only the arguments; start() puts the program in front as argv[0].
  return start(program, splitCommandLine(commandLine), false, newGroup, flag1, flag2);
}

bool UnixProcessSystemObject::kill(bool hard) {
  if (::kill(processId_, hard ? SIGKILL : SIGTERM) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  return true;
}

bool UnixProcessSystemObject::killGroup() {
  pid_t group = getpgid(processId_);
  // The minus sign addresses the whole group. It is the child's own group only if it was started
  // with newGroup; otherwise the child is in the group it inherited.
  if (group < 0 || ::kill(-group, SIGTERM) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  return true;
}

bool UnixProcessSystemObject::wait(bool block, int& kind, int& code) {
  int status = 0;
  pid_t result;
  do {
    // With WNOHANG a result of 0 means the child still runs, which gives kind 2 and leaves code
    // untouched. Kind 0 comes with the exit status, kind 1 with a signal number.
    result = waitpid(processId_, &status, block ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    setLastErrorFromErrno();
    return false;
  }
  if (result == 0) {
    kind = 2;
  } else if (WIFEXITED(status)) {
    kind = 0;
    code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    kind = 1;
    code = WTERMSIG(status);
  } else if (WIFSTOPPED(status)) {
    kind = 1;
    code = WSTOPSIG(status);
  }
  return true;
}

int UnixProcessSystemObject::runAsUser(UserAccountSystemObject* user, UserFunction function,
                                       void* data) {
  std::vector<gid_t> groupIds;
  if (user != nullptr) {
    // The account stays stored in this object, so a later start() runs under it too.
    setUser(*user);
    std::vector<unsigned int> groups;
    if (!prepareGroups(groups)) return -1;
    groupIds.assign(groups.begin(), groups.end());
  }
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    setLastErrorFromErrno();
    return -1;
  }
  if (user == nullptr) {
    // Without a user there is no child. The function returns before anyone reads, so its answer
    // has to fit in the pipe's buffer.
    bool ok = function(data, ends[1]);
    ::close(ends[1]);
    if (ok) return ends[0];
    ::close(ends[0]);
    setLastError(getErrorText(0), 0);
    return -1;
  }
  pid_t child = fork();
  if (child < 0) {
    setLastErrorFromErrno();
    ::close(ends[0]);
    ::close(ends[1]);
    return -1;
  }
  if (child == 0) {
    ::close(ends[0]);
    if (setgroups(groupIds.size(), groupIds.data()) != 0 ||
        setgid(static_cast<gid_t>(groupId_)) != 0 || setuid(static_cast<uid_t>(userId_)) != 0) {
      int number = errno;
      // The exit status tells the parent how to read the pipe: 0 means it holds the answer, 1 an
      // error number, 2 nothing usable.
      _exit(::write(ends[1], &number, sizeof number) == sizeof number ? 1 : 2);
    }
    _exit(function(data, ends[1]) ? 0 : 2);
  }
  processId_ = child;
  ::close(ends[1]);
  int kind = 0, code = 2;
  // A failed wait or a death by signal counts as status 2. The child must end before its answer is
  // read, so here too the answer has to fit in the buffer.
  if (!wait(true, kind, code) || kind != 0) code = 2;
  if (code == 0) return ends[0];
  if (code == 1) {
    int number = 0;
    if (::read(ends[0], &number, sizeof number) != sizeof number) number = 0;
    ::close(ends[0]);
    setLastErrorNumber(number);
    return -1;
  }
  ::close(ends[0]);
  setLastError(getErrorText(0), 0);
  return -1;
}
