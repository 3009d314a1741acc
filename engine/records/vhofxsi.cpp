// Output files of a run (see vhofxsi.h).
#include "engine/records/vhofxsi.h"

#include "engine/api/VarnholtObjectIO.h"

#include "engine/partitions/OutputPartitioner.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/VHBufferApiIoImp.h"
#include "engine/api/vhcallerspec.h"
#include "engine/execution/VarnholtRecordSet.h"
#include "engine/files/vhCompressedFileHelper.h"
#include "engine/files/VarnholtCompressedObjectIO.h"
#include "engine/files/vhXmlOutput.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhhostpath.h"
#include "engine/api/vhintr.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhthread.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/PartitionSchemeFuntions.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/conversions/vhvarhdr.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhblksz.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhfopath.h"
#include "engine/records/vhfreq.h"
#include "engine/records/vhobjfile.h"
#include "engine/tasks/vhrpini.h"
#include "engine/records/vhods.h"
#include "engine/records/vhofwb.h"
#include "engine/records/vhoutfmt.h"
#include "engine/sort/vhrunblk.h"

namespace {

constexpr int kMsgClose = 7;              // CLOSE
constexpr int kMsgOpen = 12;              // EOPEN
constexpr int kMsgNotSuccessful = 184;    // NTSUC
constexpr int kMsgQuit = 77;              // QUIT: ends the run without showing messages
constexpr int kMsgDiskFull = 201;         // OFEXH
constexpr int kMsgFileSizeLimit = 520;    // FSLIM
constexpr int kMsgKeyedMustExist = 306;   // KIME
constexpr int kMsgAppendReadBack = 364;   // RRDPB
constexpr int32_t kDefaultOutputBuffer = 2097152;
constexpr int kMsgTargetNotSupplied = 2271;  // OTBTARNS
// Records noted per flush of a program-supplied target: a full table ends the output record
// procedure's batch, and the flush that follows hands the records over.
constexpr int32_t kObjectRecordsPerFlush = 8192;

void errorWithName(int number, int severity, const char* name, int32_t length) {
  vhperr(number, severity, nullptr, 1, kInsertText, name, length);
}

int64_t blocksOf(double bytes, int32_t unit) { return static_cast<int64_t>(bytes) / unit; }

// ---- Targets written aside -------------------------------------------------------------------
//
// A new or replaced regular file is written under a temporary name in its own folder and renamed
// over the target when its output completes: a run that fails leaves the old file as it was (and
// no new one), a target that is also an input (under any name) is read whole, and of two runs
// writing one target the last to finish wins with all of its records.

// The local path a target written aside replaces: the target, or the file its symbolic link
// names. Empty when the target is a link that leads nowhere: that one is written in place.
std::string replacedPathOf(const FileDefinition* def) {
  char* local = nullptr;
  vhparse_host_path(def->path, def->pathLength, nullptr, &local, nullptr, nullptr);
  std::string path(local);
  vhfrmef(reinterpret_cast<void**>(&local));
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::string();
  path = resolved;
  std::free(resolved);
  return path;
}

// Creates the empty temporary file beside the replaced path, ".<name>.<process>-<n>.tlv" in its
// folder, exclusively. A replaced file's mode (and, where the system allows, its owner) goes to
// the new file; a new file gets 0666 (0600 when private) less the umask. Answers its path, or an
// empty text with errno set.
std::string createBeside(const std::string& replaced, bool replacing, bool privateFile) {
  static std::atomic<uint32_t> sequence{0};
  const size_t slash = replaced.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : replaced.substr(0, slash + 1);
  // The name part is cut so that the temporary name stays within a file name's 255 bytes.
  const std::string name = replaced.substr(slash == std::string::npos ? 0 : slash + 1, 200);
  struct stat old {};
  if (replacing && stat(replaced.c_str(), &old) != 0) replacing = false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = folder + "." + name + "." + std::to_string(getpid()) + "-" +
                             std::to_string(sequence.fetch_add(1)) + ".tlv";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        replacing || privateFile ? 0600 : 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::string();
    }
    if (replacing) {
      // The owner first: a change of owner clears the set-id bits the mode then puts back.
      if (fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Not the owner's to give: the new file keeps the running user.
      }
      if (fchmod(fd, old.st_mode & 07777) != 0) {
        // The 0600 of the open stands.
      }
    }
    close(fd);
    return path;
  }
  errno = EEXIST;
  return std::string();
}

