// The estimated number of distinct groups of a task; see vhgrpest.h.
//
// The task language has no statement that names a group count, so the estimate is the record
// count of the task's data: an upper bound, which keeps the conversion from choosing a hash
// table that the groups could outgrow on sources that cannot be read again.
#include "engine/language/vhgrpest.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/files/FileChain.h"
#include "engine/language/vhsaval.h"
#include "engine/records/vhinf.h"

namespace {

// The bytes of a regular file source, or -1 when the source is no regular file on this host.
double regularFileBytes(const InputEntry* entry) {
  const FileSourcePart* part = vhinf_get_file(const_cast<InputEntry*>(entry));
  if (part == nullptr || part->name == nullptr || part->nameLength <= 0) return -1;
  if (part->serverConnection != nullptr) return -1;
  const std::string name(part->name, static_cast<size_t>(part->nameLength));
  struct stat status {};
  if (stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return static_cast<double>(status.st_size);
}

}  // namespace

void vh_estimated_group_count(const TaskDefinition* task, double* count) {
  *count = -1;
  const InputEntry* first = task->inputList.head;
  if (first == nullptr) return;
  int32_t longest = 0;
  int32_t shortest = 0;
  filechain_get_common_record_length_range(first, task->inputList.tail, &longest, &shortest);
  const InputList& inputs = task->inputList;
  if (inputs.dataSize > 0 && inputs.dataSizeUnit == kSizeUnitRecords) {
    *count = inputs.dataSize;
    return;
  }
  double bytes = inputs.dataSize > 0 ? inputs.dataSize : task->expectedDataSize;
  if (bytes <= 0) {
    bytes = 0;
    for (const InputEntry* e = first; e != nullptr; e = e->next) {
      const double size = regularFileBytes(e);
      if (size < 0) return;
      bytes += size;
    }
  }
  // The expected record length between the shortest and the longest, as the entry estimate of
  // the conversion takes it: fixed records have their length, records of varying length count
  // near their shortest while the range is narrow, at most about 983 bytes more when it is wide.
  if (longest <= 0) {
    // Records whose lengths the sources do not tell (stream records): each holds at least
    // every field of the task's layouts.
    for (const FieldDefinition* f = task->layoutFields; f != nullptr; f = f->layout.nextLayoutField) {
      const PositionPart* at = f->kind == 2 ? f->layout.positionPart : nullptr;
      if (at == nullptr || at->subKind != 1 || at->positional.length <= 0) continue;
      longest = std::max(longest, at->positional.startPosition - 1 + at->positional.length);
    }
    shortest = longest;
  }
  if (shortest > longest) shortest = longest;
  const float spread = static_cast<float>(std::max(0, longest - shortest));
  const auto length = std::max<int64_t>(
      1, shortest + static_cast<int64_t>(spread * 983.0F / (spread + 983.0F)));
  *count = bytes / static_cast<double>(length);
}
