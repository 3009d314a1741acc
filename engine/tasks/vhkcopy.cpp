// The copy's kernel road; see vhkcopy.h.
#include "engine/tasks/vhkcopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/api/vherrframe.h"
#include "engine/api/vhintr.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/fields/vhfldsep.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhcopyout.h"
#include "engine/records/vhlinecut.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhoupfn.h"
#include "engine/records/vhoutfmt.h"
#include "engine/records/vhrecproc.h"
#include "engine/sort/vhfbfc.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhstep.h"
#include "engine/sort/vhworker.h"
#include "engine/tasks/vhppctl.h"
#include "engine/tasks/vhrpini.h"

namespace {

constexpr int kMsgQuitRun = 77;
constexpr int kMsgWriteFailed = 75;  // unable to write to file "%.*s"
// One transfer between interrupt polls.
constexpr int64_t kTransferBytes = int64_t{64} << 20;

bool regularFile(int fd, int64_t* size) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = static_cast<int64_t>(st.st_size);
  return true;
}

bool selectionIsIdle(const SelectionBlock& s) {
  return s.preSkip == 0 && s.preStopAfter == 0 && s.postSkip == 0 && s.postStopAfter == 0 &&
         s.dropBlank == 0 && s.condition == nullptr;
}

// The single input: a fixed-record regular file, not read yet, whose records pass as they
// stand. Answers its record length, else 0.
int32_t plainFixedInput(const FileBlockReadState* read) {
  const FileInputList* list = read->inputs;
  if (list == nullptr || list->count != 1 || list->current != 0 || read->pending != 0 ||
      read->endOfInput != 0)
    return 0;
  const FileInputEntry& e = list->entries[0];
  if (e.open == 0 || e.finished != 0 || e.unitsRead != 0 || e.position != 1) return 0;
  return vh_plain_fixed_entry(read, e);
}

}  // namespace

int32_t vh_plain_fixed_entry(const FileBlockReadState* read, const FileInputEntry& e) {
  if (read->variable != 0 || !selectionIsIdle(read->sourceBlock.selection) ||
      e.compression != 0 || e.decompressor != nullptr || e.objectIo != nullptr ||
      e.inputReformat != nullptr || e.dropBlank != 0 || e.stopAfter != 0 || e.bomSkip != 0)
    return 0;
  const RecLevelProcInfo* info = e.recordLevel;
  if (info == nullptr || info->code != kLevelInputFixed || info->headerLength != 0 ||
      info->inputRecordProcedure != reinterpret_cast<void*>(vhbrrff))
    return 0;
  const auto* f = static_cast<const FixedInputFormat*>(info->format);
  if (f->prefixLength != 0 || f->recordsToSkip != 0 || f->unblocked == 0 || f->alignment > 1 ||
      f->lengthAdjustment != 0 || f->indexedExtension != nullptr ||
      f->relativeExtension != nullptr || f->delimited != nullptr || f->recordLength <= 0)
    return 0;
  return f->recordLength == read->recordLength ? f->recordLength : 0;
}

int vh_records_pass_idle(const RecordProcessingControl* control) {
  if (control == nullptr || control->selection != nullptr ||
      control->fetchSelection != nullptr || control->anyInputLimits != 0 ||
      control->inputLimits != nullptr ||
      (control->inputReformats != nullptr && control->inputReformats[0] != nullptr) ||
      (control->settings != nullptr && control->settings->limitsActive != 0) ||
      (control->reservation != nullptr && control->reservation->anyOutputHook != 0))
    return 0;
  return control->inputSelection == nullptr || selectionIsIdle(*control->inputSelection) ? 1 : 0;
}

namespace {

// The single target's file: a regular file of the file system written from its first byte,
// replaced or new, without compression, partitions, blocks or a caller's buffer.
bool plainTargetFile(const FileOutputs* f) {
  if (f == nullptr || f->count != 1 || f->controls == nullptr) return false;
  const OutputFileControl* out = f->controls[0];
  if (out == nullptr || out->partitioner != nullptr || out->objectIo != nullptr ||
      out->programBuffer != 0 || out->addresses != nullptr || out->bomLength != 0 ||
      out->buffer.length != 0 || out->firstBlock != 0 || out->blocksWritten != 0 ||
      out->keptAside != nullptr)
    return false;
  const EngineFile* file = out->engineFile;
  const FileDefinition* def = out->definition;
  if (file == nullptr || def == nullptr || file->direct != 0 || file->compressed != 0 ||
      file->workerServed != 0 || file->objectIo != nullptr || file->partitionWriter != nullptr ||
      file->xmlWriter != nullptr || file->tape != nullptr || file->writeLimitPosition >= 0 ||
      file->currentPosition != 1 || file->fileType != kFileRegular)
    return false;
  return def->appendMode == 0 && def->compression == 0 && def->remoteName == nullptr &&
         def->startPosition <= 1;
}

}  // namespace