// Removes the temporary file of a target unless dismissed: an open or close that raises leaves
// nothing behind.
struct TemporaryRemover {
  const char* path;
  ~TemporaryRemover() {
    if (path != nullptr) unlink(path);
  }
};

// 1 when the target is written aside: a file target by path, new or replaced (not appended, not
// a device or pipe), through no object I/O, remote connection or tape.
bool writtenAside(const FileDefinition* def) {
  if (def->path == nullptr || def->objectIo != nullptr || def->remoteName != nullptr ||
      def->tape != nullptr || def->appendMode != 0 || def->descriptorRecord == nullptr) {
    return false;
  }
  return def->deleteAtEnd != 0 || (def->exists[1] != 0 &&
                                   def->descriptorRecord->fileType == kFileRegular);
}

// Opens the temporary file of a target written aside through the usual open (I/O worker,
// direct I/O) and makes its engine file, which names the target in messages. False when the
// target's folder takes no new file: the target is then written where it stands.
bool openAside(OutputFileControl* control, int* fd) {
  FileDefinition* def = control->definition;
  const std::string replaced = replacedPathOf(def);
  if (replaced.empty()) return false;
  std::string temporary =
      createBeside(replaced, def->deleteAtEnd == 0, def->createPrivate != 0);
  if (temporary.empty()) {
    const int error = errno;
    if (error == EACCES || error == EPERM || error == EROFS) return false;
    vhperr_raise(kMsgOpen, 1024, 2, kInsertText, def->path, def->pathLength, kInsertSystemError,
                 &error, 4);
  }
  TemporaryRemover remover{temporary.c_str()};
  char* given = def->path;
  const int32_t givenLength = def->pathLength;
  struct RestorePath {
    FileDefinition* def;
    char* path;
    int32_t length;
    ~RestorePath() {
      def->path = path;
      def->pathLength = length;
    }
  } restore{def, given, givenLength};
  def->path = temporary.data();
  def->pathLength = static_cast<int32_t>(temporary.size());
  vhfile_open_path(def, O_WRONLY, 0, kMsgOpen, fd, nullptr);
  def->size = def->readableSize = 0;
  // Registered as a file the run made: clean-up after a failure closes and removes it.
  def->deleteAtEnd = 1;
  remover.path = nullptr;
  // From here on the file carries the target's own name (its messages, a compressed writer's
  // messages); the temporary name is kept beside it.
  def->path = given;
  def->pathLength = givenLength;
  EngineFile* file = vhfilstr(def, *fd);
  file->temporaryPath = static_cast<char*>(vhgtmef(static_cast<int64_t>(temporary.size()) + 1));
  std::memcpy(file->temporaryPath, temporary.c_str(), temporary.size() + 1);
  file->replacedPath = static_cast<char*>(vhgtmef(static_cast<int64_t>(replaced.size()) + 1));
  std::memcpy(file->replacedPath, replaced.c_str(), replaced.size() + 1);
  control->engineFile = file;
  control->ownsDescriptor = 1;
  control->cutAtClose = 0;
  return true;
}

// Ends a target written aside: its temporary file replaces the target when the run completed,
// else it goes. A failed close or rename removes it too and raises 7 with the target's name.
void closeAside(EngineFile* file, int completed) {
  TemporaryRemover remover{file->temporaryPath};
  vhfile_close(file);
  if (completed == 0) return;
  if (rename(file->temporaryPath, file->replacedPath) != 0) {
    const int error = errno;
    vhperr_raise(kMsgClose, 1024, 2, kInsertText, file->path, file->pathLength,
                 kInsertSystemError, &error, 4);
  }
  remover.path = nullptr;
}

}  // namespace

// Ends the run after a failed write on a descriptor handed over by number (standard output when
// the task names no target). A reader that went away (EPIPE) ends the run quietly with a failure
// status, as a Unix filter does; a full device and the file-size limit get their own messages;
// anything else is an I/O error with the system's reason. The file is named by its path, or
// "standard output" where it has none. Raising unwinds to the run, which removes its sortwork.
void vh_raise_output_write_error(const OutputFileControl* control, int error) {
  static constexpr char kStandardOutput[] = "standard output";
  const FileDefinition* def = control->definition;
  const char* name = kStandardOutput;
  int32_t length = static_cast<int32_t>(sizeof kStandardOutput - 1);
  if (def != nullptr && def->path != nullptr && def->pathLength > 0) {
    name = def->path;
    length = def->pathLength;
  }
  if (error == EPIPE) vhperr_raise(kMsgQuit, 1024, 0);
  if (error == ENOSPC) vhperr_raise(kMsgDiskFull, 1024, 1, kInsertText, name, length);
  if (error == EFBIG) vhperr_raise(kMsgFileSizeLimit, 1024, 1, kInsertText, name, length);
  vhperr_raise(kMsgNotSuccessful, 1024, 2, kInsertText, name, length, kInsertSystemError, &error,
               4);
}

