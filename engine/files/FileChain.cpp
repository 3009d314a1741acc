// Runs of sources and targets and their record-length ranges; see FileChain.h.
#include "engine/files/FileChain.h"

#include <cstdint>
#include <limits>

#include "common/FieldHandling/RecordDescriptor.h"
#include "engine/definitions/DefinitionRecords.h"
#include "common/Generic/Utilities/InternalError.h"
#include "engine/conversions/vhvlencs.h"
#include "engine/definitions/vhsrctyp.h"

namespace {

// Answers questions about runs of chained source or target entries: their lengths, record-length
// ranges, types and delimiters. A run is given by its first and last entry, both included, and the
// walks stop at last even if the chain goes on. A null last stands for an empty run, so counts
// give 0 and searches give null. The range functions build on infile_get_record_length_range,
// which adjusts the stored lengths to the record format.
constexpr int kPlainFile = 1;

}  // namespace

void infile_get_record_length_range(const InputEntry* entry, int32_t* maximum, int32_t* minimum) {
  *maximum = entry->maxRecordLength;
  *minimum = entry->minRecordLength;
  // Entries of another type, or without a source part, keep their stored lengths; the part is read
  // as a SourceSpecification only after this test.
  if (vhgtityp(entry) != kPlainFile || entry->sourcePart == nullptr) return;
  const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
  switch (spec->recordFormat) {
    case 1: case 7: case 15:
      *minimum = *maximum;  // fixed-length records
      break;
    case 9: case 11:
      *maximum -= 4;  // the record length word is not data
      break;
    default:
      break;
  }
}

// Gives the widest range over the run: entries of 10 to 80 and 20 to 100 give 10 to 100. An empty
// run leaves maximum 0 and minimum at the largest int32_t, so minimum exceeds maximum.
void filechain_get_common_record_length_range(const InputEntry* first, const InputEntry* last,
                                              int32_t* maximum, int32_t* minimum) {
  *maximum = 0;
  *minimum = std::numeric_limits<int32_t>::max();
  if (last == nullptr) return;
  for (const InputEntry* e = first; e != nullptr; e = e->next) {
    int32_t high = 0, low = 0;
    infile_get_record_length_range(e, &high, &low);
    if (e->databaseLayout != nullptr) {
      const auto* descriptor = static_cast<const RecordDescriptor*>(e->databaseLayout);
      // A descriptor can only narrow the entry's range: 10 to 200 with a descriptor of 20 to 120
      // becomes 20 to 120.
      if (descriptor->getMaximumLength() < static_cast<uint32_t>(high))
        high = static_cast<int32_t>(descriptor->getMaximumLength());
      if (descriptor->getMinimumLength() > static_cast<uint32_t>(low))
        low = static_cast<int32_t>(descriptor->getMinimumLength());
    }
    if (high > *maximum) *maximum = high;
    if (low < *minimum) *minimum = low;
    if (e == last) break;
  }
}

int32_t filechain_count(const InputEntry* first, const InputEntry* last) {
  if (last == nullptr) return 0;
  int32_t count = 0;
  for (const InputEntry* e = first; e != nullptr; e = e->next) {
    ++count;
    if (e == last) break;
  }
  return count;
}

int32_t filechain_count_with_descriptor(const InputEntry* first, const InputEntry* last) {
  if (last == nullptr) return 0;
  int32_t count = 0;
  for (const InputEntry* e = first; e != nullptr; e = e->next) {
    if (e->databaseLayout != nullptr) ++count;
    if (e == last) break;
  }
  return count;
}

InputEntry* filechain_last(InputEntry* entry) {
  while (entry != nullptr && entry->next != nullptr) entry = entry->next;
  return entry;
}

// Compares adjusted ranges, so a fixed-length plain file stored as 10 to 80 counts as 80 to 80.
// Database layouts are not considered.
int infile_same_record_lengths(const InputEntry* entry, const InputEntry* other) {
  int32_t high = 0, low = 0, otherHigh = 0, otherLow = 0;
  infile_get_record_length_range(entry, &high, &low);
  infile_get_record_length_range(other, &otherHigh, &otherLow);
  return high == otherHigh && low == otherLow ? 1 : 0;
}

int32_t outputchain_count(const OutputEntry* first, const OutputEntry* last) {
  if (last == nullptr) return 0;
  int32_t count = 0;
  for (const OutputEntry* e = first; e != nullptr; e = e->next) {
    ++count;
    if (e == last) break;
  }
  return count;
}

OutputEntry* outputchain_find_type(const OutputList* list, int type) {
  if (list == nullptr) return nullptr;
  for (OutputEntry* e = list->head; e != nullptr; e = e->next) {
    if (vhgtotyp(e) == type) return e;
    if (e == list->tail) break;
  }
  return nullptr;
}

InputEntry* filechain_find_type(InputEntry* first, const InputEntry* last, int type, int check) {
  if (last == nullptr) return nullptr;
  for (InputEntry* e = first; e != nullptr; e = e->next) {
    // With check set, an entry carrying both wildcard marks is reported as an internal error, even
    // if its type does not match.
    if (check != 0 && e->expandWildcards != 0 && e->expandedFromWildcard != 0) {
      reportInternalError(__FILE__, __LINE__);
    }
    if (vhgtityp(e) == type) return e;
    if (e == last) break;
  }
  return nullptr;
}

int infile_is_sap_source(const InputEntry* entry) {
  constexpr int kOtherSource = 8;
  if (vhgtityp(entry) != kOtherSource || entry->sourcePart == nullptr) return 0;
  const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
  // The specific part may be read as an OtherSourcePart only because the type was tested above.
  const auto* part = static_cast<const OtherSourcePart*>(spec->specPart);
  return part != nullptr && part->otherKind == kOtherKindSapInput ? 1 : 0;
}

int filechain_same_delimiters(InputEntry* first, InputEntry* last) {
  if (first == nullptr || last == nullptr) return 1;
  // The comparison walks the chain to its end: it is cut after last for the call.
  InputEntry* rest = last->next;
  last->next = nullptr;
  const int same = vhidlmeq(first);
  // The link must be restored before returning, or the entries after last would be lost from the
  // chain.
  last->next = rest;
  return same == 1 ? 1 : 0;
}
