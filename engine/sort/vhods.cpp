// Output entries and targets (see vhods.h).
#include "engine/sort/vhods.h"

#include <sys/stat.h>

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhcallerspec.h"
#include "engine/api/vhmem.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/PartitionSchemeFuntions.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/sort/vhiobfov.h"
#include "engine/sort/vhofxsi.h"

namespace {

// Message numbers for the checks below. The severity is chosen at the call: 32 for a refused
// option, 2 where the option is only dropped or ignored (676, 677 and 2405), and 1024 for 2271,
// which is raised.
constexpr int kMsgAddroutSelection = 45;       // AARS
constexpr int kMsgOutputAndInput = 301;        // IFCO
constexpr int kMsgInputBufferOutput = 418;     // IBCO
constexpr int kMsgAlignmentFormat = 539;       // ALIFMT
constexpr int kMsgRdwFormat = 540;             // RDWFMT
constexpr int kMsgAddroutIgnored = 676;        // ADDROUTIGNORED
constexpr int kMsgSeparatorIgnored = 677;      // SEPARATORIGNORED
constexpr int kMsgUnsupportedOrganisation = 696;  // UNSOPENORG
constexpr int kMsgReportIndexed = 710;         // RWINDEXIV
constexpr int kMsgRemoteOrganisation = 2055;   // SVRCFOIV
constexpr int kMsgRemoteFormat = 2058;         // SVRCRFIV
constexpr int kMsgFollowingTaskUnnamed = 2238; // UNDFLW
constexpr int kMsgBufferNotSupplied = 2271;    // OTBTARNS
constexpr int kMsgHeaderWithoutReformat = 2361;  // IVRFTHDR
constexpr int kMsgHeaderTarget = 2371;         // IVHDRTGT
constexpr int kMsgPartitionScheme = 2376;      // INVPTNFT
constexpr int kMsgPartitionTarget = 2379;      // INVPRTTG
constexpr int kMsgPartitionReport = 2385;      // PRTNRPRT
constexpr int kMsgPartitionMicroFocus = 2404;  // PRTNMF
constexpr int kMsgPartitionAddrout = 2409;     // PRTNADRT
constexpr int kMsgPartitionIndexed = 2411;     // PTINVORG
constexpr int kMsgByteOrderMark = 2621;        // IVTGTBOM
constexpr int kMsgFieldSchemeSummarized = 2381;   // PRTNSUM
constexpr int kMsgFieldSchemeTask = 2403;         // INTSKFLD
constexpr int kMsgRandomSizeIgnored = 2405;       // RNDSZIGN
constexpr int kMsgRandomUnrestricted = 2406;      // MSRNDCTR
constexpr int kMsgConditionCount = 2408;          // INCNDOPT
constexpr int kMsgConditionSize = 2412;           // INVPTOPT
constexpr int kMsgFieldSchemeGroupKeys = 2451;    // PTNGPKY
constexpr int kMsgFieldSchemeInputReformat = 2453;  // PTNINRF

// Passes the name as address and length, so it need not end in a zero byte. The callers below are
// written to go on after it, which lets one check report several errors about the same target.
void errorWithName(int number, const std::string& name) {
  vhperr(number, 32, nullptr, 1, kInsertText, name.data(), static_cast<int>(name.size()));
}

// Null when the task has no inputs; the helpers below accept that null, so callers pass the result
// on untested.
const InputEntry* firstInput(const TaskDefinition* task) { return task->inputList.head; }

// The cast holds only for source kind 2. For other kinds, and for no input at all, the answer is
// null, which each caller tests before reading a field.
const SourceSpecification* sourceSpec(const InputEntry* input) {
  if (input == nullptr || input->sourceKind != 2) return nullptr;
  return static_cast<const SourceSpecification*>(input->sourcePart);
}

bool callerSupplied(const InputEntry* input) { return input != nullptr && vhgtityp(input) == 4; }

// Decides both ways in vhods_check: an alignment given for a format outside this set is an error,
// and one left at 0 for a format inside it is filled in.
bool isAlignedFormat(uint32_t format) {
  return format == 1 || format == 2 || format == 3 || format == 7 || format == 8;
}

// The record format a target takes when none was given: from its report and addrout requests,
// else the first input's format.
uint32_t defaultFormat(const OutputEntry* entry, const TaskDefinition* task) {
  // The order is the precedence: a report outweighs an address output, and both outweigh the
  // input. Only the first input is asked; if it has no specification or no format of its own, the
  // answer is fixed, whatever later inputs say.
  if (entry->reportDefinition != nullptr) return kFormatStream;
  if (entry->addressOutput != nullptr) return kFormatFixed;
  const SourceSpecification* spec = sourceSpec(firstInput(task));
  if (spec != nullptr && spec->recordFormat != kFormatNotGiven) return spec->recordFormat;
  return kFormatFixed;
}

// Lengths of 0 or less give an empty string. The test comes before the cast, as a negative length
// would turn into a huge size_t.
std::string text(const char* bytes, int64_t length) {
  return length > 0 && bytes != nullptr ? std::string(bytes, static_cast<size_t>(length))
                                        : std::string();
}

}  // namespace

