// The task-text reader; see vhread.h.
//
// Every line owns a private copy of its text (general area), so lines can be freed, cut and
// replaced one by one; the buffers of an inserted file stay with its source for a second insert.
#include "engine/language/vhread.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/Generic/Utilities/Environment.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhwarn.h"
#include "engine/definitions/vhtextedit.h"
#include "engine/language/vhscan.h"
#include "engine/language/vhfilelines.h"
#include "engine/tasks/vhtcopn.h"
#include "engine/sort/vhtextsvc.h"

namespace {

constexpr int kFirstLineCapacity = 1027;
const int kLineTooLong = EOVERFLOW;  // a line of standard input past the largest int
constexpr int kFoldLimit = 79;      // a shorter command-line text stays one line
constexpr int kPieceLength = 77;    // the longest folded piece
constexpr int kCutFrom = 60;        // a piece is cut after its last whitespace at 60..76
constexpr char kPrompt[] = "> ";

// Set by vhread_request_hint; process-wide and unguarded, as only the prompting thread reads it.
int hintRequested = 0;

bool isWhitespace(char c) {
  auto u = static_cast<unsigned char>(c);
  return u == 0 || u == ' ' || (u >= 9 && u <= 13);
}

// Gives the line a private NUL-terminated copy of count bytes; capacity count + 1.
void setLineText(TaskTextLine* line, const char* bytes, int count) {
  line->text = static_cast<char*>(vhgtmef(count + 1));
  if (count > 0) std::memcpy(line->text, bytes, count);
  line->text[count] = '\0';
  line->capacity = count + 1;
}

void applyContinuation(TaskTextLine* line) {
  line->length = line->text == nullptr ? 0 : vh_find_line_continuation(line->text, line->capacity);
}

TaskTextLine* lastLine(TaskTextReader* reader) {
  TaskTextLine* line = reader->first;
  while (line != nullptr && line->next != nullptr) line = line->next;
  return line;
}

TaskTextSource* pushSource(TaskTextSource** sources, const NameRecord* name,
                           TextLineBuffer* lines) {
  auto* source = static_cast<TaskTextSource*>(vhgtmef(sizeof(TaskTextSource)));
  source->lines = lines;
  source->name = static_cast<NameRecord*>(vhgtmef(sizeof(NameRecord)));
  *source->name = *name;
  source->previous = nullptr;
  source->next = *sources;
  if (*sources != nullptr) (*sources)->previous = source;
  *sources = source;
  return source;
}

// Appends the buffers as lines of one type after the given line (or first); the last new line.
TaskTextLine* addFileLines(TaskTextReader* reader, TaskTextLine* after, TextLineBuffer* buffers,
                           int sourceType, const NameRecord* name) {
  int number = 1;
  for (TextLineBuffer* b = buffers; b != nullptr; b = b->next) {
    TaskTextLine* line = vh_new_child_node(reader, after);
    setLineText(line, b->text, b->length - 1);
    line->sourceType = sourceType;
    line->sequenceNumber = number++;
    line->sourceName = name;
    applyContinuation(line);
    after = line;
  }
  return after;
}

// Lists an inserted file: its name, then each line, each followed by a newline.
void listFile(const NameRecord* name, TextLineBuffer* buffers) {
  std::string text(name->text, name->length);
  text += '\n';
  for (TextLineBuffer* b = buffers; b != nullptr; b = b->next) {
    text.append(b->text, b->length - 1);
    text += '\n';
  }
  vh_echo_task_line(static_cast<int>(text.size()), text.data(), 0);
}

// Frees every line after the leading automatic-insert lines (all lines when there are none); the
// last line kept, or none.
TaskTextLine* dropAfterInsertLines(TaskTextReader* reader) {
  TaskTextLine* keep = nullptr;
  for (TaskTextLine* line = reader->first;
       line != nullptr && line->sourceType == kSourceAutomaticInsert; line = line->next) {
    keep = line;
  }
  TaskTextLine* line = keep == nullptr ? reader->first : keep->next;
  while (line != nullptr) {
    TaskTextLine* next = line->next;
    vhscan_remove_input(reader, line);
    line = next;
  }
  return keep;
}

// Reads one line from the stream into a general-area buffer; the end of input gives the single
// byte 4, a read error raises 81. Returns the characters read.
int readLine(std::FILE* stream, char** text) {
  int capacity = kFirstLineCapacity;
  char* buffer = static_cast<char*>(vhgtmef(capacity));
  int used = 0;
  int c = std::fgetc(stream);
  if (c == EOF && std::ferror(stream) == 0) {
    // Ctrl-D ends the text, not the terminal: a question after the text is still answered there.
    if (isatty(fileno(stream)) != 0) std::clearerr(stream);
    buffer[0] = static_cast<char>(kEndOfInput);
    *text = buffer;
    return 1;
  }
  // One lock for the line rather than one per character.
  flockfile(stream);
  while (c != EOF && c != '\n') {
    if (used + 1 >= capacity) {
      // The buffer doubles, so a long line costs time in proportion to its length.
      if (capacity > INT_MAX / 2) {
        funlockfile(stream);
        vhperr_raise(81, 1024, 2, kInsertText, "standard input", 14, kInsertSystemError,
                     &kLineTooLong, 4);
      }
      int grownCapacity = capacity * 2;
      auto* grown = static_cast<char*>(vhgtmef(grownCapacity));
      std::memcpy(grown, buffer, used);
      void* old = buffer;
      vhfrmef(&old);
      buffer = grown;
      capacity = grownCapacity;
    }
    buffer[used++] = static_cast<char>(c);
    c = getc_unlocked(stream);
  }
  funlockfile(stream);
  if (c == EOF && std::ferror(stream) != 0) {
    int error = errno;
    vhperr_raise(81, 1024, 2, kInsertText, "standard input", 14, kInsertSystemError, &error, 4);
  }
  *text = buffer;
  return used;
}

// readLine over standard input that is no terminal: the line is taken from the descriptor one
// byte at a time, so nothing past the line's end is read. What follows the task text (after
// /END) stays where the records of a task without inputs are read from: a pipe keeps it, and a
// file's offset stands behind the task text (a buffered read would take the first 4 KiB of the
// records along with the text).
int readLineUnbuffered(int fd, char** text) {
  int capacity = kFirstLineCapacity;
  char* buffer = static_cast<char*>(vhgtmef(capacity));
  int used = 0;
  for (;;) {
    char c = 0;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      vhperr_raise(81, 1024, 2, kInsertText, "standard input", 14, kInsertSystemError, &error, 4);
    }
    if (n == 0) {
      if (used == 0) {
        buffer[0] = static_cast<char>(kEndOfInput);
        *text = buffer;
        return 1;
      }
      break;
    }
    if (c == '\n') break;
    if (used + 1 >= capacity) {
      if (capacity > INT_MAX / 2) {
        vhperr_raise(81, 1024, 2, kInsertText, "standard input", 14, kInsertSystemError,
                     &kLineTooLong, 4);
      }
      const int grownCapacity = capacity * 2;
      auto* grown = static_cast<char*>(vhgtmef(grownCapacity));
      std::memcpy(grown, buffer, used);
      void* old = buffer;
      vhfrmef(&old);
      buffer = grown;
      capacity = grownCapacity;
    }
    buffer[used++] = c;
  }
  *text = buffer;
  return used;
}

}  // namespace

