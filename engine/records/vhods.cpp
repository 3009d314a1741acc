// Output entries and targets (see vhods.h).
#include "engine/records/vhods.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/Generic/System/SystemInformationSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhcallerspec.h"
#include "engine/api/vhhostpath.h"
#include "engine/api/vhmem.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/PartitionSchemeFuntions.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhiobfov.h"
#include "engine/records/vhofxsi.h"

namespace {

constexpr int kMsgAddroutSelection = 45;       // AARS
constexpr int kMsgOutputAndInput = 301;        // IFCO
constexpr int kMsgInputBufferOutput = 418;     // IBCO
constexpr int kMsgAlignmentFormat = 539;       // ALIFMT
constexpr int kMsgRdwFormat = 540;             // RDWFMT
constexpr int kMsgAddroutIgnored = 676;        // ADDROUTIGNORED
constexpr int kMsgSeparatorIgnored = 677;      // SEPARATORIGNORED

const InputEntry* firstInput(const TaskDefinition* task) { return task->inputList.head; }

// Gives null both for a missing input and for an entry whose source kind is not 2, since only kind
// 2 makes the cast valid. Callers take null as an input that has nothing to hand down.
const SourceSpecification* sourceSpec(const InputEntry* input) {
  if (input == nullptr || input->sourceKind != 2) return nullptr;
  return static_cast<const SourceSpecification*>(input->sourcePart);
}

// Takes null, so an empty input list counts as not supplied by the caller.
bool callerSupplied(const InputEntry* input) { return input != nullptr && vhgtityp(input) == 4; }

// The same set decides in vhods_check both whether a given alignment is refused and whether a
// missing one is filled in, so the two cannot disagree.
bool isAlignedFormat(uint32_t format) {
  return format == 1 || format == 2 || format == 3 || format == 7 || format == 8;
}

// The record format a target takes when none was given: from its report and addrout requests,
// else the first input's format.
uint32_t defaultFormat(const OutputEntry* entry, const TaskDefinition* task) {
  // The order matters: an entry with both a report and address output gets stream, not fixed.
  if (entry->reportDefinition != nullptr) return kFormatStream;
  if (entry->addressOutput != nullptr) return kFormatFixed;
  const SourceSpecification* spec = sourceSpec(firstInput(task));
  // Only the first input is asked. If it gives no format, the result is fixed even when a later
  // input has one.
  if (spec != nullptr && spec->recordFormat != kFormatNotGiven) return spec->recordFormat;
  return kFormatFixed;
}

// A null pointer or a length of zero or less gives an empty string, so a negative length is never
// cast to a huge size.
std::string text(const char* bytes, int64_t length) {
  return length > 0 && bytes != nullptr ? std::string(bytes, static_cast<size_t>(length))
                                        : std::string();
}

}  // namespace

// Both records are zeroed, which leaves alignment and rdwSize at 0, the mark for "not given" that
// vhods_check later fills in. The other values must be set after the memset calls, which would
// wipe them.
void vhods_init(OutputEntry* entry, TargetSpecification* specification) {
  std::memset(entry, 0, sizeof(*entry));
  entry->fieldSeparator = vh_new_default_separator();
  entry->runWords[0] = 1;
  std::memset(specification, 0, sizeof(*specification));
  specification->recordFormat = kFormatNotGiven;
  entry->targetKind = 2;
  entry->targetSpecification = specification;
}

