// Definition-side services of the task-text reader; see vhtextedit.h.
#include "engine/definitions/vhtextedit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/api/vhclargi.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhinclf.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvstate.h"
#include "engine/language/vhlexcmd.h"
#include "engine/language/vhread.h"
#include "engine/language/vhscan.h"
#include "engine/sort/vhtextsvc.h"

namespace {

// Serves the reader of task text around its lines: saving typed lines to a file, cutting spans out
// of a line, echoing and displaying text, adding the command arguments as a line, and giving
// message positions. The routines share the reader's line list and one convention: a line's
// capacity counts its terminator, so the text is capacity minus one bytes, and columns start at 1.
// Routines that remove text must also leave the reader's current line and column on something
// valid. Task text is released with the reader's own lines first, then the lines of the included
// files.
bool isBlank(char c) {
  auto u = static_cast<unsigned char>(c);
  return u == ' ' || u == '\0' || (u >= 9 && u <= 13);
}

// The file behind a descriptor, for the typed lines only.
bool writeTypedLines(TaskTextReader* reader, int descriptor) {
  std::FILE* file = ::fdopen(descriptor, "w");
  if (file == nullptr) {
    ::close(descriptor);
    // Until fdopen succeeds the descriptor has no stream to own it, so it is closed by hand;
    // afterwards fclose does that.
    return false;
  }
  bool written = true;
  for (TaskTextLine* line = reader->first; line != nullptr && written; line = line->next) {
    const bool typed =
        line->sourceType == kSourceCommandLine || line->sourceType == kSourceTerminal;
    if (!typed || line->text == nullptr || line->capacity == 0) continue;
    const size_t length = static_cast<size_t>(line->capacity - 1);
    written = std::fwrite(line->text, 1, length, file) == length && std::fputc('\n', file) != EOF;
  }
  // fclose stands first so that it runs even after a failed write, and so that an error in its
  // final flush counts as a failure too.
  return std::fclose(file) == 0 && written;
}

}  // namespace

int vhtext_write_file(NameRecord* name, int mode, TaskTextReader* reader) {
  int descriptor = -1;
  if (name->length <= 0) {
    const char* directory = std::getenv("TMPDIR");
    std::string path = directory != nullptr && directory[0] != '\0' ? directory : "/tmp";
    path += "/talvaneXXXXXX";
    // An equal size is refused as well, because the terminator needs one more byte.
    if (path.size() >= sizeof name->text) return 0;
    // mkstemp replaces the X characters inside path, so the name can be handed back only after
    // this call.
    descriptor = ::mkstemp(path.data());
    if (descriptor < 0) return 0;
    name->length = static_cast<int32_t>(path.size());
    std::memcpy(name->text, path.c_str(), path.size() + 1);
  } else {
    const std::string path(name->text, static_cast<size_t>(name->length));
    descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (descriptor < 0) return 0;
  }
  return writeTypedLines(reader, descriptor) ? 1 : 0;
}

void vh_text_delete_span(TaskTextReader* reader, TaskTextLine* line, int first, int last) {
  int size = line->capacity > 0 ? line->capacity - 1 : 0;  // bytes before the terminator
  if (first < 1) first = 1;
  if (last > size) last = size;
  if (line->text == nullptr || first > last) return;
  // Finds the first and last non-blank columns. On a line of blanks only, firstText ends at size +
  // 1 and lastText at 0, so a span that reaches the test below takes the whole line.
  int firstText = 1;
  while (firstText <= size && isBlank(line->text[firstText - 1])) ++firstText;
  int lastText = size;
  while (lastText >= 1 && isBlank(line->text[lastText - 1])) --lastText;
  if (first <= firstText && last >= lastText) {
    // Fetched before the line is removed, since its links cannot be relied on afterwards.
    TaskTextLine* previous = line->previous;
    vhscan_remove_input(reader, line);
    if (previous != nullptr) {
      reader->current = previous;
      // Reading goes on just past the end of the previous line, where the removed one followed.
      reader->column = previous->length + 1;
    } else if (reader->first == nullptr) {
      // The reader needs a current line even when none is left, so an empty placeholder takes that
      // role.
      TaskTextLine* placeholder = vh_new_child_node(reader, nullptr);
      placeholder->sourceType = kSourcePlaceholder;
      reader->current = placeholder;
      reader->column = 1;
    } else {
      reader->current = reader->first;
      reader->column = reader->first->startColumn;
    }
    return;
  }
  int removed = last - first + 1;
  // The tail is moved together with its terminator. Cutting columns 3 to 4 from "abcdef" (capacity
  // 7) moves 3 bytes, "ef" and the terminator, giving "abef" with capacity 5.
  std::memmove(line->text + first - 1, line->text + last, line->capacity - last);
  line->capacity -= removed;
  // The cut may have removed or exposed a continuation mark, so the length is worked out again
  // from the new text.
  line->length = vh_find_line_continuation(line->text, line->capacity);
  // A position behind the span shifts with its text: in that example column 6 becomes 4.
  if (reader->current == line && reader->column > last) reader->column -= removed;
}

