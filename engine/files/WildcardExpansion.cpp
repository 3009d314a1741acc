// Wildcard expansion of sources; see WildcardExpansion.h.
//
// The code base's wildcard matcher lists the plain files a pattern matches, sorted; its own
// failures (an unreadable directory) are reported through the validation reporter.
#include "engine/files/WildcardExpansion.h"

#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "common/Generic/System/WildcardExecutionEnvironment.h"
#include "common/Generic/System/WildcardPatternMatcherObject.h"
#include "engine/api/TExceptionReporter.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/execution/TLVExecutionEnvironment.h"

namespace {

constexpr int kMsgRemotePattern = 2676;   // SVRCINWC
constexpr int kMsgNoMatch = 2677;         // INPATNM
constexpr int kMsgIndexedPattern = 2702;  // WCIDXINV
constexpr int kOrganisationIndexed = 2;

// Checks the kind tags before each cast, since the part pointers do not carry their own type. Null
// means the entry is not a file source.
FileSourcePart* filePart(const InputEntry* entry) {
  if (entry->sourceKind != 2 || entry->sourcePart == nullptr) return nullptr;
  const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
  if (spec->specKind != 1 || spec->specPart == nullptr) return nullptr;
  return static_cast<FileSourcePart*>(spec->specPart);
}

void raiseWithName(int number, const FileSourcePart* file) {
  vhperr_raise(number, 1024, 1, kInsertText, file->name, file->nameLength);
}

// The names of the files the source's name stands for.
std::vector<std::string> namesOf(const FileSourcePart* file) {
  const std::string name(file->name, static_cast<size_t>(file->nameLength));
  // A plain name is returned as it stands, without checking that the file exists. It therefore
  // never raises 2677 and still becomes a chain of one entry.
  if (vhwildcard_is_pattern(file->name, file->nameLength) == 0) return {name};
  if (file->serverConnection != nullptr) raiseWithName(kMsgRemotePattern, file);
  if (file->organisation == kOrganisationIndexed) raiseWithName(kMsgIndexedPattern, file);
  // The invocation's wildcard environment keeps the library wrapper for every pattern of the run.
  WildcardExecutionEnvironment* environment =
      runcontext_get_execution_environment()->getWildcardExecutionEnvironment();
  TValidationExceptionReporter reporter;
  int status = 0;
  WildcardPatternMatcherObject matcher(environment, status, &reporter);
  std::list<std::string> found;
  matcher.expand(name, found, status, &reporter);
  if (found.empty()) raiseWithName(kMsgNoMatch, file);
  return std::vector<std::string>(found.begin(), found.end());
}

// The name is copied into vhgtmps storage because the caller's strings die with its local vector.
// nameLength leaves out the terminator. The entry must have a file part, as the result of filePart
// is used unchecked.
void setName(InputEntry* entry, const std::string& name) {
  FileSourcePart* file = filePart(entry);
  auto* copy = static_cast<char*>(vhgtmps(static_cast<int64_t>(name.size()) + 1));
  std::memcpy(copy, name.data(), name.size());
  copy[name.size()] = '\0';
  file->name = copy;
  file->nameLength = static_cast<int32_t>(name.size());
}

}  // namespace

// A bracket counts only when closed after it was opened: "a[1]" is a pattern, "a]b[" and "a[1" are
// not.
int vhwildcard_is_pattern(const char* name, int length) {
  bool bracket = false;
  for (int i = 0; i < length; ++i) {
    const char c = name[i];
    if (c == '*' || c == '?') return 1;
    if (c == '[') bracket = true;
    if (c == ']' && bracket) return 1;
  }
  return 0;
}

void vhwildcard_expand_entry(InputEntry* entry, InputEntry** first, InputEntry** last) {
  *first = *last = entry;
  // Entries made by an earlier expansion carry the expanded flag and pass through unchanged, so a
  // file whose own name looks like a pattern is not expanded again.
  if (entry->expandWildcards == 0 || entry->expandedFromWildcard != 0) return;
  FileSourcePart* file = filePart(entry);
  if (file == nullptr || file->name == nullptr || file->nameLength <= 0) {
    entry->expandWildcards = 0;
    return;
  }
  const std::vector<std::string> names = namesOf(file);
  InputEntry* head = nullptr;
  InputEntry* tail = nullptr;
  for (const std::string& name : names) {
    InputEntry* made = nullptr;
    vh_new_file_input(&made, entry);
    setName(made, name);
    made->expandedFromWildcard = 1;
    // Set on a one-entry chain, which a plain name gives as well as a pattern with a single match.
    made->singleFile = names.size() == 1 ? 1 : 0;
    made->next = nullptr;
    if (tail != nullptr) tail->next = made; else head = made;
    tail = made;
  }
  // Done in a second pass over the finished chain, so that every entry, the head included, points
  // to the head.
  for (InputEntry* e = head; e != nullptr; e = e->next) e->expansionGroup = head;
  *first = head;
  *last = tail;
}

// Walks the list once, splicing each chain in where its entry stood, then repairs the tail and, if
// needed, the numbers. The end of the list is list->tail, not a null next pointer.
void vhwildcard_expand_sources(TaskDefinition* task) {
  InputList* list = &task->inputList;
  bool renumber = false;
  InputEntry* previousLast = nullptr;
  for (InputEntry* entry = list->head; entry != nullptr;) {
    // Taken before the expansion, because the entry's next pointer is overwritten when the chain
    // is spliced in.
    InputEntry* following = entry == list->tail ? nullptr : entry->next;
    InputEntry* first = nullptr;
    InputEntry* last = nullptr;
    vhwildcard_expand_entry(entry, &first, &last);
    if (first != entry) {
      // The first file takes the pattern entry's place, so references to it reach that file.
      InputEntry* afterFirst = first->next;
      // The structure copy below overwrites the number as well, so the old one is saved. It stays
      // valid when no pattern adds entries and no renumbering follows.
      const int32_t number = entry->number;
      *entry = *first;
      entry->number = number;
      entry->next = afterFirst;
      // A chain of one now lives in entry itself. Without this, last would still name the
      // copied-from entry, and the links and the tail would be set on an entry outside the list.
      if (last == first) last = entry;
      for (InputEntry* e = entry; e != nullptr; e = e->next) {
        // The group pointers still name the entry that was copied from, so they are moved to the
        // one now in the list.
        e->expansionGroup = entry;
        if (e == last) break;
      }
      last->next = following;
      if (last != entry) renumber = true;
    }
    previousLast = last;
    entry = following;
  }
  if (previousLast != nullptr) list->tail = previousLast;
  if (!renumber) return;
  // Numbers run from 0 in list order. Three sources 0, 1, 2 whose middle one matched three files
  // become 0 to 4, the last source moving from 2 to 4.
  int32_t n = 0;
  for (InputEntry* e = list->head; e != nullptr; e = e->next) {
    e->number = n++;
    if (e == list->tail) break;
  }
}
