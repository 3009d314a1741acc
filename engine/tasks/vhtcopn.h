// The terminal files of phase 0 when the task is typed at the terminal: the input its lines are
// read from and the prompt file the prompts are written to.
//
// The input is the process's standard input stream itself, never a stream of its own: a task
// may read its records from standard input after the task text, and a second stream would swallow
// what the first one had buffered. The prompt file is a stream of its own on standard error,
// opened only while prompting is enabled. Both belong to the invocation and live from the start
// to the end of phase 0.
#pragma once

#include <cstdio>

struct TerminalFiles {
  FILE* input;   // where terminal lines are read; null while the files are closed
  FILE* prompt;  // where prompts go; null while closed and whenever prompting is off
};

// Opens the terminal files: always the input; the prompt file only when prompting is enabled
// (vh_prompting_disabled gives 0). A prompt file that cannot be opened raises 383 at severity
// 1024 and leaves both files closed.
void vhtcopn();
// Closes the terminal files (warning 497 when the prompt file cannot be closed). Closing files
// that are not open does nothing.
void vhtcopn_close();

// The stream terminal lines and answers are read from: the open input, else standard input.
FILE* vhtcopn_input();
// The stream prompts are written to: the open prompt file, else standard error.
FILE* vhtcopn_prompt();