int vh_plain_fixed_target(const FileOutputs* f, int32_t length) {
  if (!plainTargetFile(f) || f->variable != 0) return 0;
  if (f->procedures[0] != reinterpret_cast<void*>(vhftofr)) return 0;
  const RecLevelProcInfo* level = f->levels[0];
  if (level == nullptr || level->code != kLevelOutputFixed || level->recordSelection != nullptr ||
      level->reportHolder != nullptr)
    return 0;
  const auto* fmt = static_cast<const FixedOutputFormat*>(level->format);
  if (fmt->recordLength != length || fmt->reformatPlan != nullptr ||
      fmt->derivedChain != nullptr || fmt->evaluationList != nullptr ||
      fmt->selection != nullptr || vh_alignment_pad(length, fmt->alignment) != 0 ||
      (fmt->unblocked == 0 && fmt->blockSize >= length))
    return 0;
  SourceGeometry g{};
  vh_source_geometry(f->processing, &g);
  return g.variable == 0 && g.dataOffset == 0 && g.recordLength == length &&
                 vh_geometry_reseparates(g, fmt->fieldSeparator) == 0
             ? 1
             : 0;
}

void vh_plain_target_written(FileOutputs* f, int64_t records, int32_t length) {
  const int64_t bytes = records * length;
  auto* stats = static_cast<OutputStatistics*>(f->levels[0]->counters);
  if (stats != nullptr) {
    stats->recordsWritten += static_cast<double>(records);
    stats->bytesWritten += static_cast<double>(bytes);
    stats->largestLength = std::max(stats->largestLength, length);
  }
  EngineFile* file = f->controls[0]->engineFile;
  file->currentPosition = file->nextPosition = 1.0 + static_cast<double>(bytes);
}