void vhods_copy(OutputEntry* entry, const OutputEntry* model) {
  if (entry == nullptr || model == nullptr || entry == model) reportInternalError(__FILE__, __LINE__);
  // The entry's own specification and list link are saved here because the whole-structure
  // assignment below overwrites them. Without putting them back, the entry would share the model's
  // specification and continue into the model's list.
  TargetSpecification* own = entry->targetSpecification;
  OutputEntry* next = entry->next;
  *entry = *model;
  entry->next = next;
  entry->targetSpecification = own;
  // The assignment copied only the pointer, so the entry gets a separator structure of its own.
  // When the model has none, the entry is left with null.
  if (model->fieldSeparator != nullptr) {
    auto* separator = static_cast<SeparatorText*>(vhgtmps(sizeof(SeparatorText)));
    *separator = *model->fieldSeparator;
    entry->fieldSeparator = separator;
  }
  const TargetSpecification* from = model->targetSpecification;
  // Without a specification on both sides only the common part is copied.
  if (own == nullptr || from == nullptr) return;
  // The file or buffer part stays the entry's own for the same reason: the assignment would
  // replace it with the model's.
  void* part = own->specPart;
  *own = *from;
  own->specPart = part;
  if (from->recordTerminator != nullptr) {
    auto* terminator = static_cast<ByteText*>(vhgtmps(sizeof(ByteText)));
    *terminator = *from->recordTerminator;
    own->recordTerminator = terminator;
  }
}

// Only the two pointers are dropped; the selections they led to are not released here.
void vhods_reset(OutputEntry* entry) {
  if (entry == nullptr) reportInternalError(__FILE__, __LINE__);
  entry->selections = nullptr;
  entry->lastSelection = nullptr;
}

// An entry of another target kind yields null, which is no error, so callers have to test the
// result.
TargetSpecification* vhods_get_target(OutputEntry* entry) {
  if (entry == nullptr) reportInternalError(__FILE__, __LINE__);
  return entry->targetKind == 2 ? entry->targetSpecification : nullptr;
}

uint32_t vhods_default_record_format(const OutputEntry* entry, const TaskDefinition* task) {
  return defaultFormat(entry, task);
}

uint32_t vhods_record_format(OutputEntry* entry) {
  TargetSpecification* spec = vhods_get_target(entry);
  return spec != nullptr ? spec->recordFormat : kFormatNotGiven;
}

void vhods_check_separator(OutputEntry* entry, TaskDefinition*) {
  // The report wins over address output. Clearing the request here also keeps the selection check
  // below from failing an entry that has a report.
  if (entry->addressOutput != nullptr && entry->reportDefinition != nullptr) {
    vhperr(kMsgAddroutIgnored, 2, nullptr, 0);
    entry->addressOutput = nullptr;
  }
  if (entry->addressOutput != nullptr &&
      (entry->reformat != nullptr || entry->reformatItemCount > 0)) {
    vhperr(kMsgAddroutSelection, 32, nullptr, 0);
  }
  if (entry->separatorMode == 0) {
    if (entry->reportDefinition != nullptr) {
      entry->fieldSeparator = vh_new_default_separator();
      entry->separatorMode = 1;
    }
  } else if (entry->separatorMode == 1 && entry->reportDefinition != nullptr) {
    vhperr(kMsgSeparatorIgnored, 2, nullptr, 0);
    entry->separatorMode = 0;
    entry->fieldSeparator = vh_new_default_separator();
  }
}

// The separator check comes first because it may clear addressOutput, which the default format,
// alignment and descriptor word size below depend on. The format is settled next, as both later
// defaults are chosen by it.
void vhods_check(OutputEntry* entry, TaskDefinition* task) {
  vhods_check_separator(entry, task);
  TargetSpecification* spec = vhods_get_target(entry);
  if (spec == nullptr) return;
  if (spec->recordFormat == kFormatNotGiven) spec->recordFormat = defaultFormat(entry, task);
  const uint32_t format = spec->recordFormat;
  // The format tested may be the default just filled in, so an alignment given without a format
  // can fail here too. The value is left as it was given.
  if (spec->alignment != 0 && !isAlignedFormat(format)) {
    vhperr(kMsgAlignmentFormat, 32, nullptr, 1, kInsertInteger, &spec->alignment, 4);
  }
  if (spec->rdwSize != 0 && format != 2 && format != 3) vhperr(kMsgRdwFormat, 32, nullptr, 0);
  const InputEntry* first = firstInput(task);
  // The first input with a positive alignment decides, not the largest: inputs with 0, 4 and 8
  // give 4, and none at all gives 1. Address output, or a first input supplied by the caller,
  // takes 1 without looking at the list.
  if (spec->alignment == 0 && isAlignedFormat(format)) {
    int32_t alignment = 1;
    if (entry->addressOutput == nullptr && !callerSupplied(first)) {
      for (const InputEntry* input = first; input != nullptr; input = input->next) {
        const SourceSpecification* source = sourceSpec(input);
        if (source != nullptr && source->alignment > 0) {
          alignment = source->alignment;
          break;
        }
      }
    }
    spec->alignment = alignment;
  }
  // Works like the alignment, but only for formats 2 and 3 and with 2 when no input gives a size.
  // A format 1 target therefore gets an alignment and keeps rdwSize 0.
  if (spec->rdwSize == 0 && (format == 2 || format == 3)) {
    int32_t size = 2;
    if (entry->addressOutput == nullptr && !callerSupplied(first)) {
      for (const InputEntry* input = first; input != nullptr; input = input->next) {
        const SourceSpecification* source = sourceSpec(input);
        if (source != nullptr && source->rdwSize > 0) {
          size = source->rdwSize;
          break;
        }
      }
    }
    spec->rdwSize = size;
  }
}

