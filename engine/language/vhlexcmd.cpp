// The lexer-level commands and the amendment question; see vhlexcmd.h.
#include "engine/language/vhlexcmd.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Generic/Utilities/Environment.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhwarn.h"
#include "engine/definitions/vhtextedit.h"
#include "engine/language/vhparse.h"
#include "engine/language/vhread.h"
#include "engine/language/vhscan.h"
#include "engine/language/vhfilelines.h"
#include "engine/files/vhsavedtask.h"
#include "engine/files/vhtaskfile.h"
#include "engine/records/vhpipe.h"
#include "engine/tasks/vhtcopn.h"
#include "engine/sort/vhtextsvc.h"

namespace {

// Carries out task-language commands as the lexer meets them, by changing the reader's chain of
// text lines directly. vhscan_command maps a keyword number to its handler and first reads a file
// name where one is needed, which also stretches the command's span over that name. Handlers that
// edit, show, save or leave the typed text first test that prompting is on and a typed line is
// involved. Begin, definition, delete and a successful edit end by raising the reparse message, so
// control does not return to the lexer; an insertion only moves the reader. After a parse, vhaskew
// may ask the user and let vhread_prepare_amend ready the chain for more lines.
constexpr int kBegin = 268;
constexpr int kDefinition = 285;
constexpr int kDelete = 286;
constexpr int kDisplay = 290;
constexpr int kDisplayTask = 291;
constexpr int kEdit = 294;
constexpr int kInsert = 311;
constexpr int kQuit = 336;
constexpr int kRun = 340;
constexpr int kSave = 343;

bool promptingEnabled() {
  // Starting from 1 means that prompting counts as off if the call leaves the variable untouched.
  int disabled = 1;
  vh_prompting_disabled(&disabled);
  return disabled == 0;
}

// A null line counts as not typed, so callers can pass a link of the chain without testing it
// first.
bool typedLine(const TaskTextLine* line) {
  return line != nullptr &&
         (line->sourceType == kSourceCommandLine || line->sourceType == kSourceTerminal);
}

// The first line after the automatic insert file's lines (the first line when there are none).
TaskTextLine* firstAfterInsertFile(TaskTextReader* reader) {
  TaskTextLine* line = reader->first;
  while (line != nullptr && line->sourceType == kSourceAutomaticInsert) line = line->next;
  return line;
}

bool sameRecordName(const NameRecord* a, const NameRecord* b) {
  return a->length == b->length && std::memcmp(a->text, b->text, a->length) == 0;
}

// A line of the same kind as model, holding a copy of count bytes of text (capacity 0: the line
// goes at the next reset of the reader).
TaskTextLine* restLine(TaskTextReader* reader, TaskTextLine* after, const TaskTextLine* model,
                       const char* text, int count) {
  // The copy keeps the model's source type, sequence number and name, so text moved to a new line
  // still reports the origin of the line it came from. The name is shared, not copied.
  TaskTextLine* line = vh_new_child_node(reader, after);
  line->text = static_cast<char*>(vhgtmef(count + 1));
  if (count > 0) std::memcpy(line->text, text, static_cast<size_t>(count));
  line->text[count] = '\0';
  line->length = count;
  line->capacity = 0;
  line->sourceType = model->sourceType;
  line->sequenceNumber = model->sequenceNumber;
  line->sourceName = model->sourceName;
  return line;
}

// Drops everything up to and including the command and parses again from what follows it. A typed
// command has its earlier lines removed from the chain; in a file's line they are only emptied, by
// setting their length to 0. This never returns, because it ends in the reparse message.
void begin(TaskTextReader* reader, const TokenLocation* command) {
  TaskTextLine* current = command->endLine;
  // Columns count from 1, so the byte at restStart is text[restStart - 1].
  const int restStart = command->endColumn + 1;
  const int restCount = current->length >= restStart ? current->length - restStart + 1 : 0;
  const char* rest = current->text != nullptr ? current->text + restStart - 1 : "";
  TaskTextLine* from = firstAfterInsertFile(reader);
  // A begin command inside the automatic insert file also discards that file's own earlier lines;
  // otherwise they are spared.
  if (current->sourceType == kSourceAutomaticInsert) from = reader->first;
  if (typedLine(current)) {
    // A line of its own, which stays at a reset: the rest of the text without its terminator.
    const int restChars = current->capacity - restStart > 0 ? current->capacity - restStart : 0;
    // The rest must be copied before the loop below, which removes the current line and with it
    // the text that rest points into. For "/BEGIN abc" the capacity is 11 and restStart is 7, so 4
    // characters are kept and the new capacity is 5 with the terminator.
    TaskTextLine* line = restLine(reader, current, current, rest, restChars);
    line->capacity = restChars + 1;
    // The length is worked out anew because the copy was taken by capacity, which also covers text
    // behind a continuation mark.
    line->length = vh_find_line_continuation(line->text, line->capacity);
    TaskTextLine* stop = line;
    for (TaskTextLine* l = from; l != nullptr && l != stop;) {
      // The successor is fetched first, since the line cannot be relied on after its removal.
      TaskTextLine* next = l->next;
      vhscan_remove_input(reader, l);
      l = next;
    }
  } else {
    restLine(reader, current, current, rest, restCount);
    for (TaskTextLine* l = from; l != nullptr; l = l->next) {
      l->length = 0;
      if (l == current) break;
    }
  }
  // The new parse starts at the head of the chain, so automatic insert lines that were spared are
  // read again.
  reader->current = reader->first;
  reader->column = reader->first != nullptr ? reader->first->startColumn : 1;
  vhscan_raise_reparse();
}

// Reads the command's file name as a free item into name (length 0 when none is written).
void readFreeName(TaskTextReader* reader, TokenLocation* command, NameRecord* name) {
  ParserValue value;
  TokenLocation where;
  vhscan_free_item(reader, &value, &where);
  // Moving the end of the command behind the name makes later cuts of the span take the name out
  // together with the keyword.
  command->endLine = where.endLine;
  command->endColumn = where.endColumn;
  const int length = value.first.integer;
  // Names are cut to 255 characters: an item of 300 keeps its first 255, with the terminator at
  // index 255. A negative length counts as no name.
  name->length = length <= 0 ? 0 : length < 255 ? length : 255;
  if (name->length > 0) {
    std::memcpy(name->text, value.second.text, static_cast<size_t>(name->length));
  }
  name->text[name->length] = '\0';
}

// Reads the command's file name as a free item; an empty name is reported (220) and false.
bool readName(TaskTextReader* reader, TokenLocation* command, NameRecord* name) {
  readFreeName(reader, command, name);
  if (name->length > 0) return true;
  vhperr(220, 32, command, 0);
  return false;
}

}  // namespace

