// Runs a program, or a function in a child process, with a pseudo-terminal as its controlling
// terminal and as its standard input, output and error, in the terminal's foreground; types the
// given input and collects everything the child writes until it ends.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

struct TerminalOutcome {
  std::string output;
  int exitStatus;  // -1 when the child did not exit normally
};

inline TerminalOutcome runOnTerminal(const std::function<int()>& child, const std::string& input) {
  TerminalOutcome outcome{"", -1};
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return outcome;
  const std::string slaveName = ptsname(master);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int slave = open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
    if (slave < 0) _exit(120);
    struct termios modes;
    if (tcgetattr(slave, &modes) == 0) {
      modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // the output holds only what is written
      tcsetattr(slave, TCSANOW, &modes);
    }
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    close(master);
    _exit(child());
  }
  if (!input.empty()) {
    ssize_t ignored = write(master, input.data(), input.size());
    (void)ignored;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      outcome.output.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EIO once the child has closed its side
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  close(master);
  if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
  return outcome;
}

// Runs the program with its arguments on a terminal (see runOnTerminal).
inline TerminalOutcome runProgramOnTerminal(const std::string& program,
                                            const std::vector<std::string>& arguments,
                                            const std::string& input) {
  return runOnTerminal(
      [&] {
        std::vector<char*> vector;
        std::string name = program;
        vector.push_back(name.data());
        std::vector<std::string> copies = arguments;
        for (auto& a : copies) vector.push_back(a.data());
        vector.push_back(nullptr);
        execv(program.c_str(), vector.data());
        return 121;
      },
      input);
}
