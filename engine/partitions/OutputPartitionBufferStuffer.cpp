// Partition buffer stuffers; see OutputPartitionBufferStuffer.h.
#include "engine/partitions/OutputPartitionBufferStuffer.h"

#include <algorithm>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/vhofxsi.h"

// Formats the records chosen for one partition into its current buffer and counts them against the
// partition's limit. The placeRecords variants work out how many records or bytes may go in,
// runProcedure calls the target's record procedure once and advances the caller's cursors, and the
// answer tells the caller whether to go on, write the buffer or choose again. An output has to be
// set before records are placed. Setting one also puts the stuffer back on that output's own
// buffer, so a buffer handed over has to be set afterwards.
void OutputPartitionBufferStuffer::setOutput(OutputFileControl* output) {
  output_ = output;
  buffer_ = output != nullptr ? &output->buffer : nullptr;
}

bool OutputPartitionBufferStuffer::ownBuffer() const {
  return output_ != nullptr && buffer_ == &output_->buffer;
}

// Counts the bytes behind the data, which begins at start and not necessarily at base: with
// capacity 1000, start 100 bytes past base and length 300, 600 bytes are free.
int64_t OutputPartitionBufferStuffer::freeSpace() const {
  const OutputBuffer& b = *buffer_;
  return b.capacity - (b.start - b.base) - b.length;
}

void OutputPartitionBufferStuffer::runProcedure(const PartitionRecordWriter& writer,
                                                char*** records, const int32_t** groups,
                                                int32_t offered, int64_t room, int32_t* placed,
                                                int64_t* added) {
  OutputBuffer& b = *buffer_;
  auto* stats = static_cast<OutputStatistics*>(writer.target->counters);
  // The counters belong to the whole target and are shared by its partitions, so their values
  // before the call are kept and only the gain is added to this partition's figures.
  const double recordsBefore = stats->recordsWritten;
  const double bytesBefore = stats->bytesWritten;
  char* cursor = b.start + b.length;
  char* const from = cursor;
  int32_t n = offered;
  writer.record->recordsWrittenTarget = recordsBefore;
  writer.record->recordsWrittenPartition = figures_.records;
  writer.procedure(writer.source, writer.target, writer.record, nullptr, *records,
                   *groups != nullptr ? *groups : nullptr, room, &n, &cursor, output_->addresses);
  // Only length grows; start stays where it is, so the next call formats directly behind these
  // records.
  b.length += cursor - from;
  *records += n;
  if (*groups != nullptr) *groups += n;
  *placed = n;
  *added = cursor - from;
  figures_.records += stats->recordsWritten - recordsBefore;
  figures_.bytes += stats->bytesWritten - bytesBefore;
  figures_.longest = std::max(figures_.longest, stats->largestLength);
}

int OutputPartitionBufferStuffer::placeRecords(const PartitionRecordWriter& writer,
                                               char*** records, const int32_t** groups,
                                               int32_t* count) {
  if (output_ == nullptr || buffer_ == nullptr || buffer_->base == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  int32_t placed = 0;
  int64_t added = 0;
  runProcedure(writer, records, groups, *count, freeSpace(), &placed, &added);
  *count -= placed;
  amount_ += placed;
  return *count > 0 ? 1 : 0;
}

int OutputPartitionBufferStufferWithMaxNumRecords::placeRecords(const PartitionRecordWriter& writer,
                                                                char*** records,
                                                                const int32_t** groups,
                                                                int32_t* count) {
  if (output_ == nullptr || buffer_ == nullptr || buffer_->base == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  // With limit 10, 7 records placed and 5 offered, 3 are allowed; the call leaves 2 in the count
  // and answers 2.
  const auto left = static_cast<int64_t>(limit_ - amount_);
  const auto allowed = static_cast<int32_t>(std::min<int64_t>(*count, std::max<int64_t>(left, 0)));
  int32_t placed = 0;
  int64_t added = 0;
  if (allowed > 0) runProcedure(writer, records, groups, allowed, freeSpace(), &placed, &added);
  *count -= placed;
  amount_ += placed;
  // Fewer records than allowed went in, so the buffer and not the limit stopped the procedure.
  if (placed < allowed) return 1;
  // Tested before the limit: a batch that ends exactly at the limit answers 0, and the next call,
  // with nothing left to allow, answers 2 without placing a record.
  if (*count == 0) return 0;
  if (amount_ != limit_) reportInternalError(__FILE__, __LINE__);
  return 2;
}

int OutputPartitionBufferStufferWithMaximumSize::placeRecords(const PartitionRecordWriter& writer,
                                                              char*** records,
                                                              const int32_t** groups,
                                                              int32_t* count) {
  if (output_ == nullptr || buffer_ == nullptr || buffer_->base == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  // An oversized first record can push the amount past the limit, such as 150 bytes against a
  // limit of 100; the room is then 0 rather than -50.
  const auto room = static_cast<int64_t>(std::max(0.0, limit_ - amount_));
  const int64_t space = freeSpace();
  const bool emptyBefore = amount_ == 0;
  int32_t placed = 0;
  int64_t added = 0;
  runProcedure(writer, records, groups, *count, std::min(space, room), &placed, &added);
  *count -= placed;
  amount_ += static_cast<double>(added);
  if (*count == 0) return 0;
  // The smaller of the two bounds stopped the procedure. If that was the buffer, or both were
  // equal, writing the buffer comes first and the partition's limit is judged on the next call.
  if (space <= room) return 1;
  if (emptyBefore && placed == 0) {
    // Its first record alone exceeds the partition's size: the partition takes it all the same.
    const int32_t given = *count;
    runProcedure(writer, records, groups, 1, freeSpace(), &placed, &added);
    // The whole free space was too small as well. The amount is still 0, so the record gets the
    // same exception when it is offered again after the buffer is written.
    if (placed == 0) return 1;
    *count -= placed;
    amount_ += static_cast<double>(added);
    return given == 1 ? 0 : 2;
  }
  return 2;
}