// Clears both structures before setting the non-zero defaults, so it must run before the entry is
// linked into a list: the clearing also wipes its next pointer. The specification is attached, not
// copied, and has to live as long as the entry uses it.
void vhods_init(OutputEntry* entry, TargetSpecification* specification) {
  std::memset(entry, 0, sizeof(*entry));
  entry->fieldSeparator = vh_new_default_separator();
  entry->runWords[0] = 1;
  std::memset(specification, 0, sizeof(*specification));
  specification->recordFormat = kFormatNotGiven;
  entry->targetKind = 2;
  entry->targetSpecification = specification;
}

// The caller provides all three structures, and the file part stays referenced from the
// specification. Kind 1 is what lets vhopf_get_file hand the part out. Organisation 3 is a
// starting value that vhopf_check turns into 0.
void vhopf_init(OutputEntry* entry, TargetSpecification* specification, TargetFilePart* file) {
  vhods_init(entry, specification);
  specification->specKind = 1;
  std::memset(file, 0, sizeof(*file));
  file->organisation = 3;
  file->blockSize = -1;
  file->bucketSize = -1;
  file->partitionRole = 2;
  file->encoding = 9;
  specification->specPart = file;
}

// Kind 2 makes vhobf_get_target answer this part and vhopf_get_file answer null, so each part is
// only ever cast back to its own type.
void vhobf_init(OutputEntry* entry, TargetSpecification* specification, TargetBufferPart* buffer) {
  vhods_init(entry, specification);
  specification->specKind = 2;
  std::memset(buffer, 0, sizeof(*buffer));
  specification->specPart = buffer;
}

// Copies the model's settings while the entry keeps its place in its list and its own
// specification. The copy is shallow: apart from the field separator and the record terminator,
// which are duplicated, pointers such as the report, reformat and selections lead to the model's
// objects afterwards.
void vhods_copy(OutputEntry* entry, const OutputEntry* model) {
  if (entry == nullptr || model == nullptr || entry == model) reportInternalError(__FILE__, __LINE__);
  // Saved first because the assignment of the whole structure overwrites both; without restoring
  // them the entry would continue the model's list and write through to the model's specification.
  TargetSpecification* own = entry->targetSpecification;
  OutputEntry* next = entry->next;
  *entry = *model;
  entry->next = next;
  entry->targetSpecification = own;
  // A separate separator lets one entry's be changed without altering the other's.
  if (model->fieldSeparator != nullptr) {
    auto* separator = static_cast<SeparatorText*>(vhgtmps(sizeof(SeparatorText)));
    *separator = *model->fieldSeparator;
    entry->fieldSeparator = separator;
  }
  const TargetSpecification* from = model->targetSpecification;
  if (own == nullptr || from == nullptr) return;
  // The part stays the entry's own, but specKind comes from the model with the rest. The entry
  // must therefore already hold a part of the model's kind, or the getters would cast it to the
  // wrong type.
  void* part = own->specPart;
  *own = *from;
  own->specPart = part;
  if (from->recordTerminator != nullptr) {
    auto* terminator = static_cast<ByteText*>(vhgtmps(sizeof(ByteText)));
    *terminator = *from->recordTerminator;
    own->recordTerminator = terminator;
  }
}