// This list must match the cases of vhscan_command: a keyword accepted here but absent there would
// end in its internal error.
int vhscan_is_command(int keyword) {
  switch (keyword) {
    case kBegin: case kDefinition: case kDelete: case kDisplay: case kDisplayTask:
    case kEdit: case kInsert: case kQuit: case kRun: case kSave:
      return 1;
    default:
      return 0;
  }
}

void vhscan_raise_reparse() {
  vhmsg_queue(kReparseMessage, 2, 0);
  vhperr_raise_pending();
}

void vhscan_command(TaskTextReader* reader, int keyword, TokenLocation* location) {
  // The span is widened on a local copy, so the caller's location still covers the keyword alone.
  TokenLocation command = *location;
  NameRecord name{};
  switch (keyword) {
    case kBegin:
      begin(reader, &command);
      return;
    case kDefinition:
      if (!readName(reader, &command, &name)) return;
      vhdefinition(reader, &command, &name);
      return;
    case kDelete:
      vhscan_delete_command(reader, &command);
      return;
    case kDisplay:
      vhscan_display_command(reader, &command);
      return;
    case kDisplayTask:
      readFreeName(reader, &command, &name);
      vh_display_task(&name, reader, &command);
      return;
    case kEdit:
      vhscan_edit_command(reader, &command);
      return;
    case kInsert:
    case kRun: {
      if (!readName(reader, &command, &name)) return;
      // Both keywords share one insertion and differ in the flag, which selects listing or the
      // treatment of a run file, and in the message for a failed read.
      const int flags = keyword == kInsert ? kInsertList : kInsertDecipher;
      if (vhscan_expand_reference(&name, reader, &reader->sources, &command, flags) != 42) {
        vhperr(keyword == kInsert ? 399 : 741, 32, &command, 1, kInsertText, name.text,
               name.length);
      }
      return;
    }
    case kQuit:
      vhquit(reader, &command);
      return;
    case kSave:
      if (!readName(reader, &command, &name)) return;
      vhscan_save_command(reader, &command, &name);
      return;
    default:
      vhinterr("vhscan_command", 1);
  }
}

