// Source names; see SourceFunctions.h.
#include "engine/files/SourceFunctions.h"

#include <cstdio>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/Generic/Utilities/CountedText.h"
#include "engine/api/VarnApiSourceReader.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/execution/RunContext.h"

namespace {

// The terminator is stored but not counted: "12" takes 3 bytes and gives length 2.
CountedText copyOf(const char* text, int length) {
  auto* data = static_cast<char*>(vhgtmef(length + 1));
  std::memcpy(data, text, static_cast<size_t>(length));
  data[length] = '\0';
  return CountedText{length, data};
}

// Names the entries of one range of the source list, from first up to last.
void nameRange(InputEntry* first, const InputEntry* last) {
  // Counts sources, not entries: a plain file, a pattern with two files and another plain file
  // become 1, 2.1, 2.2 and 3.
  int n = 1;
  for (InputEntry* e = first; e != nullptr; ++n) {
    // The files of one pattern share their source's definition number.
    InputEntry* runEnd = e;
    // A run grows only while both entries carry the wildcard flag and the same number, and it
    // stops at last. A pattern that matched one file is a run of one and gets a plain number.
    while (runEnd != last && runEnd->next != nullptr &&
           runEnd->next->writtenNumber == e->writtenNumber && runEnd->next->expandedFromWildcard != 0 &&
           e->expandedFromWildcard != 0)
      runEnd = runEnd->next;
    char text[32];
    if (runEnd == e) {
      // An entry that already has a name keeps it but still uses up its number.
      if (e->sourceName.data == nullptr) {
        int length = std::snprintf(text, sizeof text, "%d", n);
        e->sourceName = copyOf(text, length);
      }
    } else {
      int part = 1;
      for (InputEntry* f = e;; f = f->next, ++part) {
        if (f->sourceName.data == nullptr) {
          int length = std::snprintf(text, sizeof text, "%d.%d", n, part);
          f->sourceName = copyOf(text, length);
        }
        // Tested after naming, so that the run's last entry gets its part number too.
        if (f == runEnd) break;
      }
    }
    // Leaves before following a link beyond the range; since no run passes last, the comparison
    // cannot miss it.
    if (runEnd == last) break;
    e = runEnd->next;
  }
}

}  // namespace

void vhsourcefunctions_assign_names(TaskDefinition* task) {
  // Each join side is numbered from 1 on its own, and the task's inputList is then left alone.
  if (task->taskType == 4 && task->joinSides != nullptr) {
    for (JoinSide* side = task->joinSides; side != nullptr; side = side->next)
      if (side->inputs.head != nullptr) nameRange(side->inputs.head, side->inputs.tail);
    return;
  }
  if (task->inputList.head != nullptr) nameRange(task->inputList.head, task->inputList.tail);
}

CountedText vhsourcefunctions_source_number_text(int number) {
  char text[16];
  int length = std::snprintf(text, sizeof text, "%d", number);
  return copyOf(text, length);
}

SourceReader* vhsourcefunctions_adopt_reader(varn_source_reader* reader) {
  ObjectCollector* collector = runcontext_get_object_collector();
  // Checked before the adapter is made, so that no adapter exists without a collector to own it.
  if (collector == nullptr) reportInternalError(__FILE__, __LINE__);
  auto* adapter = new VarnApiSourceReader(reader);
  collector->add(adapter);
  return adapter;
}

void vhsourcefunctions_check_reader(SourceReader* reader) {
  if (reader->validate() == 0) vhperr_raise(reader->errorCode(), 1024, 0);
}