void vh_echo_task_line(int length, const char* text, int newline) {
  // Starts as disabled, so the text goes out as a message unless the call clears the flag.
  int disabled = 1;
  vh_prompting_disabled(&disabled);
  if (disabled != 0) {
    vhperr(2825, 1, nullptr, 2, kInsertText, "\n", 1, kInsertText, text, length);
    return;
  }
  // Each typed line is shown on a line of its own; a listed file brings its own newlines.
  std::fwrite(text, 1, static_cast<size_t>(length), stderr);
  if (newline != 0) std::fputc('\n', stderr);
  std::fflush(stderr);
}

int vh_display_task_allowed(const TokenLocation* location) {
  int mode = 0;
  vhctx_get_run_mode(&mode);
  // Without a location the origin of the request is unknown, and it is refused like one from a
  // file.
  const TaskTextLine* line = location != nullptr ? location->startLine : nullptr;
  if (mode == kRunModeCommand && line != nullptr && line->sourceType == kSourceCommandLine) return 1;
  vhperr(1936, 2, location, 0);
  return 0;
}

void vh_display_task(const NameRecord* name, TaskTextReader* reader, TokenLocation* location) {
  if (vh_display_task_allowed(location) == 0) return;
  if (name->length > 0) {
    // 42 is the one answer that brings no further message here; another one is reported as 1937
    // with the name.
    if (vhscan_expand_reference(name, reader, &reader->sources, location,
                                kInsertList | kInsertDecipher) != 42) {
      vhperr(1937, 32, location, 1, kInsertText, name->text, name->length);
    }
  } else {
    vhperr(220, 32, location, 0);
  }
  // Reached after a successful listing as well as after either message: once display is allowed,
  // the call does not go on to run the task.
  vhperr_raise(380, 1024, 0);
}

void vh_release_task_text(TaskTextReader* reader, IncludedFile** includedFiles) {
  vhread_free_lines(reader);
  for (IncludedFile* file = *includedFiles; file != nullptr;) {
    // Links are read before their node is freed. vhfrmef takes the address of a void pointer,
    // hence the local copies.
    IncludedFile* next = file->nextFile;
    for (TaskTextLine* line = file->lines; line != nullptr;) {
      TaskTextLine* following = line->next;
      void* text = line->text;
      vhfrmef(&text);
      void* block = line;
      vhfrmef(&block);
      line = following;
    }
    void* fileName = file->fileName;
    vhfrmef(&fileName);
    void* node = file;
    vhfrmef(&node);
    file = next;
  }
  *includedFiles = nullptr;
}

void vhread_argument_text(TaskTextReader* reader, TaskTextLine* after) {
  // The arguments the command program recorded with vhclargi, after the program's name.
  int count = 0;
  char** vector = nullptr;
  vhclargi_arguments(&count, &vector);
  std::string text;
  // Each argument is followed by a blank, the last one too: "prog", "/A", "/B" gives "/A /B ". No
  // quotes are added around an argument that contains blanks.
  for (int i = 1; i < count; ++i) {
    text += vector[i];
    text += ' ';
  }
  vhread_add_command_text(reader, after, text.data(), static_cast<int>(text.size()));
}

// The place where a token starts: its line's number, file and text, and the token's column. The
// line's text is not changed (a tab inside a quoted literal must survive a reparse).
int vhlist_first_text_span(MessageLocation* record, const void* place) {
  const auto* location = static_cast<const TokenLocation*>(place);
  if (location == nullptr || location->startLine == nullptr) return 0;
  const TaskTextLine* line = location->startLine;
  if (line->text == nullptr) return 0;
  *record = MessageLocation{};
  record->lineNumber = line->sequenceNumber;
  if (line->sourceName != nullptr && line->sourceName->length > 0) {
    record->sourceName = line->sourceName->text;
    record->sourceNameLength = line->sourceName->length;
  } else if (line->sourceType == kSourceCommandLine || line->sourceType == kSourceTerminal) {
    // Lines without a file: the place names where they came from.
    static constexpr char kArguments[] = "the command-line arguments";
    // Static storage is needed because the record keeps a pointer to the text after the function
    // returns.
    static constexpr char kStandardInput[] = "standard input";
    const bool arguments = line->sourceType == kSourceCommandLine;
    record->sourceName = arguments ? kArguments : kStandardInput;
    record->sourceNameLength =
        static_cast<int32_t>(arguments ? sizeof kArguments - 1 : sizeof kStandardInput - 1);
  }
  // The record points at the line's own text and is valid only as long as that line.
  record->lineText = line->text;
  record->lineTextLength = line->capacity > 0 ? line->capacity - 1 : 0;
  record->column = location->startColumn;
  return 1;
}
