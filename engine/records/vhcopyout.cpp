// File outputs of the copy and the direct merge; see vhcopyout.h.
#include "engine/records/vhcopyout.h"

#include "engine/reports/vhrptout.h"

#include "engine/partitions/OutputPartitioner.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/vhofwb.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhoutfmt.h"
#include "engine/definitions/vhrecsel.h"
#include "engine/tasks/vhrpini.h"
#include "engine/tasks/vhselopt.h"

namespace {
constexpr int kMsgQuitRun = 77;  // QUIT: ends the run at the severity of a terminating error
}  // namespace

void vh_open_file_outputs(FileOutputs* f, TaskDefinition* task,
                          const RecordProcessingControl* control) {
  int32_t failed = 0;
  for (OutputEntry* e = task->outputList.head; e != nullptr; e = e->next) {
    if (vhgtotyp(e) == 1 && vhopf_open(e, task) != 1) ++failed;
  }
  // A target that cannot be opened (already there, no access) has been reported; the run ends
  // as a failure, so that no caller takes it for a completion with warnings.
  if (failed != 0) vhperr_raise(kMsgQuitRun, 1024, 0);
  OutputDescription description{};
  vhofial(&task->outputList, &description);
  f->processing = control->processingInfo;
  f->count = control->outputCount;
  f->controls = description.controls;
  f->levels = control->outputLevelInfo;
  f->procedures = control->outputProcedures;
  const int32_t slots = f->count > 0 ? f->count : 1;
  f->records = static_cast<RecordInstance*>(
      vhgtmef(static_cast<int64_t>(sizeof(RecordInstance)) * slots));
  std::memset(f->records, 0, sizeof(RecordInstance) * static_cast<size_t>(slots));
  for (int32_t i = 0; i < f->count; ++i) {
    OutputFileControl* out = f->controls[i];
    // A target the caller fetches from beside files takes the sort core's road
    // (vhsort_run), never these outputs.
    if (out == nullptr) vhinterr("VHCOPYOUT", 1);
    out->levelInfo = f->levels[i];
    f->records[i].targetIndex = i;
    vhofxsi(out);
  }
}

void vhpartition_write_records(OutputFileControl* out, const PartitionRecordWriter& writer,
                               char** records, const int32_t* groups, int32_t count) {
  if (out->partitioner != nullptr) {
    outputpartitioner_distribute(out->partitioner, writer, records, groups, count);
    return;
  }
  auto* stats = static_cast<OutputStatistics*>(writer.target->counters);
  int32_t first = 0;
  while (first < count) {
    OutputBuffer& b = out->buffer;
    char* cursor = b.start + b.length;
    int32_t n = count - first;
    writer.record->recordsWrittenTarget = stats->recordsWritten;
    writer.procedure(writer.source, writer.target, writer.record, nullptr, records + first,
                     groups != nullptr ? groups + first : nullptr, b.capacity - b.length, &n,
                     &cursor, out->addresses);
    b.length = cursor - b.start;
    first += n;
    // Written behind, a buffer that took every record fills on to its hand-over amount: fewer,
    // larger writes, each overlapping the next records.
    if (first < count || vhofwb_flush_due(out) != 0) vhofflush(out, 0);
  }
}

void vh_output_records(FileOutputs* f, char** records, int32_t count,
                       const int32_t* batchGroups, const uint16_t* batchSources) {
  vh_route_output_batch(vhrpini_get_control(), records, count, batchSources);
  for (int32_t o = 0; o < f->count; ++o) {
    OutputFileControl* out = f->controls[o];
    // The records this output takes: its own groups and the output record count.
    char** taken = records;
    int32_t takenCount = count;
    const int32_t* groups = nullptr;
    vh_output_select(f->levels[o], &taken, &takenCount, &groups, batchGroups, batchSources);
    if (out->partitioner != nullptr && f->keyContext != nullptr) {
      const int32_t back = f->variable != 0 ? 2 : 0;
      out->partitioner->setKeySource(PartitionKeySource{f->keyContext, nullptr, back,
                                                        f->variable, f->recordLength,
                                                        f->keyFront});
    }
    const PartitionRecordWriter writer{reinterpret_cast<OutputRecordProcedure>(f->procedures[o]),
                                       f->processing, f->levels[o], &f->records[o]};
    vhpartition_write_records(out, writer, taken, groups, takenCount);
  }
}

int vh_outputs_compare_keys(const FileOutputs* f) {
  for (int32_t o = 0; o < f->count; ++o) {
    const OutputFileControl* out = f->controls[o];
    if (out != nullptr && out->partitioner != nullptr && out->partitioner->comparesKeys()) {
      return 1;
    }
  }
  return 0;
}

void vh_write_outputs_behind(FileOutputs* f) { vhofwb_start_outputs(f->controls, f->count); }

void vh_end_writing_behind(FileOutputs* f) { vhofwb_end_outputs(f->controls, f->count); }

void vh_close_output(OutputFileControl* output) {
  vhrptout_finish(output);
  vhofflush(output, 1);
  vhofclose(output);
}

void vh_close_file_outputs(FileOutputs* f, int flush) {
  if (f->closed != 0) return;
  f->closed = 1;
  // Should a close raise, the writers of the outputs behind it end before the failed call's
  // clean-up closes their files.
  struct EndWriters {
    FileOutputs* f;
    ~EndWriters() { vh_end_writing_behind(f); }
  } endWriters{f};
  for (int32_t o = 0; o < f->count; ++o) {
    OutputFileControl* out = f->controls != nullptr ? f->controls[o] : nullptr;
    if (out == nullptr) continue;
    if (flush != 0) {
      vh_close_output(out);
    } else {
      vhofclose(out, 0);
    }
  }
}

OutputFigures vh_output_figures(const FileOutputs* f, int32_t index) {
  if (f == nullptr || index >= f->count) return OutputFigures{};
  const auto* stats = static_cast<const OutputStatistics*>(f->levels[index]->counters);
  return OutputFigures{stats->recordsWritten, stats->bytesWritten, stats->largestLength};
}
