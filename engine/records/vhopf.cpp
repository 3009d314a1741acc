// File targets of outputs: their file part, its completion checks and the opening of the file
// (see vhopf.h).
#include "engine/records/vhopf.h"

#include "engine/files/vhXmlOutput.h"

#include <errno.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/PartitionSchemeFuntions.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/files/vhCompressedFileHelper.h"
#include "engine/language/vhsymref.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhfiledef.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/records/vhods.h"
#include "engine/records/vhofxsi.h"

namespace {

constexpr int kMsgUnsupportedOrganisation = 696;  // UNSOPENORG
constexpr int kMsgReportIndexed = 710;         // RWINDEXIV
constexpr int kMsgRemoteOrganisation = 2055;   // SVRCFOIV
constexpr int kMsgRemoteTargetOpen = 2260;     // RSEOPEN
constexpr int kMsgRemoteTargetExists = 2263;   // RSOFNS
constexpr int kMsgRemoteAppend = 2057;         // SVRCAPIV
constexpr int kMsgRemoteFormat = 2058;         // SVRCRFIV
constexpr int kMsgFollowingTaskUnnamed = 2238; // UNDFLW
constexpr int kMsgHeaderWithoutReformat = 2361;  // IVRFTHDR
constexpr int kMsgHeaderTarget = 2371;         // IVHDRTGT
// Raised both when no scheme of the task has the target's scheme name and when a partitioned
// target has no path but does name a following task. With neither path nor following task, 2379 is
// raised instead.
constexpr int kMsgPartitionScheme = 2376;      // INVPTNFT
constexpr int kMsgPartitionTarget = 2379;      // INVPRTTG
constexpr int kMsgPartitionReport = 2385;      // PRTNRPRT
constexpr int kMsgPartitionMicroFocus = 2404;  // PRTNMF
constexpr int kMsgPartitionAddrout = 2409;     // PRTNADRT
constexpr int kMsgPartitionIndexed = 2411;     // PTINVORG
constexpr int kMsgByteOrderMark = 2621;        // IVTGTBOM
constexpr int kMsgFieldSchemeSummarized = 2381;   // PRTNSUM
constexpr int kMsgFieldSchemeTask = 2403;         // INTSKFLD
// The one message here raised with severity 2 instead of 32. It is not counted as a conflict, so
// the target is still accepted.
constexpr int kMsgRandomSizeIgnored = 2405;       // RNDSZIGN
constexpr int kMsgRandomUnrestricted = 2406;      // MSRNDCTR
constexpr int kMsgConditionCount = 2408;          // INCNDOPT
constexpr int kMsgConditionSize = 2412;           // INVPTOPT
constexpr int kMsgFieldSchemeGroupKeys = 2451;    // PTNGPKY
constexpr int kMsgFieldSchemeInputReformat = 2453;  // PTNINRF
constexpr int kMsgOverwriteIndexed = 3;   // IDOVW
constexpr int kMsgOutputExists = 130;     // OFAE
constexpr int kMsgInvalidName = 340;      // PIVOF
constexpr int kMsgAccessRights = 342;     // IARO

void opfReport(int number, const std::string& name) {
  vhperr(number, 32, nullptr, 1, kInsertText, name.data(), static_cast<int>(name.size()));
}

void opfReportName(int number, int severity, const char* name, int32_t length) {
  vhperr(number, severity, nullptr, 1, kInsertText, name, length);
}

// Takes bytes that need no terminator. A null pointer or a length of zero or less gives an empty
// string, so callers need not test first.
std::string opfText(const char* bytes, int64_t length) {
  return length > 0 && bytes != nullptr ? std::string(bytes, static_cast<size_t>(length))
                                        : std::string();
}

// The codes go into the descriptor record's fileType. 5 takes whatever the tests above it do not
// name, such as a socket.
int opfFileType(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  if (S_ISCHR(mode)) return 1;
  if (S_ISBLK(mode)) return 2;
  if (S_ISFIFO(mode)) return 3;
  if (S_ISDIR(mode)) return 4;
  return 5;
}

// The directory part of a path ("." when it has none).
std::string opfDirectory(const std::string& path) {
  // "out/a.txt" gives "out", "/a.txt" gives "/" and "a.txt" gives ".". The root needs its own case
  // because cutting at position 0 would leave an empty path, which stat and access cannot find.
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A definition completed from the file system.
FileDefinition* opfNewDefinition(const char* name, int32_t length) {
  // Fields not set below, such as exists and appendMode, are read later by vhopf_open, so this
  // code counts on vhgtmps returning zero-filled memory.
  auto* def = static_cast<FileDefinition*>(vhgtmps(sizeof(FileDefinition)));
  def->kind = 11;
  // One byte more than the name, because stat and access read the path as a C string. The copy
  // below writes no terminator, so the last byte must already be zero.
  def->path = static_cast<char*>(vhgtmps(length + 1));
  std::memcpy(def->path, name, static_cast<size_t>(length));
  def->pathLength = length;
  // 100 marks a record format not settled yet; vhopf_open replaces it with the target's own format
  // when it finds this value.
  def->inputType = 100;
  def->descriptorRecord = static_cast<FileDescriptorRecord*>(vhgtmps(sizeof(FileDescriptorRecord)));
  def->descriptorRecord->descriptor = -1;
  struct stat st {};
  // Stays 0 when neither the path nor its directory can be looked at; the device entry is then
  // looked up under key 0.
  uint64_t deviceKey = 0;
  if (stat(def->path, &st) == 0) {
    // exists[0] says that something is at the path, exists[1] that it is a regular file. A device
    // or pipe sets only the first, and vhopf_open uses the difference to choose between replacing
    // or appending and writing it as it is.
    def->exists[0] = 1;
    def->descriptorRecord->fileType = opfFileType(st.st_mode);
    def->descriptorRecord->inode = st.st_ino;
    def->descriptorRecord->device = st.st_dev;
    deviceKey = st.st_dev;
    if (S_ISREG(st.st_mode)) {
      def->exists[1] = 1;
      def->size = static_cast<double>(st.st_size);
      def->readableSize = def->size;
    }
  } else if (stat(opfDirectory(def->path).c_str(), &st) == 0) {
    deviceKey = st.st_dev;
  }
  // The device entry that counts the file's transfers and holds the I/O worker serving it: the
  // device of the file, or of its directory for a file still to be made.
  def->device = vh_find_open_file(deviceKey, def);
  def->completed = 1;
  return def;
}

}  // namespace

// Sets up a target as kind 1 with its file part. The zeroed part has disposition 0, under which
// vhopf_open refuses an existing file, so replacing or appending has to be asked for. The memset
// must stay ahead of the assignments that follow it.
void vhopf_init(OutputEntry* entry, TargetSpecification* specification, TargetFilePart* file) {
  vhods_init(entry, specification);
  specification->specKind = 1;
  std::memset(file, 0, sizeof(*file));
  // 3 stands for an organisation not chosen yet; vhopf_check turns it into 0 before it tests the
  // field.
  file->organisation = 3;
  file->blockSize = -1;
  file->bucketSize = -1;
  file->partitionRole = 2;
  file->encoding = 9;
  specification->specPart = file;
}

// The file part is copied member by member, so the name and scheme pointers of both entries refer
// to the same memory. vhods_copy must run first, since the entry's own file part is looked up
// after it; if either entry has none, only the vhods part is copied.
void vhopf_copy(OutputEntry* entry, const OutputEntry* model) {
  vhods_copy(entry, model);
  TargetFilePart* file = vhopf_get_file(entry);
  const TargetFilePart* from = vhopf_get_file(const_cast<OutputEntry*>(model));
  if (file == nullptr || from == nullptr) return;
  *file = *from;
  // The engine file belongs to the model's opening. Left in place, it would make vhopf_open answer
  // 1 for the copy without preparing a definition of its own.
  file->engineFile = nullptr;
}

// Readies a target for another round: without an engine file, vhopf_open prepares the target
// again, and the two partition name parts are worked out anew by the checks. Answers the file
// part, or null when the entry is not a file target.
TargetFilePart* vhopf_reset(OutputEntry* entry) {
  vhods_reset(entry);
  TargetFilePart* file = vhopf_get_file(entry);
  if (file == nullptr) return nullptr;
  file->engineFile = nullptr;
  file->partitionBaseName = {};
  file->partitionExtension = {};
  return file;
}

// The kind is tested before the cast because specPart is an untyped pointer that holds a
// TargetFilePart only for kind 1. The other functions here reach the file part through this one
// and read null as "not a file target".
TargetFilePart* vhopf_get_file(OutputEntry* entry) {
  TargetSpecification* spec = vhods_get_target(entry);
  if (spec == nullptr || spec->specKind != 1) return nullptr;
  return static_cast<TargetFilePart*>(spec->specPart);
}

// Gives the text for messages, taking the path first, then the following task's name. With
// neither, nameLength is a descriptor number instead of a length: 0 and 1 get their own wording,
// and 5 gives "file descriptor 5".
std::string vhopf_display_name(const TargetFilePart* file) {
  if (file->name != nullptr && file->nameLength > 0) return opfText(file->name, file->nameLength);
  if (file->followingTaskName != nullptr && file->followingTaskNameLength > 0) {
    return "Following Task (" + opfText(file->followingTaskName, file->followingTaskNameLength) + ")";
  }
  if (file->nameLength == 0) return "previous task";
  if (file->nameLength == 1) return "following task";
  return "file descriptor " + std::to_string(file->nameLength);
}

// Splits a path at its last dot, but only when that dot comes after the last slash. "out/a.b" has
// its slash at 3 and its dot at 5, giving stem 5 and extension 2 (".b"). In "dir.d/out" the dot at
// 3 lies before the slash at 5, so the stem is all 9 characters and the extension is 0. With
// neither character both positions stay -1 and the whole name is the stem.
void vhopf_partition_names(const char* name, int32_t length, int32_t* stemLength,
                           int32_t* extensionLength) {
  int32_t slash = -1;
  int32_t dot = -1;
  for (int32_t i = 0; i < length; ++i) {
    if (name[i] == '/') slash = i;
    if (name[i] == '.') dot = i;
  }
  if (dot > slash) {
    *stemLength = dot;
    *extensionLength = length - dot;
  } else {
    *stemLength = length;
    *extensionLength = 0;
  }
}

// Checks the target's options against each other and then opens it. Conflicts that clear openable
// end with 0 after the remaining checks have had their say; others are only reported and opening
// goes on, so an answer of 1 does not mean that no message was raised.
int vhopf_check(OutputEntry* entry, TaskDefinition* task) {
  TargetFilePart* file = vhopf_get_file(entry);
  TargetSpecification* spec = vhods_get_target(entry);
  if (file == nullptr) reportInternalError(__FILE__, __LINE__);
  const std::string name = vhopf_display_name(file);
  // Has to come before the tests below that compare organisation with 0; an unset 3 would
  // otherwise be refused for a server target or a report.
  if (file->organisation == 3) file->organisation = 0;
  vhods_check(entry, task);
  // Organisation 2 works with record formats 1 and 2 only; any other format is changed to 2
  // without a message.
  if (file->organisation == 2 && spec->recordFormat != 1 && spec->recordFormat != 2) {
    spec->recordFormat = 2;
  }
  bool openable = true;
  // A server target gets at most one message: when both tests hold, the record format's number
  // replaces the organisation's. It returns at once, so none of the later checks run for it.
  if (file->serverConnection != nullptr) {
    int number = 0;
    if (file->organisation != 0) number = kMsgRemoteOrganisation;
    if (spec->recordFormat == 8 || spec->recordFormat == 12) number = kMsgRemoteFormat;
    if (number != 0) {
      vhperr(number, 32, nullptr, 0);
      return 0;
    }
  }
  // Length -1 with no path means that no descriptor was given either, since 0 and above are
  // descriptor numbers. Without a following task's name there is nothing to write to.
  if (file->name == nullptr && file->nameLength == -1 && file->followingTaskName == nullptr) {
    opfReport(kMsgFollowingTaskUnnamed, name);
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
    opfReport(kMsgByteOrderMark, name);
  }
  // Looked at only while the target can still be opened. A header needs a reformat, record format
  // 4 or 5 and separator mode 1; a missing reformat is reported alone, without the second message.
  if (openable && file->headerRecord != nullptr) {
    if (entry->reformat == nullptr && entry->reformatItemCount == 0) {
      opfReport(kMsgHeaderWithoutReformat, name);
    } else if ((spec->recordFormat != 4 && spec->recordFormat != 5) ||
               entry->separatorMode != 1) {
      opfReport(kMsgHeaderTarget, name);
    }
  }
  if (file->partitionScheme != nullptr) {
    if (file->name == nullptr || file->nameLength <= 0) {
      opfReport(file->followingTaskName == nullptr ? kMsgPartitionTarget : kMsgPartitionScheme,
                    name);
      openable = false;
    } else {
      int32_t stem = 0, extension = 0;
      vhopf_partition_names(file->name, file->nameLength, &stem, &extension);
      // Both parts are a length and a pointer into file->name, not copies, so the name must
      // outlive them. They must be set before vhopf_open_partitions, which builds the partition
      // names from them.
      file->partitionBaseName = {stem, const_cast<char*>(file->name)};
      file->partitionExtension = {extension, const_cast<char*>(file->name) + stem};
    }
    if (file->organisation == 2) {
      opfReport(kMsgPartitionIndexed, name);
      openable = false;
    }
    // An address output or a report on a partitioned target is reported but does not clear
    // openable, unlike the organisation and record format conflicts around it.
    if (entry->addressOutput != nullptr) opfReport(kMsgPartitionAddrout, name);
    if (entry->reportDefinition != nullptr) opfReport(kMsgPartitionReport, name);
    if (spec->recordFormat == 8 || spec->recordFormat == 12) {
      opfReport(kMsgPartitionMicroFocus, name);
      openable = false;
    }
  }
  if (!openable) return 0;
  // Handles targets without a scheme too, by passing them straight to vhopf_open.
  return vhopf_open_partitions(entry, task);
}

// Finds the scheme a target names and keeps it in partitionDefinition, so later calls skip the
// search. Names match without regard to case, and lengths are compared first because strncasecmp
// alone would accept a longer scheme name with the same beginning. A failed search stores null and
// is repeated on the next call.
PartitionScheme* vhopf_scheme(TargetFilePart* file, const TaskDefinition* task) {
  if (file == nullptr || file->partitionScheme == nullptr) return nullptr;
  if (file->partitionDefinition != nullptr) return static_cast<PartitionScheme*>(file->partitionDefinition);
  const auto* name = static_cast<const NameReference*>(file->partitionScheme);
  PartitionScheme* found = nullptr;
  for (PartitionScheme* scheme = task != nullptr ? task->partitionSchemes : nullptr;
       scheme != nullptr; scheme = scheme->nextScheme) {
    if (scheme->schemeName.length == name->length &&
        strncasecmp(scheme->schemeName.data, name->text, static_cast<size_t>(name->length)) == 0) {
      // The loop runs on after a match, so of several schemes with the same name the last in the
      // list is used.
      found = scheme;
    }
  }
  file->partitionDefinition = found;
  return found;
}

// Counts the conflicts between a scheme and the task. It reads the scheme kept by vhopf_scheme, so
// that must have run first; with no scheme resolved it answers 0, the same as for a scheme without
// conflicts.
int vhopf_check_scheme(OutputEntry* entry, int32_t taskType, int32_t summarized,
                       int32_t inputReformat, int32_t groupKeys) {
  TargetFilePart* file = vhopf_get_file(entry);
  if (file == nullptr || file->partitionScheme == nullptr) return 0;
  PartitionScheme* scheme = static_cast<PartitionScheme*>(file->partitionDefinition);
  if (scheme == nullptr) return 0;
  const std::string name = vhopf_display_name(file);
  int faults = 0;
  // Hides the file's own opfReport within this function so that each report is also counted; the
  // leading :: in the body reaches the hidden function.
  auto opfReport = [&faults](int number, const std::string& text) {
    ++faults;
    ::opfReport(number, text);
  };
  // 0 means no restriction, 1 a restriction by size and 2 one by partition count.
  const int32_t restriction = scheme->sizeOption != nullptr ? scheme->sizeOption->sizeKind : 0;
  switch (scheme->distribution) {
    // Partitions chosen by condition accept no restriction, neither by count nor by size.
    case 2:
      if (restriction == 2) opfReport(kMsgConditionCount, name);
      if (restriction == 1) opfReport(kMsgConditionSize, name);
      break;
    case 1:
      if (taskType != 1 && taskType != 2) opfReport(kMsgFieldSchemeTask, name);
      if (summarized != 0) opfReport(kMsgFieldSchemeSummarized, name);
      // A reformatted input and group keys conflict with this distribution only when the partition
      // count is not fixed; with restriction 2 both are accepted.
      if (restriction != 2) {
        if (inputReformat != 0) opfReport(kMsgFieldSchemeInputReformat, name);
        if (groupKeys != 0) opfReport(kMsgFieldSchemeGroupKeys, name);
      }
      break;
    case 0: {
      // The details can be read as a chunk size only for distribution 0, which is why the cast
      // sits inside this case.
      auto* amount = static_cast<RandomChunkSize*>(scheme->distributionDetails);
      if (restriction == 0) {
        opfReport(kMsgRandomUnrestricted, name);
      } else if (restriction == 1 && amount != nullptr && amount->chunkSize != 0) {
        vhperr(kMsgRandomSizeIgnored, 2, nullptr, 1, kInsertText, name.data(),
               static_cast<int>(name.size()));
      } else if (restriction == 2 && (amount == nullptr || amount->chunkSize == 0)) {
        // A fixed partition count without a chunk size gets the default of 1 in unit 2, and the
        // record is made first if the scheme has none. The default is stored in the scheme itself,
        // so other targets that use the same scheme find it too.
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
  return faults;
}

// Answers 1 when the target may be partitioned and 0 after a message. Apart from the missing
// scheme, which ends the check at once, conflicts are added up so that one call reports them
// together.
int vhopf_check_partitioned(OutputEntry* entry, TaskDefinition* task) {
  TargetFilePart* file = vhopf_get_file(entry);
  const TargetSpecification* spec = vhods_get_target(entry);
  const std::string name = vhopf_display_name(file);
  int faults = 0;
  if (vhopf_scheme(file, task) == nullptr) {
    opfReport(kMsgPartitionScheme, name);
    return 0;
  }
  if (file->name == nullptr || file->nameLength <= 0) {
    opfReport(file->followingTaskName == nullptr ? kMsgPartitionTarget : kMsgPartitionScheme, name);
    ++faults;
  } else {
    int32_t stem = 0, extension = 0;
    vhopf_partition_names(file->name, file->nameLength, &stem, &extension);
    file->partitionBaseName = {stem, const_cast<char*>(file->name)};
    file->partitionExtension = {extension, const_cast<char*>(file->name) + stem};
  }
  if (file->organisation == 2) {
    opfReport(kMsgPartitionIndexed, name);
    ++faults;
  }
  if (spec->recordFormat == 8 || spec->recordFormat == 12) {
    opfReport(kMsgPartitionMicroFocus, name);
    ++faults;
  }
  // A task type of 0 counts as 1, so an unset type passes the field scheme's test for types 1 and
  // 2. The last two arguments are 0, so conflicts with a reformatted input or group keys are not
  // raised from here.
  faults += vhopf_check_scheme(entry, task->taskType == 0 ? 1 : task->taskType,
                               task->summaryOption == 1 ? 1 : 0, 0, 0);
  return faults == 0 ? 1 : 0;
}

namespace {

// A target on a server: written through its remote-file object, replaced whole (the server
// creates or truncates it at the open). 0 when the connection or the file object could not be
// had, or the target exists and may not be replaced (2263) or is to be appended to (2057).
int opfOpenRemote(OutputEntry* entry, TargetFilePart* file, const std::string& name,
                  TaskDefinition* task) {
  FileDefinition* def = nullptr;
  int32_t isDirectory = 0;
  void* made = nullptr;
  vhfiledef_build(kFileDefForWriting, file->name, file->nameLength, file->name, file->nameLength,
                  -1, file->serverConnection, &isDirectory, &made);
  def = static_cast<FileDefinition*>(made);
  const auto* reference = static_cast<const ServerConnectionReference*>(file->serverConnection);
  // Reports with two inserts, the target's name and the connection's, and answers 0 so that each
  // refusal can be returned directly.
  const auto refuse = [&](int number) {
    vhperr(number, 32, nullptr, 2, kInsertText, name.data(), static_cast<int>(name.size()),
           kInsertText, reference->name, static_cast<int>(reference->nameLength));
    return 0;
  };
  if (def->objectIo == nullptr) return refuse(kMsgRemoteTargetOpen);
  // A remote file is written from its start: an existing one is replaced only when the task
  // says so, and never appended to.
  if (def->exists[1] != 0) {
    if (file->disposition == 0) return refuse(kMsgRemoteTargetExists);
    if (file->disposition == 2) return refuse(kMsgRemoteAppend);
  }
  def->appendMode = 0;
  const TargetSpecification* spec = vhods_get_target(entry);
  def->inputType = static_cast<int32_t>(spec->recordFormat);
  def->maxRecordLength = entry->maxRecordLength;
  def->access = 2;
  // A compressed target's bytes are compressed on their way to the server.
  if (file->compression >= 2) vhcompressedfilehelper_resolve_target(file, def, task);
  // Set only once nothing can refuse the target any more. After a refusal it stays null, so a
  // later vhopf_open tries again instead of answering 1.
  file->engineFile = def;
  vhxmloutput_attach(entry, def);
  return 1;
}

}  // namespace

// Settles how the target will be written and leaves the result in engineFile; the file itself is
// opened later by vhofxsi. Answers 1 when the target is ready or was already, 0 after a message.
// The order matters: partitioned and server targets leave first, then the name, access and
// disposition are settled, and only then the record format and compression.
int vhopf_open(OutputEntry* entry, TaskDefinition* task) {
  TargetFilePart* file = vhopf_get_file(entry);
  if (file == nullptr) reportInternalError(__FILE__, __LINE__);
  if (file->engineFile != nullptr) return 1;
  // A partitioned target is written as its partition files, which its output partitioner makes
  // and opens when the run starts writing; here its scheme is checked against the task.
  // Its partitioner checked the scheme when it was made: its warnings come once.
  if (file->partitionScheme != nullptr) {
    return file->outputPartitioner != nullptr ? 1 : vhopf_check_partitioned(entry, task);
  }
  const std::string name = vhopf_display_name(file);
  if (file->serverConnection != nullptr && file->name != nullptr && file->nameLength > 0) {
    return opfOpenRemote(entry, file, name, task);
  }
  FileDefinition* def = nullptr;
  if (file->name != nullptr && file->nameLength > 0) {
    def = opfNewDefinition(file->name, file->nameLength);
  } else if (file->name == nullptr && file->nameLength >= 0) {
    // A descriptor handed over by number: written as it is, never closed here.
    def = static_cast<FileDefinition*>(vhgtmps(sizeof(FileDefinition)));
    def->kind = 11;
    // With no path, nameLength is the descriptor number: a null name with 2 writes to descriptor
    // 2. The branch returns by itself because the access and disposition tests below need a path.
    def->pathLength = file->nameLength;
    def->inputType = 100;
    def->descriptorRecord = static_cast<FileDescriptorRecord*>(vhgtmps(sizeof(FileDescriptorRecord)));
    def->descriptorRecord->descriptor = file->nameLength;
    // 5 is the code opfFileType gives to whatever it does not name; the descriptor is not examined
    // here.
    def->descriptorRecord->fileType = 5;
    def->exists[0] = 1;
    def->appendMode = 1;
    def->completed = 1;
    file->engineFile = def;
    return 1;
  } else {
    // Reached with a path of no length, or with no path and a negative number.
    opfReportName(kMsgInvalidName, 32, name.data(), static_cast<int32_t>(name.size()));
    return 0;
  }
  // Access: an existing file must be writable, a new file's directory too.
  // (A directory that cannot be looked at leaves the question to the open.)
  bool writable = true;
  if (def->exists[0] != 0) {
    writable = access(def->path, W_OK) == 0;
  } else if (access(opfDirectory(def->path).c_str(), W_OK) != 0) {
    // errno is read straight after the failed access call, before anything can change it. Only
    // missing rights or a read-only file system refuse the target here; a missing directory, for
    // example, gives ENOENT and goes on.
    writable = errno != EACCES && errno != EROFS && errno != EPERM;
  }
  if (!writable) {
    opfReportName(kMsgAccessRights, 32, name.data(), static_cast<int32_t>(name.size()));
    return 0;
  }
  if (def->exists[1] != 0) {
    // For an existing regular file, disposition 0 refuses, 1 replaces (appendMode 0) and any other
    // value appends (appendMode 2).
    if (file->disposition == 0) {
      opfReportName(kMsgOutputExists, 32, name.data(), static_cast<int32_t>(name.size()));
      return 0;
    }
    if (file->disposition == 1) {
      def->appendMode = 0;
      if (file->organisation == 2) vhperr(kMsgOverwriteIndexed, 32, nullptr, 0);
    } else {
      def->appendMode = 2;
    }
  } else if (def->exists[0] != 0) {
    // A device or pipe: written as it is, neither created nor truncated.
    def->appendMode = 1;
  } else {
    // Set only when nothing was found at the path, so a file that was there before is never marked
    // by this step.
    def->deleteAtEnd = 1;
  }
  // The check raises its own message for a missing file, so nothing more is reported here.
  if (file->organisation == 2 &&
      vh_check_keyed_output_exists(def, name.data(), static_cast<int32_t>(name.size())) == 0) {
    return 0;
  }
  if (def->inputType == 100) {
    const TargetSpecification* spec = vhods_get_target(entry);
    def->inputType = static_cast<int32_t>(spec->recordFormat);
    def->maxRecordLength = entry->maxRecordLength;
  }
  def->access = 2;
  // The start position counts from 1: appending to a file of 500 bytes gives 501. It is set before
  // the compression is resolved, which receives the same definition.
  if (file->compression >= 2) {
    // Appended to, a compressed target gets a new member after its existing bytes: gzip and
    // bzip2 read concatenated members as one stream.
    if (def->appendMode == 2) def->startPosition = static_cast<double>(def->size) + 1.0;
    vhcompressedfilehelper_resolve_target(file, def, task);
  }
  file->engineFile = def;
  vhxmloutput_attach(entry, def);
  return 1;
}

// Chooses between a single target and one output entry per partition. Entries are made here only
// when the names are known beforehand, from a fixed count or from the conditions. Without a scheme
// name, or when the name matches no scheme, the target goes to vhopf_open, which in the second
// case reports the scheme.
int vhopf_open_partitions(OutputEntry* entry, TaskDefinition* task) {
  TargetFilePart* file = vhopf_get_file(entry);
  if (file == nullptr) reportInternalError(__FILE__, __LINE__);
  if (file->partitionScheme == nullptr) return vhopf_open(entry, task);
  const PartitionScheme* scheme = vhopf_scheme(file, task);
  if (scheme == nullptr) return vhopf_open(entry, task);
  const auto* items = static_cast<const PartitionTargetItem*>(file->partitionItems);
  PartitionName* names = nullptr;
  if (scheme->sizeOption != nullptr && scheme->sizeOption->sizeKind == 2) {
    names = vh_partition_names_by_count(scheme, items, &file->partitionBaseName,
                                        &file->partitionExtension);
  } else if (scheme->distribution == 2) {
    if (items != nullptr) vhinterr("VHOPFOPP", 1);
    names = vh_partition_names_by_condition(scheme, &file->partitionBaseName,
                                            &file->partitionExtension);
  }
  if (names == nullptr) {
    // Partitions made while writing: the target counts as a new file.
    file->splitWord = 1;
    const int opened = vhopf_open(entry, task);
    if (opened == 1) {
      auto* def = static_cast<FileDefinition*>(file->engineFile);
      def->exists[0] = def->exists[1] = 0;
    }
    return opened;
  }
  OutputEntry* first = nullptr;
  OutputEntry* last = nullptr;
  // One partition that cannot be opened does not stop the loop, so the others are still opened and
  // linked and their messages appear in the same run; the answer is then 0.
  int allOpened = 1;
  for (const PartitionName* name = names; name != nullptr; name = name->nextName) {
    OutputEntry* partition = nullptr;
    vh_new_file_output(&partition, entry);
    TargetFilePart* part = vhopf_get_file(partition);
    // The text stays in the name record and is not copied, so the list of names must live as long
    // as the partitions.
    part->name = name->nameText;
    part->nameLength = name->nameLength;
    part->followingTaskName = name->valueText;
    part->followingTaskNameLength = name->valueLength;
    // Must be cleared before the open below: with a scheme still set, vhopf_open would only check
    // the scheme and never prepare this partition's file.
    part->partitionScheme = nullptr;
    part->partitionRole = 2;
    part->splitWord = 0;
    part->firstPartition = nullptr;
    // Without a connection, vhopf_open takes the partition's name as a local path.
    part->serverConnection = nullptr;
    if (vhopf_open(partition, task) != 1) allOpened = 0;
    partition->next = nullptr;
    // Partitions are linked in the order of their names, so the first name becomes the one the
    // target stands for.
    if (last == nullptr) {
      first = partition;
    } else {
      last->next = partition;
    }
    last = partition;
  }
  // The target stands for its first partition and keeps its own names, scheme and place.
  file->engineFile = vhopf_get_file(first)->engineFile;
  file->partitionRole = 1;
  file->firstPartition = first;
  file->splitWord = 1;
  return allOpened;
}
