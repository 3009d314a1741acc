// The controlling terminal as the operator dialogue and terminal messages use it: its stream, the
// test whether the engine may ask the person there, and line-wise writing and reading.
#pragma once

#include <cstdio>

// The stream to the controlling terminal (opened once, for reading and appending); standard
// error when the process has none, so that terminal messages are never lost.
FILE* vhtty_stream();
// 1 when a controlling terminal is open for the dialogue.
int vhtty_has_terminal();

// Stores the invocation's interactive setting, made on first use from the general area.
void vhtty_set_interactive(int value);
// The stored setting; 1 when the setting is absent.
int vhtty_interactive_setting();
// 1 when the engine may ask at the terminal: never in client/server command mode; else the
// stored setting when there is one; else whether the process is in the foreground of its
// controlling terminal.
int vhtty_interactive();
// 1 when the process group is the terminal's foreground group (warning 551 when a call fails).
int vhtty_is_foreground(FILE* stream);

// Writes the text to the terminal; mode 32 adds a newline. Failure raises 382.
void vhtty_write(const char* text, int length, int mode);
// Reads one line into buffer (size characters and a NUL): a longer line keeps its first size
// characters and the rest is read and dropped; the kept length. The end of input raises 381.
int vhtty_read_reply(char* buffer, int size);
// Closes the terminal stream (warning 497 when that fails).
void vhtty_close();