namespace {

// ---- the lines road ----------------------------------------------------------------------

// The bounds a line must keep to pass unchanged from the inputs to the target: no cut, no pad,
// and (where NUL characters are passed over at a record's start) no NUL first.
struct LineBounds {
  int64_t shortest;
  int64_t longest;
  int32_t nulFirstChanges;
};

// An input organisation whose records are its lines as they stand: LF-terminated stream records
// of single-byte characters, without a file header, skipped records, alignment, fields whose
// enclosures could hold a terminator, or an over-long record still open. Narrows the bounds.
bool plainLineInput(const RecLevelProcInfo* info, LineBounds* bounds) {
  if (info == nullptr || info->code != kLevelInputStream || info->headerLength != 0 ||
      info->inputRecordProcedure != reinterpret_cast<void*>(vhbrrfs) || info->format == nullptr)
    return false;
  const auto* f = static_cast<const StreamInputFormat*>(info->format);
  if (f->width > 1 || f->alignment > 1 || f->recordsToSkip != 0 || f->delimited != nullptr ||
      (f->carry != nullptr && f->carry->bytes != 0) || f->maxLength < 0)
    return false;
  const bool lf = f->terminatorKind == 4
                      ? f->terminators != nullptr && f->terminators->count == 1 &&
                            f->terminators->entries[0] == '\n'
                      : f->terminatorKind == 5 && f->literalLength == 1 && f->literal[0] == '\n';
  if (!lf) return false;
  bounds->shortest = std::max<int64_t>(bounds->shortest, f->minLength);
  bounds->longest = std::min<int64_t>(bounds->longest, f->maxLength);
  // The cut passes over NUL characters at a record's start only among terminator characters.
  if (f->terminatorKind == 4 && f->keepNul == 0) bounds->nulFirstChanges = 1;
  return true;
}

// The single target: stream records of single-byte characters ended by the one byte terminator
// whose writer copies each record as it is (no reformat, selection, report, header line,
// alignment or change of field separators). Narrows the bounds.
bool plainLineTarget(const FileOutputs* f, LineBounds* bounds, uint8_t terminator = '\n') {
  if (!plainTargetFile(f) || f->procedures[0] != reinterpret_cast<void*>(vhctosr)) return false;
  const RecLevelProcInfo* level = f->levels[0];
  if (level == nullptr || level->code != kLevelOutputStream || level->recordSelection != nullptr ||
      level->reportHolder != nullptr || level->format == nullptr)
    return false;
  const auto* fmt = static_cast<const StreamOutputFormat*>(level->format);
  if (fmt->terminatorKind != 5 || fmt->terminatorLength != 1 || fmt->terminatorString == nullptr ||
      static_cast<uint8_t>(fmt->terminatorString[0]) != terminator || fmt->width > 1 ||
      fmt->alignment > 1 ||
      fmt->reformatPlan != nullptr || fmt->derivedChain != nullptr ||
      fmt->evaluationList != nullptr || fmt->header != nullptr || fmt->selection != nullptr ||
      fmt->maximumLength < 0)
    return false;
  SourceGeometry g{};
  vh_source_geometry(f->processing, &g);
  if (vh_geometry_reseparates(g, fmt->fieldSeparator) != 0) return false;
  bounds->shortest = std::max<int64_t>(bounds->shortest, fmt->minimumLength);
  bounds->longest = std::min<int64_t>(bounds->longest, fmt->maximumLength);
  return true;
}

// An input read from its first byte as the file stands: not standard input opened anew (its
// records start behind the task text), compressed, reshaped, limited or fed by the caller.
bool inputEntryIsPlain(const FileInputEntry& e) {
  return e.finished == 0 && e.unitsRead == 0 && e.compression == 0 && e.decompressor == nullptr &&
         e.objectIo == nullptr && e.inputReformat == nullptr && e.dropBlank == 0 &&
         e.stopAfter == 0 && e.bomSkip == 0 && e.peekedOpen == 0 && e.peeked == nullptr &&
         e.name != nullptr && std::strcmp(e.name, "/dev/stdin") != 0;
}

// 1 when a file of size bytes ends with a line feed or is empty; pread keeps the offset.
bool endsWithLineFeed(int fd, int64_t size) {
  if (size == 0) return true;
  unsigned char last = 0;
  for (;;) {
    const ssize_t n = pread(fd, &last, 1, static_cast<off_t>(size - 1));
    if (n < 0 && errno == EINTR) continue;
    return n == 1 && last == '\n';
  }
}

// A descriptor closed when it goes out of scope.
struct Descriptor {
  explicit Descriptor(int d) : fd(d) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  int fd;
};

// What the lines of one input came to.
struct LineTally {
  double records = 0;
  double bytes = 0;  // without terminators
  int64_t longest = 0;
  int64_t shortest = INT64_MAX;
};

// The kernel's copy of one input's bytes to their place in the target (the lines road's step on
// a CPU worker), made while the copying thread counts the input's lines.
struct LineKernelCopy {
  int from;
  int target;
  int64_t size;
  loff_t to;                    // the input's first byte's place in the target
  std::atomic<int32_t> stop{0};  // the lines would not pass: the copy is of no use
  int32_t failed = 0;            // the kernel refused the copy or a transfer failed
  int32_t refused = 0;           // the kernel copies nothing between these files (another file
                                 // system): the copying thread writes the bytes itself
};

// Ends a run that unwinds while the kernel copies on a worker: the copy stops at its next
// transfer and the CPU workers end before the copy's description goes.
struct LineCopyGuard {
  LineKernelCopy* copy;
  bool owed = true;
  ~LineCopyGuard() {
    if (!owed) return;
    copy->stop.store(1, std::memory_order_relaxed);
    vh_workers_end_kind(kWorkerCpu);
  }
};

// Counts the lines of one input of size bytes, a step at a time through the buffer, with the line
// cut's wide scan. Answers false as soon as a line would not pass unchanged (out of the bounds, a
// NUL first where it would be passed over, the last line without terminator), a read fails or
// the copy has failed.
bool countInputLines(int fd, int64_t size, unsigned char* buffer, int64_t step,
                     const LineBounds& bounds, const LineKernelCopy& copy, LineTally* tally) {
  int64_t from = 0;
  LineCount count{};
  count.terminator = '\n';
  count.nulFirstStops = bounds.nulFirstChanges != 0;
  while (from < size) {
    if (vhintr_poll() != 0) vhperr_raise(kMsgQuitRun, 1024, 0);
    const auto want = static_cast<size_t>(std::min<int64_t>(size - from, step));
    const ssize_t n = pread(fd, buffer, want, static_cast<off_t>(from));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // a fault, or an input that shrank
    if (!vh_count_lines(count, buffer, buffer + n)) return false;
    if (count.longest > bounds.longest || count.open > bounds.longest ||
        (count.lines > 0 && count.shortest < bounds.shortest))
      return false;
    if (std::atomic_ref<const int32_t>(copy.failed).load(std::memory_order_acquire) != 0 &&
        std::atomic_ref<const int32_t>(copy.refused).load(std::memory_order_relaxed) == 0)
      return false;
    from += n;
  }
  if (count.open != 0) return false;  // the last line has no terminator: its own messages
  tally->records = static_cast<double>(count.lines);
  tally->bytes = static_cast<double>(size - count.lines);
  tally->longest = count.longest;
  tally->shortest = count.shortest;
  return true;
}

// Writes one input of size bytes into the target from byte `at` on, a step at a time through the
// buffer; *to is then its end. Answers false when a transfer fails.
bool writeInput(int fd, int64_t size, int target, loff_t at, unsigned char* buffer, int64_t step,
                loff_t* to) {
  for (int64_t from = 0; from < size;) {
    if (vhintr_poll() != 0) vhperr_raise(kMsgQuitRun, 1024, 0);
    const auto want = static_cast<size_t>(std::min<int64_t>(size - from, step));
    const ssize_t n = pread(fd, buffer, want, static_cast<off_t>(from));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // a fault, or an input that shrank
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = pwrite(target, buffer + done, static_cast<size_t>(n - done),
                               static_cast<off_t>(at));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
      at += w;
    }
    from += n;
  }
  *to = at;
  return true;
}