// The kinds agree after vhods_copy, so the file part can be copied whole. Names are copied as
// pointers and stay shared with the model.
void vhopf_copy(OutputEntry* entry, const OutputEntry* model) {
  vhods_copy(entry, model);
  TargetFilePart* file = vhopf_get_file(entry);
  const TargetFilePart* from = vhopf_get_file(const_cast<OutputEntry*>(model));
  if (file == nullptr || from == nullptr) return;
  *file = *from;
  // The engine file belongs to the model's entry; the copy starts without one.
  file->engineFile = nullptr;
}

// Both ends of the selection list are cleared together, since a last pointer left behind would
// lead into the old list. The selections themselves are not freed here.
void vhods_reset(OutputEntry* entry) {
  if (entry == nullptr) reportInternalError(__FILE__, __LINE__);
  entry->selections = nullptr;
  entry->lastSelection = nullptr;
}

// Answers the file part so the caller can go on with it, or null for a target that is not a file,
// whose selections have been cleared all the same. The partition names are worked out again by
// vhopf_check.
TargetFilePart* vhopf_reset(OutputEntry* entry) {
  vhods_reset(entry);
  TargetFilePart* file = vhopf_get_file(entry);
  if (file == nullptr) return nullptr;
  file->engineFile = nullptr;
  file->partitionBaseName = {};
  file->partitionExtension = {};
  return file;
}

// A null entry is an internal error, while a target kind other than 2 is an ordinary case answered
// with null. The file and buffer getters build on this and add the test of specKind.
TargetSpecification* vhods_get_target(OutputEntry* entry) {
  if (entry == nullptr) reportInternalError(__FILE__, __LINE__);
  return entry->targetKind == 2 ? entry->targetSpecification : nullptr;
}

// Only computes the format; vhods_check is what stores it in the specification.
uint32_t vhods_default_record_format(const OutputEntry* entry, const TaskDefinition* task) {
  return defaultFormat(entry, task);
}

uint32_t vhods_record_format(OutputEntry* entry) {
  TargetSpecification* spec = vhods_get_target(entry);
  return spec != nullptr ? spec->recordFormat : kFormatNotGiven;
}

TargetFilePart* vhopf_get_file(OutputEntry* entry) {
  TargetSpecification* spec = vhods_get_target(entry);
  if (spec == nullptr || spec->specKind != 1) return nullptr;
  return static_cast<TargetFilePart*>(spec->specPart);
}

TargetBufferPart* vhobf_get_target(OutputEntry* entry) {
  TargetSpecification* spec = vhods_get_target(entry);
  if (spec == nullptr || spec->specKind != 2) return nullptr;
  return static_cast<TargetBufferPart*>(spec->specPart);
}

// Without a name, nameLength does not measure anything but tells the kind of target: 0 and 1 have
// fixed wordings, and another value is shown as a descriptor, so a null name with 5 gives "file
// descriptor 5". A following task's name is preferred to these.
std::string vhopf_display_name(const TargetFilePart* file) {
  if (file->name != nullptr && file->nameLength > 0) return text(file->name, file->nameLength);
  if (file->followingTaskName != nullptr && file->followingTaskNameLength > 0) {
    return "Following Task (" + text(file->followingTaskName, file->followingTaskNameLength) + ")";
  }
  if (file->nameLength == 0) return "previous task";
  if (file->nameLength == 1) return "following task";
  return "file descriptor " + std::to_string(file->nameLength);
}

// Splits at the last dot of the last path component, and the extension keeps its dot.
// "/tmp/out.dat" has its last slash at 4 and its dot at 8, giving a stem of 8 and an extension of
// 4.
void vhopf_partition_names(const char* name, int32_t length, int32_t* stemLength,
                           int32_t* extensionLength) {
  int32_t slash = -1;
  int32_t dot = -1;
  for (int32_t i = 0; i < length; ++i) {
    if (name[i] == '/') slash = i;
    if (name[i] == '.') dot = i;
  }
  // A dot before the last slash belongs to a directory: "/out.d/part" has its dot at 4 and its
  // slash at 6, so all 11 characters are the stem. With neither character both are -1 and the name
  // is also kept whole.
  if (dot > slash) {
    *stemLength = dot;
    *extensionLength = length - dot;
  } else {
    *stemLength = length;
    *extensionLength = 0;
  }
}

