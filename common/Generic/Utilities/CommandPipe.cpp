// Command pipe. The caller's SIGCHLD handler could reap the shell before we do (or the caller may
// ignore SIGCHLD so that nothing can be reaped), so SIGCHLD is set to its default action while the
// command runs. Everything the child needs is prepared before fork; between fork and exec the
// child only makes async-signal-safe calls and ends with _exit, because other threads of the
// caller may hold locks (malloc, stdio) at the moment of the fork.
#include "common/Generic/Utilities/CommandPipe.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {
bool isDefault(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL &&
         (action.sa_flags & SA_NOCLDWAIT) == 0;
}
}  // namespace

int reset_sigchld_action(struct sigaction* saved) {
  if (sigaction(SIGCHLD, nullptr, saved) != 0) return 0;
  if (isDefault(*saved)) return 1;
  struct sigaction action = *saved;
  action.sa_flags &= ~(SA_SIGINFO | SA_NOCLDWAIT);
  action.sa_handler = SIG_DFL;
  return sigaction(SIGCHLD, &action, nullptr) == 0 ? 1 : 0;
}

void restore_sigchld_action(const struct sigaction* saved) {
  if (!isDefault(*saved)) sigaction(SIGCHLD, saved, nullptr);
}

int open_command_pipe(const char* command, CommandPipe* commandPipe, struct sigaction* saved) {
  const char* argv[] = {"sh", "-c", command, nullptr};
  return open_program_pipe("/bin/sh", argv, commandPipe, saved);
}

int open_program_pipe(const char* path, const char* const* argv, CommandPipe* commandPipe,
                      struct sigaction* saved) {
  commandPipe->stream = nullptr;
  commandPipe->pid = -1;
  if (reset_sigchld_action(saved) == 0) return 0;

  // Close-on-exec on both ends keeps them out of children that other threads start meanwhile;
  // dup2 onto standard output clears the flag on the copy the child needs.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return 1;
  FILE* stream = fdopen(fds[0], "r");
  if (stream == nullptr) {
    close(fds[0]);
    close(fds[1]);
    return 1;
  }
  char** environment = environ;

  pid_t pid = fork();
  if (pid == 0) {
    if (fds[1] != STDOUT_FILENO) {
      if (dup2(fds[1], STDOUT_FILENO) < 0) _exit(127);
    } else {
      fcntl(STDOUT_FILENO, F_SETFD, 0);
    }
    execve(path, const_cast<char* const*>(argv), environment);
    _exit(127);
  }
  int forkError = errno;
  close(fds[1]);
  if (pid < 0) {
    fclose(stream);
    errno = forkError;
    return 1;
  }
  commandPipe->stream = stream;
  commandPipe->pid = pid;
  return 1;
}

int close_command_pipe(CommandPipe* commandPipe, const struct sigaction* saved) {
  int status = -1;
  if (commandPipe->stream != nullptr) {
    fclose(commandPipe->stream);
    commandPipe->stream = nullptr;
    pid_t r;
    do {
      r = waitpid(commandPipe->pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) status = -1;
    commandPipe->pid = -1;
  }
  restore_sigchld_action(saved);
  return status;
}