// Stricter than the other commands: the line must come from the command line itself, and a
// terminal line is refused. Both refusals answer 42 after their message; success does not return
// at all, since it raises the reparse.
int vhdefinition(TaskTextReader* reader, const TokenLocation* command, const NameRecord* name) {
  if (!promptingEnabled() || command->startLine->sourceType != kSourceCommandLine) {
    vhperr(167, 2, command, 0);
    return 42;
  }
  if (vhread_replace_terminal_lines(name, reader, &reader->sources) != 42) {
    vhperr(333, 32, command, 0);
    return 42;
  }
  vhscan_echo_task_text(reader);
  vhscan_raise_reparse();
}

// Removes the command's lines as a whole and also the nearest earlier typed line that has text.
// With "/KEY a" on one line and "/DELETE" on the next, both go.
void vhscan_delete_command(TaskTextReader* reader, const TokenLocation* command) {
  if (!promptingEnabled() || !typedLine(command->startLine)) {
    vhperr(13, 2, command, 0);
    return;
  }
  // The search runs before any removal because it follows the command line's own back link. A
  // capacity of 1 is just the terminator, so empty lines are skipped.
  TaskTextLine* before = command->startLine->previous;
  while (before != nullptr && !(typedLine(before) && before->capacity > 1)) {
    before = before->previous;
  }
  TaskTextLine* line = command->startLine;
  for (;;) {
    TaskTextLine* next = line->next;
    const bool last = line == command->endLine;
    vhscan_remove_input(reader, line);
    if (last || next == nullptr) break;
    line = next;
  }
  if (before != nullptr) vhscan_remove_input(reader, before);
  vhread_reset(reader);
  // The reader needs a line to stand on when the parse restarts, so an emptied chain gets one
  // terminal line holding just a terminator.
  if (reader->first == nullptr) {
    TaskTextLine* empty = vh_new_child_node(reader, nullptr);
    empty->sourceType = kSourceTerminal;
    empty->text = static_cast<char*>(vhgtmef(1));
    empty->text[0] = '\0';
    empty->capacity = 1;
    empty->length = 1;
    empty->sequenceNumber = 1;
    reader->current = empty;
    reader->column = 1;
  }
  vhscan_raise_reparse();
}

void vhscan_display_command(TaskTextReader* reader, const TokenLocation* command) {
  if (!promptingEnabled() || !typedLine(reader->current)) {
    vhperr(266, 2, command, 0);
    return;
  }
  // The command is cut out first so that it does not show up in its own echo. No reparse follows:
  // the remaining text is unchanged and the lexer goes on behind the command.
  vhread_cut_span(reader, command);
  vhscan_echo_task_text(reader);
}

int vhrun_editor(const NameRecord* name) {
  const std::string file(name->text, static_cast<size_t>(name->length));
  return vhedit_file(file.c_str());
}

