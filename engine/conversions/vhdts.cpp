// Source specifications and entry completion; see vhdts.h.
#include "engine/conversions/vhdts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhcallerspec.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmaxlen.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/conversions/vhinpent.h"
#include "engine/definitions/vhfilechk.h"

namespace {

// Manages the specification block hung on an input entry and makes the checks that complete inputs
// and outputs before a run. An entry is first given a specification; for a caller source, the
// buffer part is then created on demand and records either a buffer or a reader through its kind
// field. The completion step reads that state and sends each entry to the check for its sort of
// source or target. Problems are reported with vhperr and work goes on, or raised with
// vhperr_raise where the entry is unusable.
constexpr int kMsgBufferLength = 211;      // IVITL
constexpr int kMsgBufferLocation = 1010;   // IVBUFFERLOC
constexpr int kMsgReaderAndBuffer = 1018;  // PERSOURCE1INPUT
constexpr int kMsgNoBuffer = 2276;         // INBSRCNS
constexpr int kMsgLengthRange = 270;       // PRLOR
constexpr int kMsgTerminalLength = 524;    // GTMRL
constexpr int kMsgSubroutineOnly = 267;    // PQLEV
constexpr int kMsgMixedInput = 77;
constexpr int kMsgMustExist = 306;         // KIME
constexpr int kMsgLengthIgnored = 708;     // LENGTHIGNORED
constexpr int32_t kDefaultRecordLength = 256;

// For callers that cannot go on without a specification; the line argument is the number shown in
// the internal error, so each caller passes its own.
SourceSpecification* requireSpec(InputEntry* entry, int line) {
  SourceSpecification* spec = vhdts_source_spec(entry);
  if (spec == nullptr) reportInternalError("vhdts", line);
  return spec;
}

// Gives null for file sources and for a specification whose part is not set yet. Otherwise the
// block is created on the first call and kept in the entry, so later calls return the same one.
// Zero filling matters: kind 0 is what vhibf_check reads as nothing given.
CallerSourceSpecification* bufferPart(InputEntry* entry) {
  SourceSpecification* spec = vhdts_source_spec(entry);
  if (spec == nullptr || spec->specKind != 2 || spec->specPart == nullptr) return nullptr;
  auto* other = static_cast<OtherSourcePart*>(spec->specPart);
  if (other->callerSpecification == nullptr) {
    auto* part = static_cast<CallerSourceSpecification*>(vhgtmps(sizeof(CallerSourceSpecification)));
    std::memset(static_cast<void*>(part), 0, sizeof(CallerSourceSpecification));
    other->callerSpecification = part;
  }
  return static_cast<CallerSourceSpecification*>(other->callerSpecification);
}

// An invocation without a run mode counts as not being a subroutine run.
bool subroutineRun() {
  const int32_t* mode = vhctx()->runMode;
  return mode != nullptr && (*mode == 4 || *mode == 5);
}

// Record type 0 passes before the run mode is looked at. Outside a subroutine run, types 1 and 8
// still go on to the record check; another type fails at once, and the message appears only if the
// user gave an option.
int mixedCheck(int32_t recordType, TaskDefinition* task, int optionGiven, bool input) {
  if (recordType == 0) return 1;
  if (!subroutineRun() && recordType != 1 && recordType != 8) {
    if (optionGiven != 0) vhperr(kMsgSubroutineOnly, 32, nullptr, 0);
    return 0;
  }
  return input ? vh_check_mixed_input_records(task) : vh_check_mixed_output_records(task);
}

}  // namespace

// The clearing must come before the two defaults, which it would otherwise wipe. It also leaves
// specKind 0 and specPart null, so the caller has to set both before the vhibf functions find a
// buffer part.
SourceSpecification* vhdts_init(InputEntry* entry, SourceSpecification* spec) {
  if (spec == nullptr) spec = static_cast<SourceSpecification*>(vhgtmps(sizeof(SourceSpecification)));
  std::memset(static_cast<void*>(spec), 0, sizeof(SourceSpecification));
  spec->recordFormat = kFormatNotGiven;
  spec->skipBlank = 2;
  entry->sourceKind = 2;
  entry->sourcePart = spec;
  return spec;
}

