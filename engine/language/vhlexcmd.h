// The lexer-level commands of the task language (/BEGIN, /DEFINITION, /DELETE, /DISPLAY,
// /DISPLAYTASK, /EDIT, /INSERT, /QUIT, /RUN, /SAVE) and the amendment question after a parse.
//
// The lexer carries a command out the moment it reads its keyword and goes on with the next
// token, so the grammars never see it. A command that changes the text raises message 61
// (reparse, severity 2), which the task-level driver catches to parse the text again from its
// first line. Files are opened by the names the task gives; nothing runs through a shell.
#pragma once

#include <cstdint>

struct NameRecord;
struct TaskTextLine;
struct TaskTextReader;
struct TaskTextSource;
struct TokenLocation;

// 1 when the keyword (token number) is a lexer-level command.
int vhscan_is_command(int keyword);
// Carries out the command whose keyword was just read (location: the keyword's place).
void vhscan_command(TaskTextReader* reader, int keyword, TokenLocation* location);

// The message that makes the task-level driver parse the text again.
constexpr int kReparseMessage = 61;
// Raises the reparse message (severity 2). Never returns.
[[noreturn]] void vhscan_raise_reparse();

// The commands, over the reader and the command's span.
void vhscan_delete_command(TaskTextReader* reader, const TokenLocation* command);
void vhscan_display_command(TaskTextReader* reader, const TokenLocation* command);
void vhscan_edit_command(TaskTextReader* reader, const TokenLocation* command);
void vhscan_save_command(TaskTextReader* reader, const TokenLocation* command,
                         const NameRecord* name);
void vhquit(TaskTextReader* reader, const TokenLocation* command);
int vhdefinition(TaskTextReader* reader, const TokenLocation* command, const NameRecord* name);
// Flags of vhscan_expand_reference.
constexpr int kInsertDecipher = 1;  // /RUN: an enciphered body is deciphered
constexpr int kInsertList = 2;      // /INSERT: the file is listed
// Inserts the named file's lines after the command (the /INSERT and /RUN insertion): 42, or the
// status of the failed read.
int vhscan_expand_reference(const NameRecord* name, TaskTextReader* reader,
                            TaskTextSource** sources, const TokenLocation* command, int flags);
// Runs the user's editor on the file (vhedit_file: EDITOR, else "ed", without a shell) and
// waits for it: 1 when it exited with status 0.
int vhrun_editor(const NameRecord* name);

// After a parse that ended with warnings (2) or errors (32), asks at the terminal whether to
// amend the text: 1 when the reader was prepared for new lines, 0 otherwise.
int vhaskew(TaskTextReader* reader, TaskTextLine* endLine, int endColumn, int severity);
// Prepares the reader to take more terminal lines behind the given line's text: the text from
// the column on is cut, then the NUL and white-space characters that end what is left; the text
// is NUL-terminated (a line without text gets an empty one), every later line is freed and the
// reader stands behind the text.
void vhread_prepare_amend(TaskTextReader* reader, TaskTextLine* line, int column);