// Copies one input of size bytes into the target at *to: the kernel copies its bytes as they
// stand (on a CPU worker when the run has one) while this thread counts its lines. Answers false
// when a line would not pass unchanged or a transfer fails: the record road then starts over.
bool copyInputLines(int fd, int64_t size, int target, loff_t* to, unsigned char* buffer,
                    int64_t step, const LineBounds& bounds, LineTally* tally) {
  LineKernelCopy copy;
  copy.from = fd;
  copy.target = target;
  copy.size = size;
  copy.to = *to;
  LineCopyGuard guard{&copy};
  // The run's parallel plan decides whether a CPU worker copies (made here when not yet).
  vhppctl_is_parallel();
  StepContext* kernel = vh_start_phase1_step(kStepLineCopy, &copy);
  const bool counted = countInputLines(fd, size, buffer, step, bounds, copy, tally);
  if (!counted) copy.stop.store(1, std::memory_order_relaxed);
  vh_wait_step(kernel);
  guard.owed = false;
  while (StepContext* done = vh_take_step_completion()) {
    int32_t type = 0;
    void* node = nullptr;
    vhPh1CpuCheck(done, &type, &node);
    if (type != kStepLineCopy) vhinterr("VHKCOPY", 1);
  }
  if (counted && copy.refused != 0) return writeInput(fd, size, target, *to, buffer, step, to);
  *to += size;
  return counted && copy.failed == 0;
}

}  // namespace

void vh_step_line_copy(StepContext* context) {
  auto* copy = static_cast<LineKernelCopy*>(context->workNode);
  loff_t from = 0;
  loff_t to = copy->to;
  while (from < copy->size && copy->stop.load(std::memory_order_relaxed) == 0) {
    const auto want = static_cast<size_t>(std::min<int64_t>(copy->size - from, kLineCopyTransfer));
    const ssize_t n = copy_file_range(copy->from, &from, copy->target, &to, want, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A refusal of the first transfer leaves the copy to the copying thread; a later fault or
      // an input that shrank lets the record road start over.
      const int error = n < 0 ? errno : 0;
      if (from == 0 && (error == EXDEV || error == EINVAL || error == EOPNOTSUPP ||
                        error == ENOSYS)) {
        std::atomic_ref<int32_t>(copy->refused).store(1, std::memory_order_relaxed);
      }
      std::atomic_ref<int32_t>(copy->failed).store(1, std::memory_order_release);
      break;
    }
  }
  context->status = 42;
}

