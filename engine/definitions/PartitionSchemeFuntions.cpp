// Partition schemes and the names of their files; see PartitionSchemeFuntions.h.
#include "engine/definitions/PartitionSchemeFuntions.h"

#include <cstdio>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"

namespace {

// Allocates the cleared records that describe a partition scheme and turns a filled scheme into a
// linked list of file names. The allocators only make records; the caller fills and links them
// before asking for names. Both name builders first check the parts of the scheme they depend on,
// then make name records in order and hang them on the list through a tail pointer. They share one
// formatter, which joins base, middle part and extension in a buffer the builder has sized
// beforehand.
constexpr const char* kPartitionSchemeTrace = "PartitionSchemeFuntions";
constexpr int32_t kSizeByCount = 2;

// Clearing by bytes suits only plain records for which all zeros is a valid empty state: null
// links, zero counts, code 0.
template <class Record>
Record* partitionPermanent() {
  auto* record = static_cast<Record*>(vhgtmps(sizeof(Record)));
  std::memset(static_cast<void*>(record), 0, sizeof(Record));
  return record;
}

// The clearing leaves nextName null, so a record ends the list as soon as it is appended, and
// leaves the value pair empty for names that have none.
PartitionName* newName() {
  auto* name = static_cast<PartitionName*>(vhgtmef(sizeof(PartitionName)));
  std::memset(static_cast<void*>(name), 0, sizeof(PartitionName));
  return name;
}

// A null text, null data and a negative length all count as 0, so a buffer size summed from these
// lengths never falls below its fixed part.
int32_t lengthOf(const CountedText* text) {
  return text != nullptr && text->data != nullptr && text->length > 0 ? text->length : 0;
}
// Gives an empty literal rather than a null pointer, because the result goes to a %.*s conversion
// even when the length is 0.
const char* bytesOf(const CountedText* text) { return lengthOf(text) > 0 ? text->data : ""; }

// Appends the record at the tail of the list being built.
void append(PartitionName*** tail, PartitionName* name) {
  **tail = name;
  *tail = &name->nextName;
}

// A name "base_word" + extension made in a buffer of the given size.
void formatName(PartitionName* name, int64_t size, const char* format, const CountedText* base,
                const char* middle, int32_t middleLength, int32_t number,
                const CountedText* extension) {
  name->nameText = static_cast<char*>(vhgtmef(size));
  int written;
  // A null middle selects the numbered layout; otherwise number is ignored. The format has to
  // match the branch, since the two pass different arguments.
  if (middle == nullptr) {
    written = std::snprintf(name->nameText, static_cast<size_t>(size), format, lengthOf(base),
                            bytesOf(base), number, lengthOf(extension), bytesOf(extension));
  } else {
    written = std::snprintf(name->nameText, static_cast<size_t>(size), format, lengthOf(base),
                            bytesOf(base), middleLength, middle, lengthOf(extension),
                            bytesOf(extension));
  }
  // snprintf answers the length without the NUL: "out", 1 and ".dat" give 9 for out_1.dat.
  name->nameLength = written;
}

}  // namespace

void vh_new_partition_scheme(PartitionScheme** out) {
  *out = partitionPermanent<PartitionScheme>();
}
void vh_new_partition_size_option(PartitionSizeOption** out) {
  *out = partitionPermanent<PartitionSizeOption>();
}
void vh_new_random_chunk_size(RandomChunkSize** out) {
  *out = partitionPermanent<RandomChunkSize>();
}
// Set after the clearing, whose 0 would mean NOEMPTY.
void vh_new_condition_distribution(ConditionDistribution** out) {
  *out = partitionPermanent<ConditionDistribution>();
  (*out)->keepEmpty = 1;
}
void vh_new_partition_condition(PartitionCondition** out) {
  *out = partitionPermanent<PartitionCondition>();
  (*out)->kind = 2;
}
void vh_new_unselected_records_item(UnselectedRecordsItem** out) {
  *out = partitionPermanent<UnselectedRecordsItem>();
}

PartitionName* vh_partition_names_by_count(const PartitionScheme* scheme,
                                           const PartitionTargetItem* items,
                                           const CountedText* baseName,
                                           const CountedText* extension) {
  const PartitionSizeOption* option = scheme->sizeOption;
  if (option == nullptr || option->sizeKind != kSizeByCount) vhinterr(kPartitionSchemeTrace, 1);
  int32_t left = option->sizeValue.count;
  if (left <= 0) vhinterr(kPartitionSchemeTrace, 2);
  PartitionName* first = nullptr;
  // Starting at the head pointer itself lets the first append set the head without a special case.
  PartitionName** tail = &first;
  for (const PartitionTargetItem* item = items; item != nullptr; item = item->next) {
    if (left == 0) vhinterr(kPartitionSchemeTrace, 3);
    PartitionName* name = newName();
    name->nameLength = item->word;
    const int32_t length = item->text.length > 0 ? item->text.length : 0;
    // The copy gets no NUL, so readers must go by valueLength; an empty text still requests one
    // byte.
    name->valueText = static_cast<char*>(vhgtmef(length > 0 ? length : 1));
    if (length > 0) std::memcpy(name->valueText, item->text.data, static_cast<size_t>(length));
    name->valueLength = length;
    append(&tail, name);
    --left;
  }
  // The 12 covers the underscore, up to ten digits of a positive 32-bit number and the NUL.
  const int64_t size = int64_t{lengthOf(baseName)} + lengthOf(extension) + 12;
  // Numbering starts at 1 however many items came first: a count of 5 with 2 items leaves 3,
  // giving _1 to _3.
  for (int32_t n = 1; n <= left; ++n) {
    PartitionName* name = newName();
    formatName(name, size, "%.*s_%d%.*s", baseName, nullptr, 0, n, extension);
    append(&tail, name);
  }
  return first;
}

PartitionName* vh_partition_names_by_condition(const PartitionScheme* scheme,
                                               const CountedText* baseName,
                                               const CountedText* extension) {
  // The details pointer carries no type, so the caller must pass a scheme whose distribution is 2.
  const auto* distribution = static_cast<const ConditionDistribution*>(scheme->distributionDetails);
  if (distribution == nullptr || distribution->conditionList == nullptr ||
      distribution->conditionList->head == nullptr) {
    vhinterr(kPartitionSchemeTrace, 4);
  }
  // The item is required even when it names no target, because targetNamed is read from it below.
  if (distribution->unselectedRecords == nullptr) vhinterr(kPartitionSchemeTrace, 5);
  PartitionName* first = nullptr;
  PartitionName** tail = &first;
  // The 2 covers the underscore and the NUL; each name adds the length of its own middle part.
  const int64_t fixed = int64_t{lengthOf(baseName)} + lengthOf(extension) + 2;
  for (const PartitionCondition* c = distribution->conditionList->head; c != nullptr;
       c = c->next) {
    PartitionName* name = newName();
    formatName(name, fixed + c->nameLength, "%.*s_%.*s%.*s", baseName, c->name, c->nameLength, 0,
               extension);
    append(&tail, name);
  }
  const UnselectedRecordsItem* unselected = distribution->unselectedRecords;
  if (unselected->targetNamed != 0) {
    PartitionName* name = newName();
    // A missing name is passed as an empty literal, since a null middle would select the numbered
    // layout.
    formatName(name, fixed + unselected->nameLength, "%.*s_%.*s%.*s", baseName,
               unselected->name != nullptr ? unselected->name : "", unselected->nameLength, 0,
               extension);
    append(&tail, name);
  }
  return first;
}