// Each target passes a row of tests, and failing one moves on to the next target. The first that
// passes them all settles the answer.
int vhoutput_replaces_input_in_place(const TaskDefinition* task) {
  for (OutputEntry* entry = task->outputList.head; entry != nullptr; entry = entry->next) {
    if (vhgtotyp(entry) != 1) continue;
    const TargetFilePart* file = vhopf_get_file(entry);
    // Only a file replaced (OVERWRITE) loses what it held; an appended one keeps it.
    if (file->name == nullptr || file->nameLength <= 0 || file->disposition != 1) continue;
    const std::string path = text(file->name, file->nameLength);
    struct stat out {};
    // A target that does not exist yet cannot be one of the inputs, and only regular files are
    // considered.
    if (stat(path.c_str(), &out) != 0 || !S_ISREG(out.st_mode)) continue;
    // The temporary file of a target written aside goes beside the file a link leads to.
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) continue;
    std::string folder(real);
    std::free(real);
    // The slash is kept, so "/data/out" gives "/data/" and "/out" gives "/" rather than an empty
    // name. realpath returns an absolute path, so a slash is always found.
    folder.erase(folder.rfind('/') + 1);
    // Creating a file in a folder needs both write and search permission on it. access answers for
    // the real user id, not the effective one.
    if (access(folder.c_str(), W_OK | X_OK) == 0) continue;
    if (vh_output_is_input(task->inputList.head, file) != 0) return 1;
  }
  return 0;
}

void vhoutput_conflicts(OutputEntry* entry, TaskDefinition* task) {
  if (task->taskType != 2 && task->taskType != 3 && task->taskType != 4) return;
  const int type = vhgtotyp(entry);
  if (type == 1) {
    const TargetFilePart* file = vhopf_get_file(entry);
    if (file->name == nullptr || file->nameLength <= 0) return;
    if (vh_output_is_input(task->inputList.head, file) != 0) {
      const std::string name = text(file->name, file->nameLength);
      vhck_report_text(kMsgOutputAndInput, 32, nullptr, name.data(),
                       static_cast<int32_t>(name.size()));
    }
    return;
  }
  if (type == 2 || type == 8) {
    const TargetBufferPart* part = vhobf_get_target(entry);
    const auto* target = static_cast<const CallerTargetSpecification*>(part->callerSpecification);
    if (target == nullptr || target->kind != 1 || target->buffer.address == nullptr) return;
    // A program buffer sharing any byte with an input buffer would overwrite what is still to
    // be read.
    if (type == 2) {
      // Type 2 is tested for overlap through vhiobfov, which looks at the whole input list itself.
      if (vhiobfov(task->inputList.head, entry) != 0) {
        vhck_report(kMsgInputBufferOutput, 32, nullptr);
      }
      return;
    }
    // For type 8 the test is an equal buffer address, not overlapping bytes. The return after the
    // first match keeps the message to one for each output.
    for (InputEntry* input = task->inputList.head; input != nullptr; input = input->next) {
      if (vhgtityp(input) != 2) continue;
      const CallerSourceSpecification* source = vhsrc_caller_spec(input);
      if (source != nullptr && source->kind == 1 && source->buffer.address == target->buffer.address) {
        vhck_report(kMsgInputBufferOutput, 32, nullptr);
        return;
      }
    }
  }
}