void vhods_check_separator(OutputEntry* entry, TaskDefinition*) {
  // Must come before the test of address output against reformat, so that an address output
  // dropped here in favour of the report does not also cause error 45.
  if (entry->addressOutput != nullptr && entry->reportDefinition != nullptr) {
    vhperr(kMsgAddroutIgnored, 2, nullptr, 0);
    entry->addressOutput = nullptr;
  }
  if (entry->addressOutput != nullptr &&
      (entry->reformat != nullptr || entry->reformatItemCount > 0)) {
    vhperr(kMsgAddroutSelection, 32, nullptr, 0);
  }
  // The two cases exclude each other through the else: the mode 1 set here for a report must not
  // be taken in the same call for a separator the user gave.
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

void vhods_check(OutputEntry* entry, TaskDefinition* task) {
  // Comes first because it may remove the address output, which the default format and the
  // searches for alignment and length size below all depend on.
  vhods_check_separator(entry, task);
  TargetSpecification* spec = vhods_get_target(entry);
  if (spec == nullptr) return;
  if (spec->recordFormat == kFormatNotGiven) spec->recordFormat = defaultFormat(entry, task);
  const uint32_t format = spec->recordFormat;
  if (spec->alignment != 0 && !isAlignedFormat(format)) {
    vhperr(kMsgAlignmentFormat, 32, nullptr, 1, kInsertInteger, &spec->alignment, 4);
  }
  if (spec->rdwSize != 0 && format != 2 && format != 3) vhperr(kMsgRdwFormat, 32, nullptr, 0);
  const InputEntry* first = firstInput(task);
  // An alignment of 0 means not given. The first input with a positive one supplies it, so inputs
  // with 0, 4 and 8 give 4; if none has one it is 1. Inputs are not consulted for an address
  // output or when the first input is of type 4.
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
  // Same search as for the alignment, for formats 2 and 3 only, with 2 as the fallback.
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

// The number only identifies the target in the message. A target with a database target needs no
// caller specification; any other must have one whose kind is not 0, and this is settled before
// the general checks run.
void vhobf_check(OutputEntry* entry, TaskDefinition* task, int32_t number) {
  TargetBufferPart* part = vhobf_get_target(entry);
  if (part == nullptr) reportInternalError(__FILE__, __LINE__);
  if (part->databaseTarget == nullptr) {
    const CallerTargetSpecification* supplied =
        static_cast<const CallerTargetSpecification*>(part->callerSpecification);
    if (supplied == nullptr || supplied->kind == 0) {
      vhperr_raise(kMsgBufferNotSupplied, 1024, 1, kInsertInteger, &number, 4);
    }
  }
  vhods_check(entry, task);
}

// Answers 0 when the target cannot be opened, else what vhopf_open_partitions answers. A file part
// is only found through a specification, so once file is known to be set, spec is too.
int vhopf_check(OutputEntry* entry, TaskDefinition* task) {
  TargetFilePart* file = vhopf_get_file(entry);
  TargetSpecification* spec = vhods_get_target(entry);
  if (file == nullptr) reportInternalError(__FILE__, __LINE__);
  const std::string name = vhopf_display_name(file);
  // The starting value set by vhopf_init counts as organisation 0 from here on, which the tests
  // against 0 below rely on.
  if (file->organisation == 3) file->organisation = 0;
  vhods_check(entry, task);
  if (file->organisation == 2 && spec->recordFormat != 1 && spec->recordFormat != 2) {
    spec->recordFormat = 2;
  }
  // Only some errors clear this. The others, such as those on a report with an organisation or on
  // a byte order mark, are reported and the checks and the opening still go on.
  bool openable = true;
  if (file->serverConnection != nullptr) {
    // One message at most for a remote target: the format's number replaces the organisation's
    // when both apply. The return skips all the later checks.
    int number = 0;
    if (file->organisation != 0) number = kMsgRemoteOrganisation;
    if (spec->recordFormat == 8 || spec->recordFormat == 12) number = kMsgRemoteFormat;
    if (number != 0) {
      vhperr(number, 32, nullptr, 0);
      return 0;
    }
  }
  if (file->name == nullptr && file->nameLength == -1 && file->followingTaskName == nullptr) {
    errorWithName(kMsgFollowingTaskUnnamed, name);
    openable = false;
  }
  if (file->name == nullptr && spec->recordFormat == 12) {
    vhperr(kMsgUnsupportedOrganisation, 32, nullptr, 0);
    openable = false;
  }
  if (file->organisation != 0 && entry->reportDefinition != nullptr) {
    vhperr(kMsgReportIndexed, 32, nullptr, 0);
  }
  if (file->byteOrderMark != 0 &&
      (file->organisation == 2 || spec->recordFormat == 8 || spec->recordFormat == 12)) {
    errorWithName(kMsgByteOrderMark, name);
  }
  // Skipped once the target is known not to be openable. A header needs a reformat, by pointer or
  // item count, and then format 4 or 5 with separator mode 1, as vhods_check has left that mode.
  if (openable && file->headerRecord != nullptr) {
    if (entry->reformat == nullptr && entry->reformatItemCount == 0) {
      errorWithName(kMsgHeaderWithoutReformat, name);
    } else if ((spec->recordFormat != 4 && spec->recordFormat != 5) ||
               entry->separatorMode != 1) {
      errorWithName(kMsgHeaderTarget, name);
    }
  }
  if (file->partitionScheme != nullptr) {
    // Partition names are formed from the file's name, so a target without one cannot be split.
    // The message depends on whether a following task is named.
    if (file->name == nullptr || file->nameLength <= 0) {
      errorWithName(file->followingTaskName == nullptr ? kMsgPartitionTarget : kMsgPartitionScheme,
                    name);
      openable = false;
    } else {
      int32_t stem = 0, extension = 0;
      vhopf_partition_names(file->name, file->nameLength, &stem, &extension);
      // Both names point into file->name instead of copying it, so that text must outlive them.
      // For "/tmp/out.dat" they are 8 characters from the start and 4 from position 8.
      file->partitionBaseName = {stem, const_cast<char*>(file->name)};
      file->partitionExtension = {extension, const_cast<char*>(file->name) + stem};
    }
    if (file->organisation == 2) {
      errorWithName(kMsgPartitionIndexed, name);
      openable = false;
    }
    if (entry->addressOutput != nullptr) errorWithName(kMsgPartitionAddrout, name);
    if (entry->reportDefinition != nullptr) errorWithName(kMsgPartitionReport, name);
    if (spec->recordFormat == 8 || spec->recordFormat == 12) {
      errorWithName(kMsgPartitionMicroFocus, name);
      openable = false;
    }
  }
  if (!openable) return 0;
  // Reached for targets without a partition scheme as well.
  return vhopf_open_partitions(entry, task);
}

// Checks the scheme against the whole task's options, which are passed in. Targets that are not
// files or have no scheme are left alone.
void vhopf_check_scheme(OutputEntry* entry, int32_t taskType, int32_t summarized,
                        int32_t inputReformat, int32_t groupKeys) {
  TargetFilePart* file = vhopf_get_file(entry);
  if (file == nullptr || file->partitionScheme == nullptr) return;
  auto* scheme = static_cast<PartitionScheme*>(file->partitionScheme);
  const std::string name = vhopf_display_name(file);
  // A scheme without a size option counts as restriction 0, the same as an option of kind 0.
  const int32_t restriction = scheme->sizeOption != nullptr ? scheme->sizeOption->sizeKind : 0;
  switch (scheme->distribution) {
    case 2:
      if (restriction == 2) errorWithName(kMsgConditionCount, name);
      if (restriction == 1) errorWithName(kMsgConditionSize, name);
      break;
    case 1:
      if (taskType != 1 && taskType != 2) errorWithName(kMsgFieldSchemeTask, name);
      if (summarized != 0) errorWithName(kMsgFieldSchemeSummarized, name);
      // Restriction 2 is the one under which a field scheme may be combined with an input reformat
      // or group keys.
      if (restriction != 2) {
        if (inputReformat != 0) errorWithName(kMsgFieldSchemeInputReformat, name);
        if (groupKeys != 0) errorWithName(kMsgFieldSchemeGroupKeys, name);
      }
      break;
    case 0: {
      // The details may be missing for this distribution, so each use tests the pointer first.
      auto* amount = static_cast<RandomChunkSize*>(scheme->distributionDetails);
      if (restriction == 0) {
        errorWithName(kMsgRandomUnrestricted, name);
      } else if (restriction == 1 && amount != nullptr && amount->chunkSize != 0) {
        // Only a warning; the chunk size stays in the scheme unchanged.
        vhperr(kMsgRandomSizeIgnored, 2, nullptr, 1, kInsertText, name.data(),
               static_cast<int>(name.size()));
      } else if (restriction == 2 && (amount == nullptr || amount->chunkSize == 0)) {
        // A missing or zero chunk size becomes 1 with unit 2. A newly made record has to be stored
        // in the scheme, as amount is only a local pointer.
        if (amount == nullptr) {
          vh_new_random_chunk_size(&amount);
          scheme->distributionDetails = amount;
        }
        amount->chunkSize = 1;
        amount->chunkUnit = 2;
      }
      break;
    }
    default:
      reportInternalError(__FILE__, __LINE__);
  }
}

// Looks for an output that is also one of the task's inputs. Task type 1, the sort, is among those
// not checked.
void vhoutput_conflicts(OutputEntry* entry, TaskDefinition* task) {
  if (task->taskType != 2 && task->taskType != 3 && task->taskType != 4) return;
  const int type = vhgtotyp(entry);
  if (type == 1) {
    const TargetFilePart* file = vhopf_get_file(entry);
    if (file->name == nullptr || file->nameLength <= 0) return;
    const std::string path = text(file->name, file->nameLength);
    struct stat out {};
    // An output that stat cannot find, such as one not yet created, has no device and inode to
    // compare.
    if (stat(path.c_str(), &out) != 0) return;
    for (const InputEntry* input = task->inputList.head; input != nullptr; input = input->next) {
      const SourceSpecification* spec = sourceSpec(input);
      if (spec == nullptr || spec->specKind != 1) continue;
      const auto* source = static_cast<const FileSourcePart*>(spec->specPart);
      if (source->name == nullptr || source->nameLength <= 0) continue;
      struct stat in {};
      const std::string inputPath = text(source->name, source->nameLength);
      // Comparing device and inode instead of the names also catches one file reached by different
      // paths, a symbolic link or a hard link. The first match ends the search, so the message
      // appears once per output.
      if (stat(inputPath.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
        errorWithName(kMsgOutputAndInput, path);
        return;
      }
    }
    return;
  }
  if (type == 2 || type == 8) {
    const TargetBufferPart* part = vhobf_get_target(entry);
    const auto* target = static_cast<const CallerTargetSpecification*>(part->callerSpecification);
    // Only a specification of kind 1 with its buffer address set gives something to compare.
    if (target == nullptr || target->kind != 1 || target->buffer.address == nullptr) return;
    // A program buffer sharing any byte with an input buffer would overwrite what is still to
    // be read.
    if (type == 2) {
      if (vhiobfov(task->inputList.head, entry) != 0) vhperr(kMsgInputBufferOutput, 32, nullptr, 0);
      return;
    }
    // For type 8 the start addresses are compared, and only with inputs of type 2 whose
    // specification is also of kind 1.
    for (InputEntry* input = task->inputList.head; input != nullptr; input = input->next) {
      if (vhgtityp(input) != 2) continue;
      const CallerSourceSpecification* source = vhsrc_caller_spec(input);
      if (source != nullptr && source->kind == 1 && source->buffer.address == target->buffer.address) {
        vhperr(kMsgInputBufferOutput, 32, nullptr, 0);
        return;
      }
    }
  }
}