void vhdts_copy(InputEntry* target, const InputEntry* source) {
  const SourceSpecification* from = vhdts_source_spec(const_cast<InputEntry*>(source));
  if (from == nullptr) reportInternalError("vhdts", 190);
  // The copy is one level deep: both entries share the same specPart, so a buffer or reader set
  // through one is seen through the other.
  auto* copy = static_cast<SourceSpecification*>(vhgtmps(sizeof(SourceSpecification)));
  *copy = *from;
  target->sourceKind = 2;
  target->sourcePart = copy;
}

void vhdts_set_format(InputEntry* entry, uint32_t format) {
  requireSpec(entry, 231)->recordFormat = format;
}

uint32_t vhdts_get_format(InputEntry* entry) { return requireSpec(entry, 247)->recordFormat; }

CallerSourceSpecification* vhibf(InputEntry* entry) { return bufferPart(entry); }

void vhibf_init(InputEntry* entry) {
  CallerSourceSpecification* part = bufferPart(entry);
  // Clearing kind lifts the exclusion between buffer and reader, so either may be given
  // afterwards. An entry without a buffer part is left alone.
  if (part != nullptr) std::memset(static_cast<void*>(part), 0, sizeof *part);
}

void vhibf_set_buffer(InputEntry* entry, const void* address, int32_t length) {
  // Both arguments are checked before the part is touched, so a refused call leaves the earlier
  // setting in force. Length 0 with a null address is accepted as an empty buffer.
  if (length < 0) vhperr_raise(kMsgBufferLength, 1024, 0);
  if (length > 0 && address == nullptr) vhperr_raise(kMsgBufferLocation, 1024, 0);
  CallerSourceSpecification* part = bufferPart(entry);
  if (part == nullptr) reportInternalError("vhibf", 1);
  // Only a reader blocks a buffer; a second buffer simply replaces the first.
  if (part->kind == 2) vhperr_raise(kMsgReaderAndBuffer, 1024, 0);
  part->kind = 1;
  part->buffer.address = address;
  part->buffer.length = length;
}

void vhibf_set_reader(InputEntry* entry, SourceReader* reader) {
  CallerSourceSpecification* part = bufferPart(entry);
  if (part == nullptr) reportInternalError("vhibf", 2);
  if (part->kind == 1) vhperr_raise(kMsgReaderAndBuffer, 1024, 0);
  part->kind = 2;
  part->reader = reader;
}

void vhibf_check(TaskDefinition*, InputEntry* entry) {
  vhdts_check_format(entry);
  CallerSourceSpecification* part = bufferPart(entry);
  if (part == nullptr || part->kind == 0) {
    // Entries are numbered from 0 but the message counts from 1, so entry 0 is reported as source
    // 1.
    const int32_t number = entry->number + 1;
    vhperr_raise(kMsgNoBuffer, 1024, 1, kInsertInteger, &number, 4);
  }
}

int32_t vh_input_max_record_length(InputEntry* entry, TaskDefinition*) {
  SourceSpecification* spec = vhdts_source_spec(entry);
  // The entry's own option wins even when it is too large: with a format limit of 100 and an
  // option of 200, message 270 is reported and 200 is still returned. A limit of 0 or less means
  // there is nothing to compare with.
  if (entry->maxRecordLength > 0) {
    const uint32_t format = spec != nullptr ? spec->recordFormat : kFormatNotGiven;
    const int32_t limit = vhmaxrl(nullptr, 0, 1, 0, static_cast<int32_t>(format));
    if (limit > 0 && limit < entry->maxRecordLength) {
      vhperr(kMsgLengthRange, 32, nullptr, 0);
    }
    return entry->maxRecordLength;
  }
  const FileSourcePart* file = spec != nullptr && spec->specKind == 1
                                   ? static_cast<const FileSourcePart*>(spec->specPart)
                                   : nullptr;
  if (file == nullptr || file->name == nullptr || file->nameLength <= 0) return kDefaultRecordLength;
  // The name comes with a length, so the copy supplies the terminating zero that stat and open
  // need.
  const std::string path(file->name, static_cast<size_t>(file->nameLength));
  // Only a character device can be a terminal; a named pipe opened here would be opened twice.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) return kDefaultRecordLength;
  // O_NONBLOCK keeps the open from waiting on a device that is not ready, and O_NOCTTY keeps the
  // terminal from becoming the process's controlling terminal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return kDefaultRecordLength;
  int32_t length = kDefaultRecordLength;
  if (::isatty(fd) != 0) {
    // fpathconf gives -1 both on error and when there is no fixed limit; either way the default of
    // 256 stays and a severity 2 message is reported.
    const long canonical = ::fpathconf(fd, _PC_MAX_CANON);
    if (canonical > 0) {
      length = static_cast<int32_t>(canonical);
    } else {
      vhperr(kMsgTerminalLength, 2, nullptr, 0);
    }
  }
  ::close(fd);
  return length;
}