int vhread_run_mode() {
  int mode = 0;
  vhctx_get_run_mode(&mode);
  return mode;
}

int vhread_getc(TaskTextReader* reader) {
  for (;;) {
    TaskTextLine* line = reader->current;
    if (line != nullptr && reader->column <= line->length) {
      return static_cast<unsigned char>(line->text[reader->column++ - 1]);
    }
    if (line != nullptr && line->next != nullptr) {
      reader->current = line->next;
      reader->column = line->next->startColumn;
      continue;
    }
    if (vhread_more(reader) == 0) return kEndOfInput;
  }
}

void vhread_ungetc(TaskTextReader* reader) {
  TaskTextLine* line = reader->current;
  if (line == nullptr) return;
  if (reader->column > 1) {
    --reader->column;
    return;
  }
  if (line->previous != nullptr) {
    reader->current = line->previous;
    reader->column = line->previous->length;
  }
}

int vhread_past_end(const TaskTextReader* reader) {
  const TaskTextLine* line = reader->current;
  if (line == nullptr) return 1;
  return line->next == nullptr && reader->column > line->length ? 1 : 0;
}

int vhread_more(TaskTextReader* reader) {
  if (vhread_run_mode() != kRunModeCommand) return 0;
  if (reader->first != nullptr && reader->first->sourceType == kSourcePlaceholder) {
    if (reader->current == reader->first) reader->current = nullptr;
    vhscan_remove_input(reader, reader->first);
  }
  TaskTextLine* current = reader->current;
  if (reader->first == nullptr || current == nullptr ||
      current->sourceType == kSourceAutomaticInsert) {
    TaskTextLine* after =
        current != nullptr && current->sourceType == kSourceAutomaticInsert ? current : nullptr;
    if (after == nullptr && reader->first != nullptr) after = lastLine(reader);
    vhread_argument_text(reader, after);
    return 1;
  }
  if (current->next != nullptr) vhinterr("VHSTRM", 2);
  int type = current->sourceType;
  if (type != kSourceCommandLine && type != kSourceTerminal) return 0;
  vhread_terminal_line(reader);
  return 1;
}

