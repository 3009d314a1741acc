// Whether the process runs in the foreground of an interactive terminal.
#pragma once

#include <cstdio>

// 1 when the process's group is the foreground group of the stream's terminal, else 0. When
// getpgrp or tcgetpgrp fails, callName is set to that call's name and errorNumber to errno
// (result 0); otherwise callName is null.
int is_foreground_process(FILE* stream, const char** callName, int* errorNumber);

// 1 when standard input and standard error are terminals, the process leads its process group
// and is_foreground_process of standard error is 1; else 0 (callName and errorNumber as above).
int is_interactive_session(const char** callName, int* errorNumber);