void vh_set_input_processing(InputEntry* entry, TaskDefinition* task) {
  SourceSpecification* spec = vhdts_source_spec(entry);
  if (spec == nullptr) return;
  if (spec->specKind == 1) {
    vh_check_file_input(entry, task);
  } else if (spec->specKind == 2) {
    vhibf_check(task, entry);
  }
}

// A buffer that stands for a database target takes the general target check, not the buffer check.
// For specKind 2 the specPart must already be set, because it is read here without a null test.
void vh_output_set_processing(OutputEntry* entry, TaskDefinition* task) {
  const TargetSpecification* spec = entry->targetSpecification;
  if (entry->targetKind != 2 || spec == nullptr) {
    vh_check_target(entry, task);
  } else if (spec->specKind == 1) {
    vh_check_file_output(entry, task);
  } else if (spec->specKind == 2 &&
             static_cast<const TargetBufferPart*>(spec->specPart)->databaseTarget == nullptr) {
    vh_check_buffer_output(entry, task);
  } else {
    vh_check_target(entry, task);
  }
}

void vh_input_read_descriptors(InputEntry* first, InputReadDescriptorList* out) {
  int32_t count = 0;
  // The entries are counted first so that all descriptors fit in one block. An empty list still
  // asks for one descriptor, which avoids a request for zero bytes.
  for (InputEntry* e = first; e != nullptr; e = e->next) ++count;
  out->count = count;
  out->positions[0] = out->positions[1] = 0;
  out->descriptors = static_cast<InputReadDescriptor*>(
      vhgtmef(static_cast<int32_t>(sizeof(InputReadDescriptor)) * (count > 0 ? count : 1)));
  int32_t i = 0;
  for (InputEntry* e = first; e != nullptr; e = e->next, ++i) {
    InputReadDescriptor& d = out->descriptors[i];
    // Clearing each descriptor leaves recordProcedure null until the record set-up fills it.
    std::memset(&d, 0, sizeof d);
    const SourceSpecification* spec = vhdts_source_spec(e);
    if (spec != nullptr && spec->specKind == 1 && spec->specPart != nullptr) {
      d.fileRecord = static_cast<const FileSourcePart*>(spec->specPart)->engineFile;
    } else {
      d.fileRecord = e->bufferIo;
    }
  }
}

int vh_check_mixed_input(int32_t recordType, TaskDefinition* task, int optionGiven,
                         const TextPosition*) {
  return mixedCheck(recordType, task, optionGiven, true);
}

int vh_check_mixed_output(int32_t recordType, TaskDefinition* task, int optionGiven,
                          const TextPosition*) {
  return mixedCheck(recordType, task, optionGiven, false);
}

void vh_require_mixed_input(int32_t recordType, TaskDefinition* task) {
  // Passing 0 for optionGiven suppresses message 267, so a refusal by run mode gives 77 alone.
  if (mixedCheck(recordType, task, 0, true) == 0) vhperr_raise(kMsgMixedInput, 1024, 0);
}

// Anything but a named file of organisation 2 passes unchecked.
int vh_check_output_must_exist(OutputEntry* entry) {
  const TargetSpecification* spec = entry->targetSpecification;
  if (spec == nullptr || spec->specKind != 1 || spec->specPart == nullptr) return 1;
  const auto* file = static_cast<const TargetFilePart*>(spec->specPart);
  if (file->organisation != 2 || file->name == nullptr || file->nameLength <= 0) return 1;
  const std::string path(file->name, static_cast<size_t>(file->nameLength));
  // F_OK asks only whether the file exists; permissions are not tested here.
  if (::access(path.c_str(), F_OK) == 0) return 1;
  vhperr(kMsgMustExist, 32, nullptr, 1, kInsertText, file->name, file->nameLength);
  return 0;
}

int vh_ignore_length_options(int32_t* maxLength, int32_t* minLength, int32_t organisation,
                             int report) {
  // With report 0 the lengths are left as they are, even for organisation 2.
  if (report == 0 || organisation != 2 || (*maxLength == 0 && *minLength == 0)) return 0;
  vhperr(kMsgLengthIgnored, 2, nullptr, 0);
  *maxLength = 0;
  *minLength = 0;
  return 1;
}