void vhread_reset(TaskTextReader* reader) {
  TaskTextLine* line = reader->first;
  while (line != nullptr) {
    TaskTextLine* next = line->next;
    int type = line->sourceType;
    bool own = type == kSourceCommandLine || type == kSourceTerminal ||
               type == kSourceAutomaticInsert;
    if (!own || line->capacity == 0) {
      vhscan_remove_input(reader, line);
    } else {
      applyContinuation(line);
    }
    line = next;
  }
  reader->current = reader->first;
  reader->column = 1;
  reader->inputNotTerminal = 0;
}

void vhread_request_hint() { hintRequested = 1; }

void vhread_terminal_line(TaskTextReader* reader) {
  // Lines are read at the end of the text, where the reader usually stands: the walk to the last
  // line starts there rather than at the first line.
  TaskTextLine* last = reader->current != nullptr ? reader->current : reader->first;
  while (last != nullptr && last->next != nullptr) last = last->next;
  TaskTextLine* line = vh_new_child_node(reader, last);
  line->sourceType = kSourceTerminal;
  // The empty text of a command without arguments is no line of the task: the first line read
  // after it is line 1, as the person who typed it counts.
  const bool emptyCommandLine =
      last != nullptr && last->sourceType == kSourceCommandLine && last->capacity <= 1;
  line->sequenceNumber =
      last == nullptr ? 1 : emptyCommandLine ? last->sequenceNumber : last->sequenceNumber + 1;
  reader->current = line;
  reader->column = 1;
  // Standard input that is no terminal stays none for the text: the terminal checks (system
  // calls) are made once, not for every line.
  std::FILE* input = vhtcopn_input();
  int disabled = 1;
  if (reader->inputNotTerminal == 0) {
    vh_prompting_disabled(&disabled);
    if (disabled != 0 && isatty(fileno(input)) == 0) reader->inputNotTerminal = 1;
  }
  if (disabled == 0 && hintRequested != 0) {
    vhperr_print_info(522, nullptr, 0);  // a plain line, no channel and no return record
    hintRequested = 0;
  }
  char* text = nullptr;
  int count = 0;
  if (disabled == 0) {
    std::FILE* prompt = vhtcopn_prompt();
    if (std::fputs(kPrompt, prompt) == EOF || std::fflush(prompt) != 0) {
      int error = errno;
      vhperr_raise(75, 1024, 2, kInsertText, "standard error", 14, kInsertSystemError, &error, 4);
    }
    count = readLine(input, &text);
  } else if (reader->inputNotTerminal == 0 && isatty(fileno(input)) != 0) {
    text = static_cast<char*>(vhgtmef(2));
    text[0] = static_cast<char>(kEndOfInput);
    count = 1;
  } else if (input == stdin && reader->inputNotTerminal != 0) {
    count = readLineUnbuffered(STDIN_FILENO, &text);
  } else {
    count = readLine(input, &text);
  }
  setLineText(line, text, count);
  void* buffer = text;
  vhfrmef(&buffer);
  applyContinuation(line);
}

