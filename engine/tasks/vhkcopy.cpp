// The copy's kernel road; see vhkcopy.h.
#include "engine/tasks/vhkcopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/api/vhintr.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/fields/vhfldsep.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhcopyout.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhoupfn.h"
#include "engine/records/vhoutfmt.h"
#include "engine/records/vhrecproc.h"
#include "engine/sort/vhfbfc.h"
#include "engine/sort/vhsrcin.h"
#include "engine/tasks/vhrpini.h"

namespace {

constexpr int kMsgQuitRun = 77;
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

// The single input: a fixed-record regular file without prefix, skip, blocks, alignment,
// header, limits, reformat, mark or decompression. Answers its record length, else 0.
int32_t plainFixedInput(const FileBlockReadState* read) {
  const FileInputList* list = read->inputs;
  if (list == nullptr || list->count != 1 || list->current != 0 || read->variable != 0 ||
      read->pending != 0 || read->endOfInput != 0 || !selectionIsIdle(read->sourceBlock.selection))
    return 0;
  const FileInputEntry& e = list->entries[0];
  if (e.open == 0 || e.finished != 0 || e.unitsRead != 0 || e.position != 1 ||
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

// The single target: a fixed-record regular file written from its first byte, replaced or
// new, whose writer copies each record of the given length as it is.
bool plainFixedTarget(const FileOutputs* f, int32_t length) {
  if (f == nullptr || f->count != 1 || f->controls == nullptr || f->variable != 0) return false;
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
  if (def->appendMode != 0 || def->compression != 0 || def->remoteName != nullptr ||
      def->startPosition > 1)
    return false;
  if (f->procedures[0] != reinterpret_cast<void*>(vhftofr)) return false;
  const RecLevelProcInfo* level = f->levels[0];
  if (level == nullptr || level->code != kLevelOutputFixed || level->recordSelection != nullptr ||
      level->reportHolder != nullptr)
    return false;
  const auto* fmt = static_cast<const FixedOutputFormat*>(level->format);
  if (fmt->recordLength != length || fmt->reformatPlan != nullptr ||
      fmt->derivedChain != nullptr || fmt->evaluationList != nullptr ||
      fmt->selection != nullptr || vh_alignment_pad(length, fmt->alignment) != 0 ||
      (fmt->unblocked == 0 && fmt->blockSize >= length))
    return false;
  SourceGeometry g{};
  vh_source_geometry(f->processing, &g);
  return g.variable == 0 && g.dataOffset == 0 && g.recordLength == length &&
         vh_reseparation_needed(g.single, fmt->fieldSeparator) == 0;
}

}  // namespace

int vh_kernel_copy_possible(const FileBlockReadState* read, const FileOutputs* outputs,
                            const RecordProcessingControl* control) {
  if (read == nullptr || control == nullptr || control->selection != nullptr ||
      control->fetchSelection != nullptr || control->anyInputLimits != 0 ||
      control->inputLimits != nullptr ||
      (control->inputReformats != nullptr && control->inputReformats[0] != nullptr) ||
      (control->settings != nullptr && control->settings->limitsActive != 0) ||
      (control->reservation != nullptr && control->reservation->anyOutputHook != 0))
    return 0;
  if (control->inputSelection != nullptr && !selectionIsIdle(*control->inputSelection)) return 0;
  const int32_t length = plainFixedInput(read);
  if (length == 0 || !plainFixedTarget(outputs, length)) return 0;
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