int vh_kernel_copy_possible(const FileBlockReadState* read, const FileOutputs* outputs,
                            const RecordProcessingControl* control) {
  if (read == nullptr || vh_records_pass_idle(control) == 0) return 0;
  const int32_t length = plainFixedInput(read);
  if (length == 0 || vh_plain_fixed_target(outputs, length) == 0) return 0;
  int64_t inSize = 0;
  int64_t outSize = 0;
  // An input of whole records only: a cut-short last record has its own messages.
  if (!regularFile(read->inputs->entries[0].fd, &inSize) || inSize % length != 0) return 0;
  return regularFile(outputs->controls[0]->engineFile->descriptor, &outSize) ? 1 : 0;
}

int vh_kernel_copy(FileBlockReadState* read, FileOutputs* outputs) {
  FileInputEntry& e = read->inputs->entries[0];
  OutputFileControl* out = outputs->controls[0];
  EngineFile* file = out->engineFile;
  int64_t size = 0;
  if (!regularFile(e.fd, &size)) return 0;
  loff_t from = 0;
  loff_t to = 0;
  while (from < size) {
    if (vhintr_poll() != 0) vhperr_raise(kMsgQuitRun, 1024, 0);
    const auto want = static_cast<size_t>(std::min<int64_t>(size - from, kTransferBytes));
    const ssize_t n = copy_file_range(e.fd, &from, file->descriptor, &to, want, 0);
    if (n < 0 && errno == EINTR) continue;
    // A refusal, a fault or an input that shrank: the record-by-record copy starts over.
    if (n <= 0) return 0;
  }
  if (lseek(file->descriptor, static_cast<off_t>(to), SEEK_SET) < 0) return 0;
  // The records as the reading and the writer would have booked them.
  const int32_t length = read->recordLength;
  const double records = static_cast<double>(size / length);
  auto* in = static_cast<InputCounters*>(e.recordLevel->counters);
  in->recordsRead += records;
  in->bytesRead += static_cast<double>(size);
  in->longestRead = std::max(in->longestRead, length);
  in->longestDelivered = std::max(in->longestDelivered, length);
  read->recordsKept += records;
  auto* stats = static_cast<OutputStatistics*>(outputs->levels[0]->counters);
  if (stats != nullptr) {
    stats->recordsWritten += records;
    stats->bytesWritten += static_cast<double>(size);
    if (records > 0) stats->largestLength = std::max(stats->largestLength, length);
  }
  file->currentPosition = file->nextPosition = 1.0 + static_cast<double>(to);
  e.position = 1.0 + static_cast<double>(from);
  read->endOfInput = 1;
  read->status = kAllInputEnded;
  return 1;
}

int vh_line_copy_possible(const FileBlockReadState* read, const FileOutputs* outputs,
                          const RecordProcessingControl* control) {
  if (read == nullptr || vh_records_pass_idle(control) == 0 || read->pending != 0 || read->endOfInput != 0 ||
      read->buffer == nullptr || read->room <= 0 || !selectionIsIdle(read->sourceBlock.selection))
    return 0;
  const FileInputList* list = read->inputs;
  if (list == nullptr || list->count < 1 || list->current != 0) return 0;
  LineBounds bounds{0, INT32_MAX, 0};
  for (int32_t i = 0; i < list->count; ++i) {
    const FileInputEntry& e = list->entries[i];
    if (!inputEntryIsPlain(e) || !plainLineInput(e.recordLevel, &bounds)) return 0;
    // The first input is open; the others open as the copy reaches them.
    if ((i == 0) != (e.open != 0) || (i == 0 && e.position != 1)) return 0;
    struct stat st {};
    if (i == 0 ? fstat(e.fd, &st) != 0 : stat(e.name, &st) != 0) return 0;
    if (!S_ISREG(st.st_mode)) return 0;
  }
  if (!plainLineTarget(outputs, &bounds) || bounds.shortest > bounds.longest) return 0;
  int64_t outSize = 0;
  // Only an empty target can be started over by the record road.
  if (!regularFile(outputs->controls[0]->engineFile->descriptor, &outSize) || outSize != 0)
    return 0;
  // A last line without terminator has its own messages: the record road reports it.
  const FileInputEntry& first = list->entries[0];
  int64_t size = 0;
  return regularFile(first.fd, &size) && endsWithLineFeed(first.fd, size) ? 1 : 0;
}

