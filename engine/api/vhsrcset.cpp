// Sources and targets addressed by the caller's numbers, and the small helpers of the calls that
// complete a task.
#include "engine/api/vhsrcset.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/CountedText.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhsrctyp.h"

namespace {

// A file name the caller gave: some text, none of it a NUL (the file opened would be the name cut
// at the NUL, another file than the one asked for).
bool usableFileName(const char* name, int32_t length) {
  // The null and length tests come first, so memchr is not handed a missing buffer or a negative
  // length turned into a huge size_t.
  return name != nullptr && length > 0 &&
         std::memchr(name, '\0', static_cast<size_t>(length)) == nullptr;
}

// The sources the caller numbers: the selected join side's for a join, else the task's.
const InputList* numberedSources(const TaskDefinition* task) {
  if (task->taskType == 4) {
    // A join with no side selected yields null, which vhinput_by_number answers as no source
    // found.
    return task->currentJoinSide != nullptr ? &task->currentJoinSide->inputs : nullptr;
  }
  return &task->inputList;
}

// A file source whose name is still a pattern: its expansion belongs to the run set-up, which
// the caller's numbers cannot see yet.
void refuseUnexpandedPatterns(const TaskDefinition* task) {
  for (const InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    // Entries that an expansion produced are skipped even with the pattern flag set; the first
    // pattern still unexpanded ends the call.
    if (entry->expandWildcards == 0 || entry->expandedFromWildcard != 0) continue;
    const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
    const auto* file = static_cast<const FileSourcePart*>(spec->specPart);
    // A missing name or a length below 1 becomes length 0, so the message insert has no length
    // without a text.
    int32_t length = file->name != nullptr && file->nameLength > 0 ? file->nameLength : 0;
    vhperr(2726, 32, nullptr, 1, kInsertText, file->name, length);
    vhperr_raise(77, 1024, 0);
  }
}

// The length must be zero or more, because it is also the index at which the closing NUL is
// written.
char* srcsetPermanentCopy(const char* text, int32_t length) {
  // Widening before the addition keeps a length of 2147483647 from overflowing; a 3-byte name
  // takes 4 bytes.
  auto* copy = static_cast<char*>(vhgtmps(static_cast<int64_t>(length) + 1));
  // An empty text may come with a null pointer, which memcpy must not be given.
  if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  return copy;
}

}  // namespace

InputEntry* vhinput_by_number(TaskDefinition* task, int number, int expand) {
  if (expand != 0) refuseUnexpandedPatterns(task);
  const InputList* list = numberedSources(task);
  if (list == nullptr || number < 1) return nullptr;
  int visible = 0;
  for (InputEntry* entry = list->head; entry != nullptr; entry = entry->next) {
    // The hidden test short-circuits the count: with three entries and the second hidden, number 2
    // answers the third and number 3 finds none.
    if (entry->hiddenFromSetSource == 0 && ++visible == number) return entry;
    // The list ends at its tail whatever the tail's next pointer holds, so entries chained behind
    // it are not numbered.
    if (entry == list->tail) break;
  }
  return nullptr;
}

// Counts as vhinput_by_number does, but follows the chain to its null end and takes no account of
// join sides.
OutputEntry* vhoutput_by_number(TaskDefinition* task, int number) {
  if (number < 1) return nullptr;
  int visible = 0;
  for (OutputEntry* entry = task->outputList.head; entry != nullptr; entry = entry->next) {
    if (entry->hiddenFromSetTarget == 0 && ++visible == number) return entry;
  }
  return nullptr;
}

// Hidden entries count here, unlike in vhinput_by_number: behind one hidden entry, the source the
// caller calls 1 has position 2. The two numbers must not be interchanged.
int vhgetins(const TaskDefinition* task, const InputEntry* entry) {
  int position = 1;
  for (const InputEntry* e = task->inputList.head; e != nullptr; e = e->next, ++position) {
    if (e == entry) return position;
  }
  reportInternalError("vhgetins", 171);
}

int vhgetops(const TaskDefinition* task, const OutputEntry* entry) {
  int position = 1;
  for (const OutputEntry* e = task->outputList.head; e != nullptr; e = e->next, ++position) {
    if (e == entry) return position;
  }
  reportInternalError("vhgetops", 121);
}

// The type test must precede the casts, since it decides which record specPart is read as.
void* vhsrc_database_spec(const InputEntry* entry) {
  if (vhgtityp(entry) != 8) return nullptr;
  const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
  return static_cast<const OtherSourcePart*>(spec->specPart)->databaseSource;
}

void vh_set_source_file_name(TaskDefinition* task, int number, const char* name,
                             int32_t nameLength) {
  InputEntry* entry = vhinput_by_number(task, number, 0);
  // The order matters: the type is asked only of an entry that was found. A missing source,
  // another source type and an unusable name all raise 2273 with the caller's number.
  if (entry == nullptr || vhgtityp(entry) != 1 || !usableFileName(name, nameLength)) {
    vhperr_raise(2273, 1024, 1, kInsertInteger, &number, 4);
  }
  auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
  auto* file = static_cast<FileSourcePart*>(spec->specPart);
  // The record keeps its own copy, so the caller may reuse its buffer after the call.
  file->name = srcsetPermanentCopy(name, nameLength);
  file->nameLength = nameLength;
}

void vh_set_target_file_name(TaskDefinition* task, int number, const char* name,
                             int32_t nameLength) {
  OutputEntry* entry = vhoutput_by_number(task, number);
  // Type 1 is required before specPart is read as a file part below; all three failures share
  // message 2272.
  if (entry == nullptr || vhgtotyp(entry) != 1 || !usableFileName(name, nameLength)) {
    vhperr_raise(2272, 1024, 1, kInsertInteger, &number, 4);
  }
  auto* file = static_cast<TargetFilePart*>(entry->targetSpecification->specPart);
  file->name = srcsetPermanentCopy(name, nameLength);
  file->nameLength = nameLength;
}

FieldDefinition* vh_add_layout_field(FieldDefinition** head, FieldDefinition** tail,
                                     PositionPart* position) {
  FieldDefinition* field = nullptr;
  vh_new_layout_field(&field);
  field->layout.positionPart = position;
  // Emptiness is judged by the head alone, so the tail is read only once a field has been added.
  // Both pointers must be passed together and kept in step.
  if (*head == nullptr) {
    *head = field;
  } else {
    (*tail)->layout.nextLayoutField = field;
  }
  *tail = field;
  return field;
}

// The length excludes the added NUL, and any NUL inside the text is copied like other bytes.
void vhtext_copy_permanent(const CountedText* source, CountedText* target) {
  target->data = srcsetPermanentCopy(source->data, source->length);
  target->length = source->length;
}