TaskTextLine* vhread_insert_file(TaskTextReader* reader, TaskTextSource** sources) {
  NameRecord name{};
  int length = 255;
  if (getenv_into_buffer("VARNHOLT_INSERT", 15, name.text, &length) == 0 || length == 0) {
    return nullptr;
  }
  name.length = length;
  int mode = vhread_run_mode();
  bool listed = mode != kRunModeDebug && mode != kRunModeProgram;
  if (listed) vhperr(572, 1, nullptr, 1, kInsertText, name.text, name.length);
  TextLineBuffer* buffers = nullptr;
  if (vhfile_read_lines(&name, 0, &buffers, 1) != 42) {
    vhperr(399, 32, nullptr, 1, kInsertText, name.text, name.length);
    return nullptr;
  }
  TaskTextSource* source = pushSource(sources, &name, buffers);
  if (reader->first != nullptr) vhscan_remove_input(reader, reader->first);
  TaskTextLine* last = addFileLines(reader, nullptr, buffers, kSourceAutomaticInsert, source->name);
  reader->current = reader->first;
  reader->column = 1;
  if (listed) listFile(&name, buffers);
  return last;
}

int vhread_replace_terminal_lines(const NameRecord* name, TaskTextReader* reader,
                                  TaskTextSource** sources) {
  TextLineBuffer* buffers = nullptr;
  int status = vhfile_read_lines(name, 0, &buffers, 1);
  if (status != 42) return status;
  pushSource(sources, name, buffers);
  TaskTextLine* keep = dropAfterInsertLines(reader);
  addFileLines(reader, keep, buffers, kSourceTerminal, nullptr);
  reader->current = reader->first;
  reader->column = 1;
  return 42;
}

void vhread_cut_span(TaskTextReader* reader, const TokenLocation* location) {
  TaskTextLine* first = location->startLine;
  TaskTextLine* last = location->endLine;
  if (first == last) {
    vh_text_delete_span(reader, first, location->startColumn, location->endColumn);
    return;
  }
  TaskTextLine* line = first->next;
  while (line != nullptr && line != last) {
    TaskTextLine* next = line->next;
    if (reader->current == line) {
      reader->current = first;
      reader->column = first->length + 1;
    }
    vhscan_remove_input(reader, line);
    line = next;
  }
  vh_text_delete_span(reader, last, 1, location->endColumn);
  vh_text_delete_span(reader, first, location->startColumn, first->capacity);
}

void vhread_add_command_text(TaskTextReader* reader, TaskTextLine* after, const char* text,
                             int length) {
  TaskTextLine* firstNew = nullptr;
  int number = 1;
  int at = 0;
  do {
    int remaining = length - at;
    int piece = remaining;
    bool folded = length >= kFoldLimit && remaining > kPieceLength;
    if (folded) {
      piece = kPieceLength;
      for (int i = kPieceLength - 1; i >= kCutFrom; --i) {
        if (isWhitespace(text[at + i])) {
          piece = i + 1;
          break;
        }
      }
    }
    TaskTextLine* line = vh_new_child_node(reader, after);
    line->text = static_cast<char*>(vhgtmef(piece + 2));
    std::memcpy(line->text, text + at, piece);
    int bytes = piece;
    if (folded) line->text[bytes++] = '\\';
    line->text[bytes] = '\0';
    line->capacity = bytes + 1;
    line->sourceType = kSourceCommandLine;
    line->sequenceNumber = number++;
    applyContinuation(line);
    if (firstNew == nullptr) firstNew = line;
    after = line;
    at += piece;
  } while (at < length);
  reader->current = firstNew;
  reader->column = firstNew->startColumn;
}

