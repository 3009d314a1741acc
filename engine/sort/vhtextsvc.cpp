// Task-text services of the sort core; see vhtextsvc.h.
#include "engine/sort/vhtextsvc.h"

#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/language/vhread.h"

// Maintains the doubly linked lines a task-text reader walks. A one-line source frees the old
// lines first, then links its node at the head and makes it current. The continuation search
// stands apart and only reads text.
int vh_find_line_continuation(const char* text, int position) {
  int i = position - 1;
  while (i >= 0) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c != ' ' && c != '\0' && !(c >= 9 && c <= 13)) break;
    --i;
  }
  return i >= 0 && text[i] == '\\' ? i : position;
}

TaskTextLine* vh_new_child_node(TaskTextReader* reader, TaskTextLine* after) {
  auto* line = static_cast<TaskTextLine*>(vhgtmef(sizeof(TaskTextLine)));
  std::memset(static_cast<void*>(line), 0, sizeof(TaskTextLine));
  line->startColumn = 1;
  if (after == nullptr) {
    line->next = reader->first;
    if (reader->first != nullptr) reader->first->previous = line;
    reader->first = line;
  } else {
    line->previous = after;
    line->next = after->next;
    // The old successor is relinked while after->next still points to it.
    if (after->next != nullptr) after->next->previous = line;
    after->next = line;
  }
  return line;
}

void vh_text_source_single(TaskTextReader* reader, const char* text, int length) {
  vhread_free_lines(reader);
  // A negative length becomes 0, leaving one byte for the terminator.
  if (length < 0) length = 0;
  TaskTextLine* line = vh_new_child_node(reader, nullptr);
  line->text = static_cast<char*>(vhgtmef(length + 1));
  if (length > 0) std::memcpy(line->text, text, length);
  line->text[length] = '\0';
  line->length = length;
  line->capacity = length + 1;
  line->sourceType = kSourceNestedText;
  line->sequenceNumber = 1;
  reader->current = line;
  reader->column = 1;
}

void vh_text_source_clear(TaskTextReader* reader) {
  vhread_free_lines(reader);
}