int vh_line_copy(FileBlockReadState* read, FileOutputs* outputs) {
  FileInputList* list = read->inputs;
  OutputFileControl* out = outputs->controls[0];
  EngineFile* file = out->engineFile;
  LineBounds bounds{0, INT32_MAX, 0};
  for (int32_t i = 0; i < list->count; ++i) plainLineInput(list->entries[i].recordLevel, &bounds);
  plainLineTarget(outputs, &bounds);
  unsigned char* buffer = read->buffer + read->carry;
  const int64_t step = vh_read_step(read->room, kLineCopyStep);
  std::vector<LineTally> tallies(static_cast<size_t>(list->count));
  loff_t to = 0;
  bool done = true;
  for (int32_t i = 0; i < list->count && done; ++i) {
    FileInputEntry& e = list->entries[i];
    // The first input is the list's own; a later one is opened here (and closed also when an
    // interrupt ends the run) and again by the record road, which reports its faults.
    const Descriptor later(i == 0 ? -1 : open(e.name, O_RDONLY | O_CLOEXEC));
    const int fd = i == 0 ? e.fd : later.fd;
    int64_t size = 0;
    done = regularFile(fd, &size) && endsWithLineFeed(fd, size) &&
           copyInputLines(fd, size, file->descriptor, &to, buffer, step, bounds,
                          &tallies[static_cast<size_t>(i)]);
  }
  // What was written goes: the record road writes the target from its first byte again.
  if (!done || lseek(file->descriptor, static_cast<off_t>(to), SEEK_SET) < 0) {
    if (ftruncate(file->descriptor, 0) != 0 || lseek(file->descriptor, 0, SEEK_SET) != 0) {
      const int32_t error = errno;
      vhperr_raise(kMsgWriteFailed, 1024, 2, kInsertText, file->path, file->pathLength,
                   kInsertSystemError, &error, 4);
    }
    return 0;
  }
  // The records as each input's cut and the writer would have booked them.
  double records = 0;
  double bytes = 0;
  int64_t longest = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    const LineTally& t = tallies[static_cast<size_t>(i)];
    auto* in = static_cast<InputCounters*>(list->entries[i].recordLevel->counters);
    in->recordsRead += t.records;
    in->bytesRead += t.bytes;
    if (t.records > 0) {
      in->longestRead = std::max(in->longestRead, static_cast<int32_t>(t.longest));
      in->longestDelivered = std::max(in->longestDelivered, static_cast<int32_t>(t.longest));
    }
    records += t.records;
    bytes += t.bytes;
    longest = std::max(longest, t.longest);
  }
  read->recordsKept += records;
  auto* stats = static_cast<OutputStatistics*>(outputs->levels[0]->counters);
  if (stats != nullptr) {
    stats->recordsWritten += records;
    stats->bytesWritten += bytes;
    if (records > 0) {
      stats->largestLength = std::max(stats->largestLength, static_cast<int32_t>(longest));
    }
  }
  file->currentPosition = file->nextPosition = 1.0 + static_cast<double>(to);
  FileInputEntry& first = list->entries[0];
  int64_t size = 0;
  if (regularFile(first.fd, &size)) first.position = 1.0 + static_cast<double>(size);
  read->endOfInput = 1;
  read->status = kAllInputEnded;
  return 1;
}

int vh_plain_line_target(const FileOutputs* f, uint8_t terminator, int32_t shortest,
                         int32_t longest) {
  LineBounds bounds{shortest, longest, 0};
  return plainLineTarget(f, &bounds, terminator) && bounds.shortest == shortest &&
                 bounds.longest == longest
             ? 1
             : 0;
}

void vh_plain_lines_written(FileOutputs* f, int64_t lines, int64_t bytes, int32_t longest) {
  auto* stats = static_cast<OutputStatistics*>(f->levels[0]->counters);
  if (stats != nullptr) {
    // The writer counts each line's data, without its terminator.
    stats->recordsWritten += static_cast<double>(lines);
    stats->bytesWritten += static_cast<double>(bytes - lines);
    if (lines > 0) stats->largestLength = std::max(stats->largestLength, longest);
  }
  EngineFile* file = f->controls[0]->engineFile;
  file->currentPosition = file->nextPosition = 1.0 + static_cast<double>(bytes);
}