void vhscan_edit_command(TaskTextReader* reader, const TokenLocation* command) {
  if (!promptingEnabled() || !typedLine(reader->current)) {
    vhperr(64, 2, command, 0);
    return;
  }
  // Without this cut the edit command would be written to the file and carried out again when the
  // text is reparsed.
  vhread_cut_span(reader, command);
  // A private temporary file of a unique name in TMPDIR (else /tmp).
  NameRecord name{};
  bool edited = false;
  // Each step runs only if the one before it worked: the writer and the editor answer 0 for
  // failure, while the replacement answers 42 for success.
  if (vhtext_write_file(&name, 0600, reader) != 0 && vhrun_editor(&name) != 0) {
    edited = vhread_replace_terminal_lines(&name, reader, &reader->sources) == 42;
  }
  // The file is unlinked before the outcome is tested, so a failed edit removes it too. An empty
  // name means there is nothing to remove.
  if (name.length > 0 && ::unlink(name.text) != 0) {
    vhperr(387, 32, command, 1, kInsertText, name.text, name.length);
  }
  if (!edited) {
    vhperr(49, 32, command, 0);
    return;
  }
  vhscan_echo_task_text(reader);
  vhscan_raise_reparse();
}

void vhscan_save_command(TaskTextReader* reader, const TokenLocation* command,
                         const NameRecord* name) {
  if (!promptingEnabled() || !typedLine(command->startLine)) {
    vhperr(111, 2, command, 0);
    return;
  }
  // The span includes the file name by now, so neither the command nor its name reaches the saved
  // text.
  vhread_cut_span(reader, command);
  NameRecord target = *name;
  // The length test matters because an empty name is what the edit command passes to get a
  // temporary file. The writer takes a changeable name, hence the copy.
  if (target.length <= 0 || vhtext_write_file(&target, 0666, reader) == 0) {
    vhperr(110, 32, command, 0);
  }
}

void vhquit(TaskTextReader*, const TokenLocation* command) {
  if (!promptingEnabled() || !typedLine(command->startLine)) {
    vhperr(359, 2, command, 0);
    return;
  }
  vhperr_raise(77, 1024, 0);
}

// A file already among the sources is inserted again from its stored lines without being read. A
// failed read returns its status before the chain is touched, so the caller can report it and go
// on.
int vhscan_expand_reference(const NameRecord* name, TaskTextReader* reader,
                            TaskTextSource** sources, const TokenLocation* command, int flags) {
  TaskTextSource* source = nullptr;
  for (TaskTextSource* s = *sources; s != nullptr; s = s->next) {
    if (sameRecordName(s->name, name)) {
      source = s;
      break;
    }
  }
  const bool newlyRead = source == nullptr;
  if (newlyRead) {
    TextLineBuffer* buffers = nullptr;
    const int status = vhfile_read_lines(name, 0, &buffers, 1);
    if (status != 42) return status;
    // An enciphered task file needs the engine's text unscrambling, which is not built.
    if ((flags & kInsertDecipher) != 0 && buffers != nullptr && buffers->length >= 3 &&
        buffers->text[0] == '~' && buffers->text[1] == '#') {
      vh_raise_not_built("not built: enciphered task files");
    }
    source = vhread_push_source(sources, name, buffers);
  }
  // The file's lines go after the line that holds the end of the command, then the rest of that
  // line; the command and what stood before it on other lines are passed over.
  TaskTextLine* current = reader->current;
  const int restStart = reader->column;
  // This must be taken before the line is shortened below. With length 26 and the reader at column
  // 20, the 7 characters from column 20 on are moved behind the inserted lines.
  const int restCount = current->length >= restStart ? current->length - restStart + 1 : 0;
  TaskTextLine* last =
      vhread_insert_buffers(reader, current, source->lines, kSourceInsertedFile, source->name);
  restLine(reader, last, current, current->text + restStart - 1, restCount);
  TaskTextLine* first = command->startLine;
  // When the command starts and ends on one line, this loop does nothing and just the cut below
  // applies. Otherwise each later line up to the reader's is emptied.
  for (TaskTextLine* l = first->next; l != nullptr && l != current->next; l = l->next)
    l->length = 0;
  // Text in front of the command stays: a command starting in column 11 leaves a length of 10.
  first->length = command->startColumn - 1;
  reader->current = current->next;
  reader->column = 1;
  const int mode = vhread_run_mode();
  if (newlyRead && mode != kRunModeDebug && mode != kRunModeProgram) {
    if ((flags & kInsertList) != 0) {
      vhread_list_file(name, source->lines);
    } else {
      // A carriage return last in a line (a file written elsewhere) is not part of the text.
      for (TaskTextLine* l = current->next; l != nullptr; l = l->next) {
        // The capacity counts the terminator, so the last character is at capacity - 2: "AB" with
        // a carriage return has capacity 4 and shrinks to 3. The rest line, with capacity 0, is
        // passed over.
        if (l->capacity >= 2 && l->length == l->capacity && l->text[l->capacity - 2] == '\r') {
          l->text[l->capacity - 2] = '\0';
          --l->length;
          --l->capacity;
        }
      }
    }
  }
  vhtask_set_current_file(name->text, name->length);
  vhsavedtask_set_from_task_file(name->text, name->length);
  return 42;
}

