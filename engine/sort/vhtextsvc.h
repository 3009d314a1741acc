// Task-text services of the sort core used by the task-text reader: the line-continuation rule,
// new reader lines, a reader over a text of its own, and the command-line text.
#pragma once

struct TaskTextLine;
struct TaskTextReader;

// From position - 1 backwards, skips blanks, NUL and bytes 9-13; the index of a backslash found
// there, else position.
int vh_find_line_continuation(const char* text, int position);

// A new empty line (start column 1, from the general area) linked after the given line, or first
// when none is given.
TaskTextLine* vh_new_child_node(TaskTextReader* reader, TaskTextLine* after);

// A one-line text source: resets the reader and gives it one line of source type 10 holding a
// copy of the text (empty when the length is not positive), read from its first column.
void vh_text_source_single(TaskTextReader* reader, const char* text, int length);
// Empties a text source: its lines are released and nothing is current.
void vh_text_source_clear(TaskTextReader* reader);
