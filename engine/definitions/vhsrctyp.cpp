// Source and target types, record lengths and data-type names.
#include "engine/definitions/vhsrctyp.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/records/EngineFile.h"

namespace {

// The OR of the types of the list's entries up to its tail, from the entry after the kept one.
template <class List, class Entry, class TypeOf>
int typesKept(const List* list, ListTypesKept* kept, TypeOf typeOf, const char* name) {
  // The kept position is valid only for the same list with the same head; anything else starts
  // again from the head with no types, so bits of another list cannot leak in.
  if (kept->list != list || kept->head != list->head) {
    *kept = ListTypesKept{list, list->head, nullptr, 0};
  }
  if (list->head == nullptr) return kept->types;
  if (list->tail == nullptr) reportInternalError(name, __LINE__);
  // Nothing was appended since the last call, so the kept OR is the answer. Without this return
  // the walk would start behind the tail and end in the internal error below.
  if (kept->last == list->tail) return kept->types;
  const auto* last = static_cast<const Entry*>(kept->last);
  // The walk resumes behind the last entry looked at. After entries of types 1 and 2 the kept OR
  // is 3; when an entry of type 8 is appended, only that one is visited and the OR becomes 11.
  for (const Entry* entry = last == nullptr ? list->head : last->next;; entry = entry->next) {
    // Reaching null before the tail means that the tail is not on this chain.
    if (entry == nullptr) reportInternalError(name, __LINE__);
    // An entry's type is taken once, so its kind and parts must be settled before it is first
    // looked at; later changes to it do not reach the kept OR.
    kept->types |= typeOf(entry);
    kept->last = entry;
    if (entry == list->tail) break;
  }
  return kept->types;
}

}  // namespace

int vhgtityp(const InputEntry* entry) {
  if (entry == nullptr) return 0;
  if (entry->sourceKind == 1) return 4;
  if (entry->sourceKind != 2) reportInternalError("VHGTITYP", 1);
  const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
  if (spec == nullptr) reportInternalError("vhgtityp", __LINE__);
  if (spec->specKind == 1) return 1;
  if (spec->specKind != 2) reportInternalError("VHGTITYP", 2);
  const auto* other = static_cast<const OtherSourcePart*>(spec->specPart);
  // A missing part is no error here: the source counts as 2, and becomes 8 only when the part
  // names a database source.
  return other != nullptr && other->databaseSource != nullptr ? 8 : 2;
}

int vhgtityp_all(const InputList* inputs) {
  // The zeroed record matches no list, so the walk starts at the head and nothing is remembered
  // between calls.
  ListTypesKept fresh{};
  return typesKept<InputList, InputEntry>(inputs, &fresh, vhgtityp, "vhgtityp_all");
}

int vh_source_types_kept(const InputList* inputs, ListTypesKept* kept) {
  return typesKept<InputList, InputEntry>(inputs, kept, vhgtityp, "vh_source_types_kept");
}

int vhgtotyp(const OutputEntry* entry) {
  if (entry == nullptr) return 0;
  if (entry->targetKind == 1) return 4;
  if (entry->targetKind != 2) reportInternalError("VHGTOTYP", 1);
  const TargetSpecification* spec = entry->targetSpecification;
  if (spec == nullptr) reportInternalError("vhgtotyp", __LINE__);
  if (spec->specKind == 1) return 1;
  if (spec->specKind != 2) reportInternalError("VHGTOTYP", 2);
  const auto* other = static_cast<const TargetBufferPart*>(spec->specPart);
  // As for sources, a target without its part counts as 2 rather than failing.
  return other != nullptr && other->databaseTarget != nullptr ? 8 : 2;
}

int vhgtotyp_all(const OutputList* outputs) {
  ListTypesKept fresh{};
  return typesKept<OutputList, OutputEntry>(outputs, &fresh, vhgtotyp, "vhgtotyp_all");
}

int vh_target_types_kept(const OutputList* outputs, ListTypesKept* kept) {
  return typesKept<OutputList, OutputEntry>(outputs, kept, vhgtotyp, "vh_target_types_kept");
}

// The walk follows next to the end of the chain and not to a list's tail, so it can start at an
// entry in the middle.
int32_t vhgtmxrl(const InputEntry* firstInput) {
  int32_t largest = 0;
  for (const InputEntry* entry = firstInput; entry != nullptr; entry = entry->next) {
    int32_t length = 0;
    switch (vhgtityp(entry)) {
      case 1: {
        const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
        const auto* file = static_cast<const FileSourcePart*>(spec->specPart);
        const auto* definition = static_cast<const FileDefinition*>(file->engineFile);
        // A file's length is known only once its engine file is set; until then it adds 0 and
        // cannot affect the maximum.
        length = definition != nullptr ? definition->maxRecordLength : 0;
        break;
      }
      case 2:
      case 4:
      case 8:
        length = entry->maxRecordLength;
        break;
      default:
        reportInternalError("VHGTMXRL", 1);
    }
    if (length > largest) largest = length;
  }
  // Lengths of 80, 0 and 200 give 200; 65535 is used only when no source gave a positive length.
  return largest == 0 ? 65535 : largest;
}

void vh_data_type_name(int32_t code, const void* formatRecord, const char** outName,
                       int32_t* outLength) {
  // The code indexes the name table, so it must be checked before the lookup.
  if (code < 0 || code >= kEngineTypeCount) reportInternalError("vh_data_type_name", __LINE__);
  const char* name = kEngineTypeNames[code];
  // The context is used without a null test, so an invocation must exist when a name is asked for.
  bool numberOptions = vhctx()->conversionSettings != nullptr;
  if (code == 3 && numberOptions) name = kEngineTypeNames[kTypeNameLeadingAltzoned];
  if (code == 5 && numberOptions) name = kEngineTypeNames[kTypeNameTrailingAltzoned];
  // The format record is read as 32-bit words, and a zero in the fourth selects the unsigned name.
  // Without a record the plain name stays. The caller receives a pointer into the name table, not
  // a copy, and must not release it.
  if (code == 6 && formatRecord != nullptr && static_cast<const int32_t*>(formatRecord)[3] == 0) {
    name = kEngineTypeNames[kTypeNameUnsignedPacked];
  }
  *outName = name;
  *outLength = static_cast<int32_t>(std::strlen(name));
}

int vh_count_outputs(const TaskDefinition* task) {
  if (task == nullptr) return 0;
  int count = 0;
  for (const OutputEntry* entry = task->outputList.head; entry != nullptr; entry = entry->next) {
    ++count;
  }
  return count;
}

// An answer of 0 means exactly one state: a file source whose part exists and has no engine file
// yet. Kinds without a file part answer 1 as well, so a 1 alone does not tell whether an engine
// file exists.
int vh_source_has_no_file(const InputEntry* entry) {
  if (entry->sourceKind != 2) return 1;
  const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
  if (spec == nullptr || spec->specKind != 1 || spec->specPart == nullptr) return 1;
  return static_cast<const FileSourcePart*>(spec->specPart)->engineFile != nullptr ? 1 : 0;
}

void* vh_allocate_large(int64_t length) { return vhgtmea(length); }

void* vh_allocate_large_int(int32_t length) { return vhgtmea(length); }
