// The task-text reader: the whole text of one parse as a list of lines.
//
// Lines come from up to five sources (the automatic insert file named by VARNHOLT_INSERT, the
// command-line arguments, a program's task text, terminal lines and files inserted by /INSERT and
// /RUN) and stay in memory, so a parse can restart from the first line after the text changed.
// The reader hands the lexer one character at a time; a line that ends in a backslash (before
// trailing blanks) continues directly with the next line. Lines, texts and sources come from the
// invocation's general area. A reader belongs to one invocation and its calling thread.
#pragma once

#include <cstdint>

struct TokenLocation;

// Source types of a line.
constexpr int kSourceCommandLine = 0;
constexpr int kSourceTerminal = 1;
constexpr int kSourceInsertedFile = 2;
constexpr int kSourceProgramText = 4;
constexpr int kSourcePlaceholder = 7;
constexpr int kSourceAutomaticInsert = 9;
constexpr int kSourceNestedText = 10;

// The character the reader gives at the end of input.
constexpr int kEndOfInput = 4;

// A file name: length and at most 255 characters.
struct NameRecord {
  int32_t length;
  char text[256];
};

struct TaskTextLine {
  char* text;          // the line as read, without its newline, followed by a NUL
  int32_t length;      // characters the lexer sees (the closing NUL included unless continued)
  int32_t capacity;    // bytes read including the terminator; 0 for a line without text
  int32_t startColumn; // where reading begins when the line is entered
  int32_t sourceType;
  int32_t sequenceNumber;  // within its source, from 1
  const NameRecord* sourceName;  // the file of types 2 and 9
  TaskTextLine* next;
  TaskTextLine* previous;
};

static_assert(sizeof(TaskTextLine) == 56);

// One line of a file as read: NUL-terminated, length counting the NUL.
struct TextLineBuffer {
  TextLineBuffer* next;
  char* text;
  int32_t length;
  int32_t capacity;
};

// The lines of one file read for the text; a second insert of the same name reuses them.
struct TaskTextSource {
  TextLineBuffer* lines;
  NameRecord* name;
  TaskTextSource* previous;
  TaskTextSource* next;
};

struct TaskTextReader {
  TaskTextLine* first;
  TaskTextLine* current;
  int32_t column;  // 1-based index of the next character in the current line
  TaskTextSource* sources;  // the files read for this text
  int32_t inputNotTerminal;  // 1 once standard input was found to be no terminal (per text)
};

// Character source of the lexer: the next character (kEndOfInput at the end), one character back
// (across line ends), and whether the position is past the last character read so far.
int vhread_getc(TaskTextReader* reader);
void vhread_ungetc(TaskTextReader* reader);
int vhread_past_end(const TaskTextReader* reader);

// Fetches more text when the lines run out: 1 when a line was added, 0 at the end of input.
int vhread_more(TaskTextReader* reader);

// Keeps only command-line, terminal and automatic-insert lines that have text, recomputes their
// lengths and restarts at column 1 of the first line.
void vhread_reset(TaskTextReader* reader);

// The invocation's run mode, as vhctx_get_run_mode gives it.
int vhread_run_mode();

// Appends one line read at the terminal (prompt "> ") and makes it current.
void vhread_terminal_line(TaskTextReader* reader);

// The next terminal read first shows the hint how to end the text.
void vhread_request_hint();

// Reads the automatic insert file in front of the text; its last line, or none.
TaskTextLine* vhread_insert_file(TaskTextReader* reader, TaskTextSource** sources);

// Replaces every line after the automatic insert file's lines by the named file's lines (type 1).
// 42, or the status of the failed read.
int vhread_replace_terminal_lines(const NameRecord* name, TaskTextReader* reader,
                                  TaskTextSource** sources);

// Removes the text of a token location from the lines.
void vhread_cut_span(TaskTextReader* reader, const TokenLocation* location);

// Adds the command-line text after a line (or first): one line of type 0 when shorter than 79
// characters, else pieces of at most 77 that continue each other. The position moves to the first
// new line.
void vhread_add_command_text(TaskTextReader* reader, TaskTextLine* after, const char* text,
                             int length);

// Sets up a reader for a program's task text: the automatic insert file's lines, then one line of
// type 4 holding the whole text.
void vhread_program_text(TaskTextReader* reader, TaskTextSource** sources, const char* text,
                         int length);

// Writes every command-line and terminal line through the echo writer.
void vhscan_echo_task_text(TaskTextReader* reader);

// Unlinks a line and frees it.
void vhscan_remove_input(TaskTextReader* reader, TaskTextLine* line);

// Frees every line of the reader and empties it.
void vhread_free_lines(TaskTextReader* reader);

// 0 only when the task runs as a program from the command line in the terminal's foreground.
void vh_prompting_disabled(int* disabled);

// Inserts the buffers as lines of one source type after the given line (or first), numbered
// from 1 with the continuation rule; the last new line (the given one when there are none).
TaskTextLine* vhread_insert_buffers(TaskTextReader* reader, TaskTextLine* after,
                                    TextLineBuffer* buffers, int sourceType,
                                    const NameRecord* name);
// Lists an inserted file: its name, then each of its lines.
void vhread_list_file(const NameRecord* name, TextLineBuffer* buffers);
// Pushes a file read for the text onto the source stack; the new entry.
TaskTextSource* vhread_push_source(TaskTextSource** sources, const NameRecord* name,
                                   TextLineBuffer* lines);

// The invocation's reader, made on first use.
TaskTextReader* vhread_invocation_reader();