namespace {

// The output buffer an output needs at least: a flush that is not the last writes whole blocks
// only, so the buffer holds a block and, behind it, the longest record with its framing (length
// header, terminators, alignment). A smaller VARNHOLT_OBUFF_SIZE is raised to this; less would
// leave a flush that writes nothing and an output that never takes the next record.
int32_t leastOutputBuffer(const FileDefinition* def, int32_t unit) {
  constexpr int64_t kFraming = 64;
  constexpr int64_t kLongestUnknown = 65535;
  const int64_t longest =
      def != nullptr && def->maxRecordLength > 0 ? def->maxRecordLength : kLongestUnknown;
  const int64_t u = unit > 0 ? unit : 1;
  const int64_t least = u + (longest + kFraming + u - 1) / u * u;
  return static_cast<int32_t>(std::min<int64_t>(least, INT32_MAX / 2));
}

}  // namespace

int32_t vh_output_buffer_size(int32_t defaultSize, int32_t ioBlockSize) {
  const char* value = std::getenv("VARNHOLT_OBUFF_SIZE");
  if (value == nullptr || *value == '\0') return defaultSize;
  const long long kib = std::strtoll(value, nullptr, 10);
  long long bytes = kib * 1024;
  if (bytes > INT32_MAX) bytes = INT32_MAX;
  bytes -= bytes % ioBlockSize;
  if (bytes < ioBlockSize) bytes = ioBlockSize;
  return static_cast<int32_t>(bytes);
}

int vh_check_keyed_output_exists(const FileDefinition* definition, const char* name,
                                 int32_t length) {
  if (definition->exists[0] != 0) return 1;
  errorWithName(kMsgKeyedMustExist, 32, name, length);
  return 0;
}

void vhofial(OutputList* outputs, OutputDescription* description) {
  int32_t count = 0;
  bool anyKind1 = false, anyCaller = false;
  for (OutputEntry* e = outputs->head; e != nullptr; e = e->next) ++count;
  description->outputCount = count;
  description->controls = static_cast<OutputFileControl**>(
      vhgtmps(sizeof(OutputFileControl*) * static_cast<size_t>(count > 0 ? count : 1)));
  int32_t i = 0;
  for (OutputEntry* e = outputs->head; e != nullptr; e = e->next, ++i) {
    const int type = vhgtotyp(e);
    if (type == 4) {
      anyCaller = true;
      continue;
    }
    anyKind1 = true;
    auto* control = static_cast<OutputFileControl*>(vhgtmps(sizeof(OutputFileControl)));
    control->kind = 1;
    control->optionWords[0] = 1;
    control->descriptor = -1;
    if (type == 1) {
      const TargetFilePart* file = vhopf_get_file(e);
      if (file->partitionScheme != nullptr) {
        // Written as partition files by the partitioner the record-processing set-up made.
        if (file->outputPartitioner == nullptr) vh_raise_not_built("not built: partitions of this target");
        control->partitioner = static_cast<OutputPartitioner*>(file->outputPartitioner);
        description->controls[i] = control;
        continue;
      }
      control->definition = static_cast<FileDefinition*>(file->engineFile);
      // A target on a server is written through its remote-file object; an XML target's
      // records become its document's text on the way there.
      if (file->serverConnection != nullptr && control->definition != nullptr) {
        control->objectIo = static_cast<VarnholtObjectIO*>(control->definition->objectIo);
        if (control->definition->xmlPresent != 0) {
          control->objectIo = vhxmloutput_server_io(control->definition->xmlWriter,
                                                    control->objectIo);
        } else if (control->definition->compression != 0) {
          // A compressed target: the compressing stream writes through the remote object.
          const FileDefinition* target = control->definition;
          control->objectIo = VarnholtCompressedObjectIO::overObject(
              target->compression, target->compressionLevel, control->objectIo, target->path,
              target->pathLength);
        }
      }
      control->bomBytes = file->bomBytes;
      control->bomLength = file->bomLength;
    } else if (type == 2) {
      // The program's buffer, writer or following stage, written through an object I/O whose
      // defaults fill a file definition of its own.
      const CallerTargetSpecification* supplied = vhtgt_caller_spec(e);
      if (supplied->kind < 1 || supplied->kind > 3) {
        const int32_t number = i + 1;
        vhperr_raise(kMsgTargetNotSupplied, 1024, 1, kInsertInteger, &number, 4);
      }
      control->objectIo = vh_new_caller_target_io(supplied);
      control->programBuffer = supplied->kind == 1 ? 1 : 0;
      auto* definition = static_cast<FileDefinition*>(vhgtmps(sizeof(FileDefinition)));
      vhoio_setup_file_block(definition, control->objectIo);
      control->definition = definition;
    } else {
      // Database targets are written by the stages of a planned run.
      vh_raise_not_built("not built: database targets");
    }
    description->controls[i] = control;
  }
  description->kind = anyKind1 ? 1 : anyCaller ? 2 : 0;
}

