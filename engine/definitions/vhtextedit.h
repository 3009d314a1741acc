// Definition-side services of the task-text reader: cutting columns out of a line, the echo
// writer, and the command-line text of the command path.
#pragma once

struct IncludedFile;
struct NameRecord;
struct TaskTextLine;
struct TaskTextReader;
struct TokenLocation;

// Removes columns first..last (1-based) from the line, the rest moving left. When they cover all
// of the line's non-blank text the line is removed instead; the position moves to the end of the
// previous line, or to a new placeholder line when none is left.
void vh_text_delete_span(TaskTextReader* reader, TaskTextLine* line, int first, int last);

// With prompting disabled issues the text as the informational message 2825; otherwise writes it
// to the terminal (standard error), followed by a newline when newline is not 0.
void vh_echo_task_line(int length, const char* text, int newline);

// Writes the text of every command-line and terminal line (types 0 and 1), each followed by a
// newline, to the named file, made with the permission bits of mode when new. An empty name gets
// a new private file of a unique name in TMPDIR (else /tmp), whose name is written back into the
// record. 1 on success, 0 when the file cannot be made or written.
int vhtext_write_file(NameRecord* name, int mode, TaskTextReader* reader);

// 1 when a DISPLAYTASK option at the location is honoured: the command program runs (run mode
// 1) and the option starts in a command-line line of the task text itself. Otherwise warning
// 1936 at the option and 0.
int vh_display_task_allowed(const TokenLocation* location);
// DISPLAYTASK: when allowed, lists the named task file (decoded when stored encoded; 1937 when it
// cannot be read) or reports the missing name (220), then ends the run with 380 (raised, no
// return). When not allowed only the warning is issued.
void vh_display_task(const NameRecord* name, TaskTextReader* reader, TokenLocation* location);
// Releases the reader's lines and every included file of the list (its lines, name and node);
// the list head becomes none.
void vh_release_task_text(TaskTextReader* reader, IncludedFile** includedFiles);

// Adds the program's arguments recorded by vhclargi (after the program's name), each followed by
// a blank, as command-line lines: after the given line (a line of the automatic insert file) or
// first when none is given.
void vhread_argument_text(TaskTextReader* reader, TaskTextLine* after);
