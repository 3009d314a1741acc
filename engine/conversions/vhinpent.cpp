// Input and output entry services; see vhinpent.h.
#include "engine/conversions/vhinpent.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/conversions/vhlkinpf.h"

namespace {

constexpr int kMsgAlignmentFormat = 539;  // ALIFMT
constexpr int kMsgRdwFormat = 540;        // RDWFMT
constexpr int kMsgNoPreviousTask = 2235;  // UNDPRV
constexpr int kMsgRemoteOrganisation = 2055;
constexpr int kMsgRemoteFormat = 2058;
constexpr int kMsgFileMissing = 2553;     // DFNF
constexpr int kMsgFileUnreadable = 2554;  // PDFIR
constexpr int kMsgBulkSelection = 311;    // MBSI
constexpr int kMsgBadOrganisation = 2161; // INVORG
constexpr int kMsgBadFileName = 339;      // PIVIF
constexpr int kMsgSizeRange = 242;        // PFSOR
constexpr int kMsgSortOrMerge = 989;      // CALLONLYFORSORTING

// Shared by the alignment check and the alignment default in vhdts_check_format, so a format that
// gets a default alignment is also one that passes the check.
bool alignedFormat(uint32_t format) {
  return format == 1 || format == 2 || format == 3 || format == 7 || format == 8;
}

// The cast of specPart holds only for specKind 1. Null means the entry has no file to check, but a
// null entry still ends in the internal error of vhdts_source_spec.
FileSourcePart* fileSource(InputEntry* entry) {
  SourceSpecification* spec = vhdts_source_spec(entry);
  if (spec == nullptr || spec->specKind != 1) return nullptr;
  return static_cast<FileSourcePart*>(spec->specPart);
}

}  // namespace

SourceSpecification* vhdts_source_spec(InputEntry* entry) {
  if (entry == nullptr) reportInternalError("vhdts", 167);
  return entry->sourceKind == 2 ? static_cast<SourceSpecification*>(entry->sourcePart) : nullptr;
}

int vhdts_check_format(InputEntry* entry) {
  SourceSpecification* spec = vhdts_source_spec(entry);
  if (spec == nullptr) return 1;
  int clean = 1;
  const uint32_t format = spec->recordFormat;
  // Zero stands for "not given" in both alignment and rdwSize, so only a nonzero value can
  // conflict with the format.
  if (spec->alignment != 0 && !alignedFormat(format)) {
    vhperr(kMsgAlignmentFormat, 32, nullptr, 0);
    clean = 0;
  }
  if (spec->rdwSize != 0 && format != 2 && format != 3) {
    vhperr(kMsgRdwFormat, 32, nullptr, 0);
    clean = 0;
  }
  // Defaults are filled in after the checks and only over zeros, so a rejected value stays as it
  // was given. Format 2 with both fields zero ends with alignment 1 and rdwSize 2, and a second
  // call accepts these unchanged.
  if (spec->alignment == 0 && alignedFormat(format)) spec->alignment = 1;
  if (spec->rdwSize == 0 && (format == 2 || format == 3)) spec->rdwSize = 2;
  return clean;
}

int vh_input_open_check(InputEntry* entry, int report) {
  FileSourcePart* file = fileSource(entry);
  if (file == nullptr) return 1;
  // A zero report mutes only the message; the return value and the clearing of engineFile are the
  // same either way. The second text is used only when inserts is 2.
  auto issue = [&](int number, const char* a, int32_t aLength, const char* b, int32_t bLength,
                   int inserts) {
    if (report == 0) return;
    if (inserts == 2) {
      vhperr(number, 32, nullptr, 2, kInsertText, a, aLength, kInsertText, b, bLength);
    } else {
      vhperr(number, 32, nullptr, 1, kInsertText, a, aLength);
    }
  };
  // This test has to come first, because the messages and the lookup below use name and
  // nameLength.
  if (file->nameLength < 0 || file->name == nullptr) {
    issue(kMsgNoPreviousTask, file->previousTaskName,
          file->previousTaskName != nullptr ? file->previousTaskNameLength : 0, nullptr, 0, 1);
    file->engineFile = nullptr;
    return 0;
  }
  // Tested ahead of the local lookup, so a remote file is judged here only by its organisation and
  // record format.
  if (file->serverConnection != nullptr) {
    SourceSpecification* spec = vhdts_source_spec(entry);
    const char* connection = "";
    if (file->organisation == 1 || file->organisation == 2) {
      issue(kMsgRemoteOrganisation, file->name, file->nameLength, connection, 0, 2);
      return 0;
    }
    if (spec->recordFormat == 8 || spec->recordFormat == 12) {
      issue(kMsgRemoteFormat, file->name, file->nameLength, connection, 0, 2);
      return 0;
    }
    return 1;  // remote files are looked up by their connection when opened
  }
  InputFileLookup found{};
  if (vh_lookup_input_file(file->name, file->nameLength, &found) == 0) {
    SourceSpecification* spec = vhdts_source_spec(entry);
    // The || binds tighter than the conditional, so either condition alone selects
    // kMsgBadOrganisation.
    const int number = file->organisation == 2 || spec->recordFormat == 12 ? kMsgBadOrganisation
                                                                            : kMsgBadFileName;
    issue(number, file->name, file->nameLength, nullptr, 0, 1);
    file->engineFile = nullptr;
    return 0;
  }
  // An absent file with onDemand set passes this test and the next one, which looks at readable
  // only for a file that exists.
  if (found.exists == 0 && found.onDemand == 0) {
    issue(kMsgFileMissing, file->name, file->nameLength, nullptr, 0, 1);
    file->engineFile = nullptr;
    return 0;
  }
  if (found.exists != 0 && found.readable == 0) {
    issue(kMsgFileUnreadable, file->name, file->nameLength, nullptr, 0, 1);
    file->engineFile = nullptr;
    return 0;
  }
  return 1;
}

int vh_input_check_counts(InputEntry* entry, const TaskDefinition* task) {
  SourceSpecification* spec = vhdts_source_spec(entry);
  if (spec == nullptr) return 1;
  // With both task counts zero, the input's own counts are free and are not looked at.
  const bool taskBulk = task->skipRecordCount + task->stopAfterCount != 0;
  if (!taskBulk) return 1;
  int clean = 1;
  // The two counts are tested independently: under a task skip count of 10, an input with
  // skipRecords 5 and stopAfter 100 gets the message twice.
  if (spec->skipRecords != 0) {
    vhperr(kMsgBulkSelection, 32, nullptr, 0);
    clean = 0;
  }
  if (spec->stopAfter != 0) {
    vhperr(kMsgBulkSelection, 32, nullptr, 0);
    clean = 0;
  }
  return clean;
}

int vh_check_positive(int report, double value) {
  // Written as a test for success so that NaN, which compares false, is rejected along with zero
  // and negative values.
  if (value > 0) return 1;
  if (report != 0) vhperr(kMsgSizeRange, 32, nullptr, 0);
  return 0;
}

void vh_check_sort_or_merge(int32_t applicationType) {
  if (applicationType != 1 && applicationType != 2) vhperr_raise(kMsgSortOrMerge, 1024, 0);
}
