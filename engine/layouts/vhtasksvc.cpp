// Header layout list and message chains; see vhtasksvc.h.
#include "engine/layouts/vhtasksvc.h"

#include "common/Generic/Utilities/CountedText.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/HeaderRecords.h"
#include "engine/definitions/TaskDefinition.h"

namespace {

// Looks up a task's header layouts by walking their linked list, and splits a text into message
// records linked through next. Names are counted, so lengths are compared first and just that many
// bytes are read.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

HeaderDefinition* vhheaderlayout_new_item() {
  return static_cast<HeaderDefinition*>(vhgtmps(sizeof(HeaderDefinition)));
}

NamesRecordSpec* vhheaderlayout_new_description() {
  return static_cast<NamesRecordSpec*>(vhgtmps(sizeof(NamesRecordSpec)));
}

HeaderDefinition* vhheaderlayout_find(const TaskDefinition* task, const CountedText& name) {
  for (HeaderDefinition* item = task->headerDefinitions; item != nullptr;
       item = item->nextHeader) {
    if (item->headerName.length != name.length) continue;
    bool same = true;
    for (int32_t i = 0; i < name.length && same; ++i) {
      same = upper(item->headerName.data[i]) == upper(name.data[i]);
    }
    if (same) return item;
  }
  return nullptr;
}

void messagechain_add_text_lines(MessageRecord** last, int number, int severity,
                                 const char* text, int32_t length) {
  int32_t start = 0;
  for (int32_t i = 0; i <= length; ++i) {
    // The end of the text closes a line as a newline does, and i < length keeps text[length]
    // unread. With "a\n\nb" (length 4), i = 1 gives "a", i = 2 an empty line that is skipped, and
    // i = 4 gives "b".
    if (i < length && text[i] != '\n') continue;
    if (i > start) {
      MessageRecord* message =
          vhmsg_new_record(number, severity, 1, kInsertText, text + start, i - start);
      if (*last != nullptr) (*last)->next = message;
      *last = message;
    }
    start = i + 1;
  }
}