namespace {

// Ends the run with what a program-supplied target's object reports, else with 184.
[[noreturn]] void raiseObjectFailure(OutputFileControl* control) {
  vhobjfile_report(control->objectIo);
  const int error = EIO;
  vhperr_raise(kMsgNotSuccessful, 1024, 2, kInsertText, "", 0, kInsertSystemError, &error, 4);
}

// Opens a program-supplied target and gives it the engine's output buffer and the table in
// which the output record procedure notes where each record starts.
void prepareObjectTarget(OutputFileControl* control) {
  if (vhoio_open_output(control->objectIo) == 0) raiseObjectFailure(control);
  control->ownsDescriptor = 0;
  control->descriptor = -1;
  if (control->buffer.base == nullptr) {
    const int32_t capacity = std::max(vh_output_buffer_size(kDefaultOutputBuffer, 1),
                                      leastOutputBuffer(control->definition, 1));
    control->buffer.base = static_cast<char*>(vhgtmef(capacity));
    control->buffer.capacity = capacity;
  }
  control->buffer.start = control->buffer.base;
  control->buffer.length = 0;
  control->blockUnit = 1;
  if (control->addresses == nullptr) {
    auto* table = static_cast<RecordAddressTable*>(vhgtmef(sizeof(RecordAddressTable)));
    std::memset(table, 0, sizeof *table);
    table->base = static_cast<char**>(vhgtmef(sizeof(char*) * kObjectRecordsPerFlush));
    table->capacity = kObjectRecordsPerFlush;
    table->cursor = table->base;
    control->addresses = table;
    control->offsets =
        static_cast<int64_t*>(vhgtmef(sizeof(int64_t) * (kObjectRecordsPerFlush + 2)));
  }
}

// Hands one record set of the given bytes to a program-supplied target by the object's output
// mode: a writer takes it buffer by buffer, a following stage takes it whole, a caller's buffer
// region by region, where what does not fit is lost (warning 172, once). Returns the bytes the
// target took.
int64_t handOver(OutputFileControl* control, VarnholtRecordSet* set, int64_t length) {
  VarnholtObjectIO* object = control->objectIo;
  switch (object->outputMode()) {
    case 2:
      for (;;) {
        const int answer = vhoio_write_record_set(object, set);
        if (answer == 0) raiseObjectFailure(control);
        if (answer != 1) return length;
      }
    case 3: {
      int64_t taken = 0;
      for (;;) {
        BufferRegion region{};
        if (vhoio_get_buffer_region(object, &region) == 0) {
          vhoio_report_buffer_full(object);
          control->objectDone = 1;
          return taken;
        }
        int64_t used = 0;
        const bool all = set->copyOut(region.start, region.size, &used);
        region.used = used;
        object->commitBufferRegion(&region, all ? 0 : 1);
        taken += used;
        if (all) return taken;
      }
    }
    case 4: {
      const int answer = vhoio_pass_record_set(object, set, nullptr, nullptr, nullptr, nullptr);
      if (answer == 0) raiseObjectFailure(control);
      if (answer == 4) control->objectDone = 1;
      return length;
    }
    default:
      vhinterr("VHOFFLUSH", 2);
  }
}

// Records the target did not take count as dropped, not written.
void countDropped(OutputFileControl* control, double records, double bytes) {
  if (records <= 0 || control->levelInfo == nullptr || control->levelInfo->counters == nullptr) {
    return;
  }
  auto* stats = static_cast<OutputStatistics*>(control->levelInfo->counters);
  stats->recordsDropped += records;
  stats->recordsWritten -= records;
  stats->bytesDropped += bytes;
  stats->bytesWritten -= bytes;
}

// Hands the buffer's records to a program-supplied target, whole records only: records of one
// slot size as a fixed set, others by the starts the procedure noted (bytes in front of the
// first record, a file header, count as one record of their own).
void flushObjectTarget(OutputFileControl* control) {
  OutputBuffer& b = control->buffer;
  RecordAddressTable* table = control->addresses;
  if (b.length > 0) {
    if (table->mode == 2 && table->slotSize > 0 && b.length % table->slotSize == 0) {
      VarnholtFixedLenRecordSet set(b.start, b.length, table->slotSize);
      const int64_t taken = control->objectDone == 0 ? handOver(control, &set, b.length) : 0;
      countDropped(control, static_cast<double>((b.length - taken) / table->slotSize),
                   static_cast<double>(b.length - taken));
    } else {
      int64_t* offsets = control->offsets;
      int64_t n = 0;
      const int32_t noted = table->mode == 1 ? table->count : 0;
      if (noted == 0 || table->base[0] != b.start) offsets[n++] = 0;
      for (int32_t i = 0; i < noted; ++i) offsets[n++] = table->base[i] - b.start;
      offsets[n] = b.length;
      VarnholtVariableLenRecordSet set(b.start, offsets, n);
      const int64_t taken = control->objectDone == 0 ? handOver(control, &set, b.length) : 0;
      int64_t lost = 0;  // of the records the procedure noted
      for (int64_t i = n - noted; i < n; ++i) lost += offsets[i] >= taken ? 1 : 0;
      countDropped(control, static_cast<double>(lost), static_cast<double>(b.length - taken));
    }
  }
  b.start = b.base;
  b.length = 0;
  table->mode = 0;
  table->count = 0;
  table->cursor = table->base;
}

}  // namespace