void vhread_program_text(TaskTextReader* reader, TaskTextSource** sources, const char* text,
                         int length) {
  vhread_free_lines(reader);
  TaskTextLine* placeholder = vh_new_child_node(reader, nullptr);
  placeholder->sourceType = kSourcePlaceholder;
  TaskTextLine* last = vhread_insert_file(reader, sources);
  if (reader->first != nullptr && reader->first->sourceType == kSourcePlaceholder) {
    vhscan_remove_input(reader, reader->first);
  }
  TaskTextLine* line = vh_new_child_node(reader, last);
  setLineText(line, text, length);
  line->length = length;
  line->sourceType = kSourceProgramText;
  line->sequenceNumber = 1;
  reader->current = reader->first;
  reader->column = 1;
}

void vhscan_echo_task_text(TaskTextReader* reader) {
  for (TaskTextLine* line = reader->first; line != nullptr; line = line->next) {
    if (line->sourceType != kSourceCommandLine && line->sourceType != kSourceTerminal) continue;
    if (line->text == nullptr) continue;
    vh_echo_task_line(line->capacity - 1, line->text, line->sequenceNumber);
  }
}

void vhscan_remove_input(TaskTextReader* reader, TaskTextLine* line) {
  if (line->previous != nullptr) line->previous->next = line->next;
  if (line->next != nullptr) line->next->previous = line->previous;
  if (reader->first == line) reader->first = line->next;
  if (reader->current == line) {
    reader->current = line->next;
    reader->column = 1;
  }
  void* text = line->text;
  vhfrmef(&text);
  void* block = line;
  vhfrmef(&block);
}

void vhread_free_lines(TaskTextReader* reader) {
  while (reader->first != nullptr) vhscan_remove_input(reader, reader->first);
  reader->current = nullptr;
  reader->column = 1;
  reader->inputNotTerminal = 0;
}

void vh_prompting_disabled(int* disabled) {
  *disabled = 1;
  if (vhread_run_mode() != kRunModeCommand) return;
  if (isatty(STDIN_FILENO) == 0 || isatty(STDERR_FILENO) == 0) return;
  pid_t group = getpgrp();
  if (group == -1) {
    vhperr(551, 2, nullptr, 1, kInsertText, "getpgrp", 7);
    return;
  }
  if (group != getpid()) return;
  pid_t foreground = tcgetpgrp(STDERR_FILENO);
  if (foreground == -1) {
    vhperr(551, 2, nullptr, 1, kInsertText, "tcgetpgrp", 9);
    return;
  }
  if (foreground == group) *disabled = 0;
}

TaskTextLine* vhread_insert_buffers(TaskTextReader* reader, TaskTextLine* after,
                                    TextLineBuffer* buffers, int sourceType,
                                    const NameRecord* name) {
  return addFileLines(reader, after, buffers, sourceType, name);
}

void vhread_list_file(const NameRecord* name, TextLineBuffer* buffers) { listFile(name, buffers); }

TaskTextSource* vhread_push_source(TaskTextSource** sources, const NameRecord* name,
                                   TextLineBuffer* lines) {
  return pushSource(sources, name, lines);
}

TaskTextReader* vhread_invocation_reader() {
  InvocationContext* ctx = vhctx();
  if (ctx->taskTextReader == nullptr) {
    auto* reader = static_cast<TaskTextReader*>(vhgtmef(sizeof(TaskTextReader)));
    std::memset(static_cast<void*>(reader), 0, sizeof(TaskTextReader));
    reader->column = 1;
    ctx->taskTextReader = reader;
  }
  return ctx->taskTextReader;
}