void vhread_prepare_amend(TaskTextReader* reader, TaskTextLine* line, int column) {
  if (line->text == nullptr) {
    // A line without text still gets an empty one for the reading to continue behind.
    line->text = static_cast<char*>(vhgtmef(1));
    line->capacity = 1;
  }
  int end = line->capacity - 1;  // characters of the line's text
  // A column of 0 or one beyond the text cuts nothing. For "/KEY ab  x" and column 10, 9
  // characters remain, the two blanks go as well, and the line ends with capacity 8 and the reader
  // at column 9.
  if (column >= 1 && column <= end) end = column - 1;
  // NUL and white space (blank, tab, line feed, vertical tab, form feed, carriage return) that
  // end what is kept go too.
  while (end > 0 && (line->text[end - 1] == '\0' || line->text[end - 1] == ' ' ||
                     (line->text[end - 1] >= '\t' && line->text[end - 1] <= '\r'))) {
    --end;
  }
  line->text[end] = '\0';
  line->capacity = end + 1;
  line->length = line->capacity;
  while (line->next != nullptr) vhscan_remove_input(reader, line->next);
  reader->current = line;
  reader->column = line->length + 1;
}

// Answers 0 without asking unless prompting is on and the text ended on a typed line.
int vhaskew(TaskTextReader* reader, TaskTextLine* endLine, int endColumn, int severity) {
  if (!promptingEnabled() || !typedLine(endLine)) return 0;
  vhperr_print_info(406, nullptr, 0);
  vhperr_print_info(severity == 2 ? 481 : 482, nullptr, 0);
  const char kPrompt[] = "    (Y/N) : ";
  std::FILE* input = vhtcopn_input();
  std::FILE* prompt = vhtcopn_prompt();
  char answer = 0;
  while (answer != 'Y' && answer != 'N') {
    std::fputs(kPrompt, prompt);
    std::fflush(prompt);
    char line[256];
    if (std::fgets(line, sizeof line, input) == nullptr) return 0;  // no answer: no amendment
    // A blank line counts as Y. Otherwise the first character that is not a blank decides, in
    // either case, and anything but Y or N repeats the prompt.
    answer = 'Y';
    for (const char* p = line; *p != '\0' && *p != '\n'; ++p) {
      if (*p != ' ') {
        answer = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        break;
      }
    }
    // An answer longer than the buffer is read to its end, so that its tail is not taken as the
    // next answer.
    if (std::strchr(line, '\n') == nullptr) {
      int c;
      while ((c = std::fgetc(input)) != EOF && c != '\n') {
      }
    }
  }
  // The two questions are opposite: after errors Y means amend, after warnings N does. An empty
  // answer therefore amends after errors but not after warnings.
  const bool amend = (severity == 32 && answer == 'Y') || (severity == 2 && answer == 'N');
  if (!amend) return 0;
  vhperr_print_info(483, nullptr, 0);
  vhread_request_hint();
  vhread_prepare_amend(reader, endLine, endColumn);
  return 1;
}
