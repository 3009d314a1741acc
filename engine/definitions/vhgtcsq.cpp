// The locale's collating sequence. The helper program vhlocseq is started directly, not through
// a shell, and gets the locale name as one argument, so no character of the name can change what
// runs. Everything the child needs is prepared before fork; the child makes only
// async-signal-safe calls.
#include "engine/definitions/vhgtcsq.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Generic/Utilities/CommandPipe.h"
#include "engine/api/vhlocale.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhdefalloc.h"

extern char** environ;

namespace {

constexpr char kHelperName[] = "vhlocseq";
constexpr int kAnswerLimit = 32;  // characters of the answer line that are read

// The helper's path from PATH, or empty when it is not there.
std::string findHelper() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string directories(path);
  size_t start = 0;
  while (start <= directories.size()) {
    size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    std::string directory = directories.substr(start, end - start);
    if (directory.empty()) directory = ".";
    std::string candidate = directory + "/" + kHelperName;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Starts the helper with the name as its argument; 1 with the pipe open, 0 when not started
// (the SIGCHLD action is restored then).
int startHelper(const std::string& program, const char* localeName, CommandPipe* helper,
                struct sigaction* saved) {
  helper->stream = nullptr;
  helper->pid = -1;
  if (reset_sigchld_action(saved) == 0) return 0;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    restore_sigchld_action(saved);
    return 0;
  }
  FILE* stream = fdopen(fds[0], "r");
  if (stream == nullptr) {
    close(fds[0]);
    close(fds[1]);
    restore_sigchld_action(saved);
    return 0;
  }
  const char* argv[] = {kHelperName, localeName, nullptr};
  const char* file = program.c_str();
  char** environment = environ;
  pid_t pid = fork();
  if (pid == 0) {
    if (fds[1] != STDOUT_FILENO) {
      if (dup2(fds[1], STDOUT_FILENO) < 0) _exit(127);
    } else {
      fcntl(STDOUT_FILENO, F_SETFD, 0);
    }
    execve(file, const_cast<char* const*>(argv), environment);
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    fclose(stream);
    restore_sigchld_action(saved);
    return 0;
  }
  helper->stream = stream;
  helper->pid = pid;
  return 1;
}

}  // namespace

int vhgtcsq_locale_sequence_kind(const char* localeName) {
  if (localeName == nullptr || localeName[0] == '\0' || std::strcmp(localeName, "C") == 0 ||
      std::strcmp(localeName, "POSIX") == 0) {
    return 1;
  }
  std::string program = findHelper();
  if (program.empty()) return 4;
  CommandPipe helper;
  struct sigaction saved;
  if (startHelper(program, localeName, &helper, &saved) == 0) return 4;
  char line[kAnswerLimit + 1];
  bool answered = std::fgets(line, sizeof line, helper.stream) != nullptr;
  close_command_pipe(&helper, &saved);
  if (!answered) return 4;
  size_t length = std::strlen(line);
  if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
  if (std::strcmp(line, "LOCAL") == 0) return 4;
  if (std::strcmp(line, "ASCII") == 0) return 1;
  if (std::strcmp(line, "EBCDIC") == 0) return 2;
  if (std::strcmp(line, "MULTINATIONAL") == 0) return 3;
  return 4;
}

CollatingSequenceDescriptor* vhgtcsq_resolve_locale(CollatingSequenceDescriptor* descriptor) {
  if (descriptor == nullptr) vh_new_locale_collating_descriptor(&descriptor);
  if (descriptor->sequenceKind != 4) return descriptor;
  descriptor->sequenceKind = vhgtcsq_locale_sequence_kind(vhlocale("LC_COLLATE"));
  return descriptor;
}
