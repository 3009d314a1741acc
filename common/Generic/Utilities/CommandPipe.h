// Running a shell command through a pipe without interference from the caller's SIGCHLD handler.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdio>

// An open command: the stream that reads the command's standard output and the shell's process.
struct CommandPipe {
  FILE* stream = nullptr;
  pid_t pid = -1;
};

// Saves the SIGCHLD action in saved and, unless its handler is already the default one (without
// SA_NOCLDWAIT), installs a copy with the default handler. 1 on success, 0 when the action
// cannot be read or set.
int reset_sigchld_action(struct sigaction* saved);

// Installs the saved SIGCHLD action again unless it was the default one.
void restore_sigchld_action(const struct sigaction* saved);

// Resets SIGCHLD (reset_sigchld_action) and, only when that worked, starts "/bin/sh -c command"
// with its standard output on a pipe that commandPipe->stream reads (null stream when the
// command cannot be started). Returns the result of the reset; on 0 nothing was started and the
// caller does not call close_command_pipe.
int open_command_pipe(const char* command, CommandPipe* commandPipe, struct sigaction* saved);

// As open_command_pipe, but starts the program at path directly (no shell) with the
// null-terminated argument vector argv, so no argument is read as shell syntax.
int open_program_pipe(const char* path, const char* const* argv, CommandPipe* commandPipe,
                      struct sigaction* saved);

// Closes the stream, reaps the shell and restores SIGCHLD. Returns the shell's wait status, or -1
// when no command was running.
int close_command_pipe(CommandPipe* commandPipe, const struct sigaction* saved);