namespace {

// A file name split into its host (empty: a local name) and its path.
struct SplitName {
  std::string host;
  std::string path;
};

// The path comes back as a separate allocation, released here, while the host is a pointer with a
// length. Both are copied into strings before the release.
SplitName splitName(const char* name, int32_t length) {
  char* local = nullptr;
  const char* host = nullptr;
  int32_t hostLength = 0;
  vhparse_host_path(name, length, nullptr, &local, &host, &hostLength);
  SplitName split{host != nullptr && hostLength > 0 ? text(host, hostLength) : std::string(),
                  local != nullptr ? std::string(local) : std::string()};
  vhfrmef(reinterpret_cast<void**>(&local));
  return split;
}

// The longest host name looked at.
constexpr int32_t kLongestHost = 256;

bool sameMachine(const std::string& first, const std::string& second) {
  // An empty name matches nothing, not even another empty one.
  if (first.empty() || second.empty()) return false;
  std::unique_ptr<SystemInformationSystemObject> system(SystemInformationSystemObject::create());
  return system->isSameHost(first, second);
}

}  // namespace

// A longer name is cut to 256 bytes before the comparison. When the machine's own name cannot be
// had, the answer is 0.
int vh_is_local_host(const char* host, int32_t length) {
  if (host == nullptr || length <= 0) return 0;
  const std::string name = text(host, length < kLongestHost ? length : kLongestHost);
  std::unique_ptr<SystemInformationSystemObject> system(SystemInformationSystemObject::create());
  std::string node;
  if (!system->getHostName(node)) return 0;
  return sameMachine(name, node) ? 1 : 0;
}

int vhfiles_same(const FileDefinition* a, const FileDefinition* b) {
  if (a == nullptr || b == nullptr || a->descriptorRecord == nullptr ||
      b->descriptorRecord == nullptr) {
    return 0;
  }
  // Both numbers are needed, since an inode number is unique only within its device.
  return a->descriptorRecord->device == b->descriptorRecord->device &&
                 a->descriptorRecord->inode == b->descriptorRecord->inode
             ? 1
             : 0;
}

int vh_output_is_input(const InputEntry* sources, const TargetFilePart* target) {
  if (target == nullptr || target->name == nullptr || target->nameLength <= 0) return 0;
  const SplitName out = splitName(target->name, target->nameLength);
  struct stat outFile {};
  // The target is looked up once, before the loop. If it does not exist, no local input can match
  // it.
  const bool outExists = out.host.empty() && stat(out.path.c_str(), &outFile) == 0;
  for (const InputEntry* input = sources; input != nullptr; input = input->next) {
    const SourceSpecification* spec = sourceSpec(input);
    // Only a specification of kind 1 holds a file part, so this test must come before the cast.
    if (spec == nullptr || spec->specKind != 1) continue;
    const auto* source = static_cast<const FileSourcePart*>(spec->specPart);
    if (source->name == nullptr || source->nameLength <= 0) continue;
    const SplitName in = splitName(source->name, source->nameLength);
    if (in.host.empty() != out.host.empty()) continue;
    if (in.host.empty()) {
      struct stat inFile {};
      // Comparing device and inode finds the same file under different spellings or links, such as
      // "a" and "./a", where comparing names would miss it.
      if (outExists && stat(in.path.c_str(), &inFile) == 0 && inFile.st_dev == outFile.st_dev &&
          inFile.st_ino == outFile.st_ino) {
        return 1;
      }
      continue;
    }
    // Hosts over 256 bytes are passed over here, not cut as in vh_is_local_host, so two long names
    // alike only in their first 256 bytes cannot match.
    if (in.host.size() > kLongestHost || out.host.size() > kLongestHost) continue;
    // The paths are compared first, so the hosts are looked up only when the paths already agree.
    if (in.path == out.path && sameMachine(in.host, out.host)) return 1;
  }
  return 0;
}