void vhofxsi(OutputFileControl* control) {
  if (control->partitioner != nullptr) {
    outputpartitioner_prepare(control, control->partitioner);
    outputpartitioner_open_all_outputs(control->partitioner);
    return;
  }
  FileDefinition* def = control->definition;
  if (def == nullptr) reportInternalError(__FILE__, __LINE__);
  if (control->objectIo != nullptr) {
    prepareObjectTarget(control);
    return;
  }
  const int32_t unit = vh_block_size() > 0 ? vh_block_size() : kIoBlockSize;
  const bool appending = def->appendMode == 2;
  int fd = def->descriptorRecord->descriptor;
  if (def->path == nullptr) {
    control->ownsDescriptor = 0;
  } else if (writtenAside(def) && openAside(control, &fd)) {
    // Written under its temporary name; the engine file is made.
  } else if (def->deleteAtEnd != 0) {
    vhfile_open_path(def, O_WRONLY | O_CREAT | O_EXCL, def->createPrivate != 0 ? 0600 : 0666,
                     kMsgOpen, &fd, nullptr);
    def->size = 0;
    def->readableSize = 0;
    control->ownsDescriptor = 1;
  } else {
    int flags = appending ? O_RDWR : O_WRONLY;
    // An existing regular file whose contents are replaced is cut when the output closes, not
    // when it opens: a sort may write over its own input, which it has read whole before it
    // writes the first record. A compressed target's raw end is its compressor's: the
    // compressor empties the file just before its first write.
    const bool replaced = def->appendMode == 0;
    const bool regular = def->descriptorRecord->fileType == kFileRegular;
    control->cutAtClose = replaced && regular && def->compression == 0 ? 1 : 0;
    if (replaced && !regular) flags |= O_TRUNC;
    vhfile_open_path(def, flags, 0666, kMsgOpen, &fd, nullptr);
    if (def->appendMode == 0) def->size = def->readableSize = 0;
    control->ownsDescriptor = 1;
  }
  if (control->ownsDescriptor != 0 && control->engineFile == nullptr) {
    // The engine file registers the file: a failing call closes it, and deletes it when this
    // run created it.
    control->engineFile = vhfilstr(def, fd);
  }
  control->descriptor = fd;
  if (control->buffer.base == nullptr) {
    const int32_t capacity = std::max(vh_output_buffer_size(kDefaultOutputBuffer, unit),
                                      leastOutputBuffer(def, unit));
    control->buffer.base = static_cast<char*>(vhgtmef(capacity));
    control->buffer.capacity = capacity;
  }
  control->buffer.start = control->buffer.base;
  control->buffer.length = 0;
  control->sizeInBlocks = blocksOf(def->size, unit);
  control->blocksWritten = 0;
  control->blockUnit = unit;
  control->firstBlock = appending ? blocksOf(def->readableSize, unit) : 0;
  control->workerBlockSize = 0;
  if (control->levelInfo != nullptr && control->engineFile != nullptr) {
    const RecordProcessingSettings* settings = vhrpini_get_settings();
    const double records = settings != nullptr ? settings->estimatedRecords : 0;
    const OutputSizeEstimate estimate =
        vhofest(control->levelInfo, def, def->expectedSize, records, unit);
    if (estimate.wanted > 0) {
      control->pendingSpaceRequest = vhfile_start_extend(
          control->engineFile, static_cast<double>(estimate.wanted),
          static_cast<uint64_t>(reinterpret_cast<uintptr_t>(control)));
    }
  }
  if (!appending && def->inputType == kFormatMfVariable && control->levelInfo != nullptr &&
      control->levelInfo->code == kLevelOutputVariable) {
    // A Micro Focus variable file begins with its 128-byte file header.
    const auto* format = static_cast<const VariableOutputFormat*>(control->levelInfo->format);
    vh_variable_file_header(format->maximumLength, format->minimumLength,
                            reinterpret_cast<unsigned char*>(control->buffer.base));
    control->buffer.length = 128;
  }
  // A compressed target's raw tail is its compressor's to write again: the records start a new
  // member of their own.
  if (appending && def->compression == 0) {
    const int64_t partial = static_cast<int64_t>(def->readableSize) % unit;
    if (partial != 0) {
      const ssize_t got = pread(fd, control->buffer.base, static_cast<size_t>(partial),
                                static_cast<off_t>(control->firstBlock * unit));
      if (got != partial) {
        vhperr_raise(kMsgAppendReadBack, 1024, 1, kInsertText, def->path, def->pathLength);
      }
      control->buffer.length = partial;
    }
  }
  // A mark goes only at the start of the file: appending to a file with data adds none.
  if (control->bomLength > 0 && (!appending || def->readableSize == 0)) {
    std::memcpy(control->buffer.base + control->buffer.length, control->bomBytes,
                static_cast<size_t>(control->bomLength));
    control->buffer.length += control->bomLength;
  }
}

