// Terminal checks used before the engine prompts or shows progress on a terminal.
#include "common/Generic/Utilities/TerminalChecks.h"

#include <unistd.h>

#include <cerrno>

// Decides whether the process may use its terminal by comparing process groups; the session check
// first rules out redirected streams and processes that do not lead their group.
int is_foreground_process(FILE* stream, const char** callName, int* errorNumber) {
  *callName = nullptr;
  *errorNumber = 0;
  pid_t group = getpgrp();
  if (group == -1) {
    *callName = "getpgrp";
    *errorNumber = errno;
    return 0;
  }
  pid_t foreground = tcgetpgrp(fileno(stream));
  // tcgetpgrp also fails when the stream is no terminal, so that case reports a call name and not
  // just 0.
  if (foreground == -1) {
    *callName = "tcgetpgrp";
    *errorNumber = errno;
    return 0;
  }
  return foreground == group ? 1 : 0;
}

int is_interactive_session(const char** callName, int* errorNumber) {
  *callName = nullptr;
  *errorNumber = 0;
  if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) return 0;
  if (getpid() != getpgrp()) return 0;
  return is_foreground_process(stderr, callName, errorNumber);
}