void vhofxchk(void* request, OutputDescription* description) {
  OutputFileControl* owner = nullptr;
  for (int32_t i = 0; i < description->outputCount && owner == nullptr; ++i) {
    OutputFileControl* c = description->controls[i];
    if (c == nullptr) continue;
    // A partitioned target's requests are its partitions'.
    owner = c->partitioner != nullptr
                ? outputpartitioner_find_output_of_request(request, c->partitioner)
                : c->pendingSpaceRequest == request ? c : nullptr;
  }
  if (owner == nullptr) vhinterr("VHOFXCHK", 1);
  double extended = 0;
  double total = 0;
  vhfxchk(static_cast<FileRequest*>(request), &extended, &total);
  owner->sizeInBlocks += static_cast<int64_t>(extended);
  owner->pendingSpaceRequest = nullptr;
}

void vhofflush(OutputFileControl* control, int final) {
  // A partitioned target's partitions write their buffers as they fill and at their close.
  if (control->partitioner != nullptr) return;
  if (control->objectIo != nullptr) {
    flushObjectTarget(control);
    return;
  }
  OutputBuffer& b = control->buffer;
  const int64_t unit = control->blockUnit;
  const int64_t amount = final != 0 ? b.length : b.length - b.length % unit;
  const bool positioned = control->definition != nullptr && control->definition->path != nullptr &&
                          control->definition->descriptorRecord->fileType == 0;
  // Written behind: the write in flight is checked first, whatever this flush writes; a final
  // flush ends the writer and writes the rest itself.
  if (control->behind != nullptr) {
    if (final != 0) {
      vhofwb_end(control, 1);
    } else {
      vhofwb_wait(control);
    }
  }
  if (amount > 0 && control->engineFile != nullptr) {
    // A write request of the engine file, checked: a full device asks the operator (201), a
    // file-size limit raises 520.
    const uint64_t block = positioned ? static_cast<uint64_t>(control->firstBlock +
                                                              control->blocksWritten + 1)
                                      : 0;
    if (control->behind != nullptr && final == 0 && vhofwb_owns_bytes(control) != 0) {
      FileRequest* request = vhfile_new_write(control->engineFile, block,
                                              static_cast<uint64_t>(amount), b.start, 0);
      vhofwb_hand_over(control, request, amount);
      control->blocksWritten += amount / unit;
      return;
    }
    FileRequest* request = vhfile_start_write(control->engineFile, block,
                                              static_cast<uint64_t>(amount), b.start, 0);
    vhfwrtp(request);
  } else {
    // A descriptor handed over by number is written as it is, each write once it takes bytes.
    int64_t done = 0;
    while (done < amount) {
      vh_wait_writable(control->descriptor);
      const ssize_t n = write(control->descriptor, b.start + done,
                              static_cast<size_t>(amount - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) vh_raise_output_write_error(control, n < 0 ? errno : ENOSPC);
      done += n;
    }
  }
  control->blocksWritten += amount / unit;
  const int64_t rest = b.length - amount;
  if (rest > 0) std::memmove(b.base, b.start + amount, static_cast<size_t>(rest));
  b.start = b.base;
  b.length = rest;
}

void vhofclose_keep_aside(OutputFileControl* control) {
  vhofwb_end(control, 1);
  if (control->engineFile == nullptr || control->engineFile->temporaryPath == nullptr) {
    vhofclose(control, 1);
    return;
  }
  EngineFile* file = control->engineFile;
  control->engineFile = nullptr;
  control->descriptor = -1;
  vhfile_close(file);
  control->keptAside = file;
}

void vh_wait_writable(int fd) {
  constexpr int kWakeMilliseconds = 250;
  const bool master = vhthread_is(vhthread_master()) == 1;
  for (;;) {
    struct pollfd wanted {fd, POLLOUT, 0};
    const int ready = poll(&wanted, 1, kWakeMilliseconds);
    if (ready > 0) return;
    if (ready < 0 && errno != EINTR) return;  // the write that follows reports the fault
    if (master && vhintr_poll() != 0) vhperr_raise(kMsgQuit, 1024, 0);
  }
}

void vhofclose(OutputFileControl* control, int completed) {
  // A write still in flight is waited for before the file closes; checked when the run completed.
  vhofwb_end(control, completed);
  if (control->partitioner != nullptr) {
    outputpartitioner_close_outputs(control->partitioner, completed);
    return;
  }
  if (control->keptAside != nullptr) {
    // Closed before; only its place is left to settle.
    EngineFile* file = control->keptAside;
    control->keptAside = nullptr;
    TemporaryRemover remover{file->temporaryPath};
    if (completed == 0) return;
    if (rename(file->temporaryPath, file->replacedPath) != 0) {
      const int error = errno;
      vhperr_raise(kMsgClose, 1024, 2, kInsertText, file->path, file->pathLength,
                   kInsertSystemError, &error, 4);
    }
    remover.path = nullptr;
    return;
  }
  if (control->objectIo != nullptr) {
    // The writer's last call, or the caller's length variable set; closed once.
    VarnholtObjectIO* object = control->objectIo;
    control->objectIo = nullptr;
    if (vhoio_close(object, nullptr, nullptr) == 0) {
      control->objectIo = object;
      raiseObjectFailure(control);
    }
    return;
  }
  if (control->engineFile != nullptr && control->engineFile->temporaryPath != nullptr) {
    EngineFile* file = control->engineFile;
    control->engineFile = nullptr;
    control->descriptor = -1;
    closeAside(file, completed);
    return;
  }
  if (control->engineFile != nullptr) {
    // A file replaced in place loses what its old contents held beyond the records written; a
    // run that fails before it closes its outputs leaves such a file as it stands.
    if (control->cutAtClose != 0 && completed != 0) control->engineFile->cutAtClose = 1;
    vhfile_close(control->engineFile);
  } else if (control->ownsDescriptor != 0 && control->descriptor >= 0) {
    close(control->descriptor);
  }
  control->engineFile = nullptr;
  control->descriptor = -1;
}

double vhofest_record_length(const RecLevelProcInfo* level) {
  auto blend = [](int32_t maximum, int32_t minimum) {
    const float spread = static_cast<float>(maximum - minimum);
    const int32_t c = minimum + static_cast<int32_t>(spread * 983.0f / (spread + 983.0f));
    return c <= 0 ? 3.0 : c + 2.0;
  };
  switch (level->code) {
    case kLevelOutputFixed: {
      const auto* fmt = static_cast<const FixedOutputFormat*>(level->format);
      return static_cast<double>(fmt->recordLength +
                                 vh_alignment_pad(fmt->recordLength, fmt->alignment));
    }
    case kLevelOutputStream: {
      const auto* fmt = static_cast<const StreamOutputFormat*>(level->format);
      return blend(fmt->maximumLength, fmt->minimumLength);
    }
    case kLevelOutputVariable: {
      const auto* fmt = static_cast<const VariableOutputFormat*>(level->format);
      return blend(fmt->maximumLength, fmt->minimumLength);
    }
    default:
      vhinterr("VHOFEST", 1);
  }
}

OutputSizeEstimate vhofest(const RecLevelProcInfo* level, const FileDefinition* definition,
                           double expectedSize, double estimatedRecords, int32_t blockUnit) {
  double wanted = 0;
  if (expectedSize > 0) {
    wanted = expectedSize / blockUnit;
  } else {
    wanted = vhofest_record_length(level) * (estimatedRecords / blockUnit);
  }
  double there = 0;
  if (definition->deleteAtEnd != 0) {
    there = definition->size / blockUnit;
  } else {
    there = definition->size / blockUnit - (definition->readableSize / blockUnit + 1);
    if (there < 0) there = 0;
  }
  if (wanted > there) {
    return {static_cast<int64_t>(wanted - there), static_cast<int64_t>(there)};
  }
  return {0, 0};
}

void vh_outputs_check_direct_io(RunOutputDescription* outputs) {
  const char* value = std::getenv("VARNHOLT_DIRECT");
  long bits = 7;
  if (value != nullptr && *value != '\0') {
    bits = std::strtol(value, nullptr, 10);
    if (bits >= 8) bits = 7;
  }
  if (outputs == nullptr || outputs->outputKind != kRunOutputFiles) return;
  for (PerTargetRecord* t = outputs->outputSet.outputs; t != nullptr; t = t->next) {
    TargetFilePart* file = vhopf_get_file(t->entry);
    if (file == nullptr || file->engineFile == nullptr) continue;
    auto* def = static_cast<FileDefinition*>(file->engineFile);
    if (def->path == nullptr || def->descriptorRecord->fileType != 0) continue;
    if (def->directWanted != 0 && def->appendMode != 2 && (bits & 4) != 0) def->direct = 1;
  }
}

void vhofpbm_save_pending(OutputDescription* outputs, OutputSaveArea* save) {
  for (int32_t i = 0; i < outputs->outputCount; ++i) {
    OutputFileControl* c = outputs->controls[i];
    if (c == nullptr || c->kind != 1) continue;
    if (c->partitioner != nullptr) {
      // A partitioned target's own buffer stays empty; its partitions keep theirs, the whole
      // units of all but the current one written now.
      outputpartitioner_flush_other_buffers(c->partitioner);
      save->lengths[i] = 0;
      continue;
    }
    std::memcpy(save->buffers[i], c->buffer.start, static_cast<size_t>(c->buffer.length));
    save->lengths[i] = c->buffer.length;
    c->buffer.length = 0;
  }
}

void vhofpbm(OutputDescription* outputs, OutputSaveArea* save) {
  for (int32_t i = 0; i < outputs->outputCount; ++i) {
    OutputFileControl* c = outputs->controls[i];
    if (c == nullptr || c->kind != 1) continue;
    if (c->partitioner != nullptr) {
      outputpartitioner_flush_other_buffers(c->partitioner);
      continue;
    }
    if (save->lengths[i] > c->buffer.capacity) vhinterr("VHOFPBM", 1);
    c->buffer.start = c->buffer.base;
    std::memcpy(c->buffer.base, save->buffers[i], static_cast<size_t>(save->lengths[i]));
    c->buffer.length = save->lengths[i];
  }
}
