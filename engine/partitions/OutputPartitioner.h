// Output partitioners: a file target that names a partition scheme (/PARTITION) is written as
// several partition files. The target keeps its output record procedure and counters; its
// partitioner owns one output per partition (an output file control with its own buffer and
// file), decides which partition each record goes to, lets the partition's buffer stuffer
// format the records into the partition's buffer, and opens, writes and closes the partition
// files.
//
// Kinds (OutputPartitioner::create picks one by the scheme's method and restriction):
//   random, PARTITIONCOUNT      RoundRobinOutputPartitioner (an amount per turn)
//   random, PARTITIONSIZE       SizeBasedOutputPartitioner (stem_1, stem_2, ... as needed)
//   BYFIELD, PARTITIONCOUNT     KeyBasedFixedNumberOutputPartitioner (least loaded partition)
//   BYFIELD                     KeyBasedNoConstraintOutputPartitioner (one file per key)
//   BYFIELD, PARTITIONSIZE      KeyBasedSizeConstraintOutputPartitioner
//   BYCONDITION                 ConditionBasedOutputPartitioner
// Multiple-active kinds (MultipleActiveOutputPartitioner) have all their partitions from the
// start, each with its own buffer; single-active kinds (SingleActiveOutputPartitioner) make one
// partition at a time and close the one before, the partitions made one after another sharing one
// buffer. Every kind holds OutputPartitioner as a virtual base.
//
// Partition files are written aside, as file targets are (vhofxsi): a partition that is done is
// closed under its temporary name, and every partition file is put in place when the target
// closes after a complete run; a failed run leaves none of them. Nothing is allocated, locked
// or reported per record: the distribution works on the batch the run hands over, growing its
// scratch arrays only when a batch is larger than any before.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/partitions/OutputPartitionBufferStuffer.h"

struct OutputBuffer;
struct OutputEntry;
struct OutputFileControl;
struct TaskDefinition;
struct TargetStatistics;
struct KeyCompareContext;
struct SortRunState;
struct PartitionScheme;
struct RecordSelection;

// How a field-based partitioner compares the records of the run it writes: the run's key
// comparison over its stored records (data address = stored address + back). A sort gives its
// run state (which knows how far a stored record reaches); a merge gives none, its records
// being a 2-byte length and that many bytes (variable) or recordLength bytes each, after front
// bytes the comparison reads too (a merge over a key area: its sequence bytes and the area).
struct PartitionKeySource {
  const KeyCompareContext* context;
  const SortRunState* run;
  int32_t back;
  int32_t variable;
  int32_t recordLength;
  int32_t front = 0;
};

class OutputPartitioner {
 public:
  // Makes the partitioner of a partitioned file target at record-processing set-up; side is
  // the record side the scheme's conditions are evaluated over. Registered with the
  // invocation's main object collector. None for a scheme the factory does not take.
  static OutputPartitioner* create(OutputEntry* target, TaskDefinition* task, void* side);

  virtual ~OutputPartitioner();
  OutputPartitioner(const OutputPartitioner&) = delete;
  OutputPartitioner& operator=(const OutputPartitioner&) = delete;

  // Keeps the target's own output (its level and counters) for the partitions.
  void prepare(OutputFileControl* target);
  // True when the scheme's conditions test the source a record came from (ALIAS); the records'
  // source numbers are then read through the target's selection (vhrecsel.h), which takes them
  // with each batch.
  virtual bool testsSource() const { return false; }
  virtual void readSourcesThrough(const RecordSelection* selection) { (void)selection; }
  // Opens the current partition's file when it is not open yet.
  virtual void openCurrentOutput();
  // Opens the partitions that exist from the start (multiple-active) or the current one.
  virtual void openAllOutputs() = 0;
  // Spreads a batch of stored records (with their group numbers, or none) over the partitions.
  // Answers 1 when it stopped because the current partition writes into a buffer it was handed
  // (setCurrentBuffer) and that buffer is full: the caller writes that buffer and calls again
  // with the same records, which go on where they stopped. Partitions writing into their own
  // buffers write them as they fill, and the answer is 0.
  virtual int distribute(const PartitionRecordWriter& writer, char** records,
                         const int32_t* groups, int32_t count);
  // Writes and closes every partition; completed 0 (a failed run) removes their files.
  virtual void closeAllOutputs(int completed) = 0;
  // Hands every partition but the current one the next of count buffers, emptied; answers how
  // many it gave (multiple-active kinds; single-active ones take none).
  virtual int32_t collectOtherBuffers(OutputBuffer* buffers, int32_t count) = 0;
  // Writes the whole write units waiting for every partition but the current one; what is left
  // waits for the partition's next write (multiple-active kinds; nothing for single-active ones).
  virtual void flushOtherBuffers() = 0;
  // The current partition formats its records into this buffer from now on (a kind that has
  // made no partition yet gives it to the first it makes; a single-active kind hands it on to
  // each partition it makes after that one).
  virtual void setCurrentBuffer(OutputBuffer* buffer);

  // The key comparison of the run, for the field-based kinds.
  void setKeySource(const PartitionKeySource& source) { keySource_ = source; haveKeys_ = true; }
  // True for the field-based kinds, which compare the records they are handed by the run's keys.
  virtual bool comparesKeys() const { return false; }

  int32_t partitionCount() const { return static_cast<int32_t>(partitions_.size()); }
  // The invocation that made the partitioner and the target's place among the task's targets
  // (from 0).
  const void* invocation() const { return invocation_; }
  int32_t targetIndex() const { return targetIndex_; }
  const std::string& partitionName(int32_t index) const { return partitions_[index].name; }
  const PartitionFigures& partitionFigures(int32_t index) const {
    return partitions_[index].stuffer->figures();
  }
  int32_t currentIndex() const { return current_; }
  // The current partition's output and the buffer its records go to; none before the first
  // partition is made.
  OutputFileControl* currentOutput() const;
  OutputBuffer* currentBuffer() const;
  // The partition output waiting for the given space request, or none.
  OutputFileControl* outputOfRequest(const void* request) const;
  // The record-number overflow flag of the current partition.
  OutputPartitionBufferStuffer* currentStuffer() const;

 protected:
  struct Partition {
    std::unique_ptr<OutputPartitionBufferStuffer> stuffer;
    std::string name;
    int32_t state;  // 0 not made, 1 open, 2 closed (kept aside until the target closes)
  };

  OutputPartitioner(OutputEntry* target, TaskDefinition* task);

  // Chooses the current partition and the records it takes next (chosen_, chosenCount_); false
  // when the batch is done. Called with state_ 1 after records were placed, 4 when the
  // current partition's amount was reached.
  virtual bool choosePartition() = 0;
  // Called when the state after placing records matches the kind's completion mask (a partition
  // whose amount was reached); may clear the stop flag so that the batch goes straight on.
  virtual void partitionCompleted() {}
  // Takes a new batch.
  virtual void setPendingRecords(char** records, const int32_t* groups, int32_t count);
  // The kind's record count after the current partition took placed records.
  virtual void recordsPlaced(int32_t placed) { (void)placed; }
  // The stuffer of a new partition.
  virtual OutputPartitionBufferStuffer* newBufferStuffer(OutputFileControl* output) = 0;

  // Appends a partition file of the given name; made makes and opens its output at once.
  int32_t appendPartition(const std::string& name, bool made);
  // Makes and opens a partition's output when it has none yet.
  void openPartition(int32_t index);
  // Writes what the partition's buffer holds and closes its file, keeping it aside.
  void finishPartition(int32_t index);
  // The partition names of a scheme with its partitions listed from the start.
  std::vector<std::string> listedPartitionNames() const;
  // Warning 2458: the target got no partition file.
  void reportNoPartitions() const;
  // Opens every partition's file; closes every partition's output (a partition without one is
  // an internal error) or gives the others buffers and writes their whole units: the
  // multiple-active operations.
  void openEveryOutput();
  void closeEveryOutput(int completed);
  // Writes the current partition's buffer when it is its own: its whole units, or all of it.
  void writeCurrentBuffer(int final);

  const PartitionScheme* scheme_;
  OutputEntry* target_;
  TaskDefinition* task_;
  OutputFileControl* targetOutput_ = nullptr;
  std::string stem_, extension_;
  std::vector<Partition> partitions_;
  int32_t current_ = 0;
  int32_t state_ = 1;  // 1 normal, 2 the buffer is full, 4 the current partition's amount reached
  int32_t completionMask_ = 0;  // the states partitionCompleted is called for
  bool stop_ = false;           // the distribution returns to its caller
  bool resuming_ = false;       // the batch stopped at a full handed-over buffer
  bool handedBuffers_ = false;  // a partition formats into a buffer it was handed
  OutputBuffer* firstBuffer_ = nullptr;  // handed before the first partition was made

  // The batch: pending records and their group numbers, the position of the first not yet
  // placed, and the records chosen for the current partition.
  char** pending_ = nullptr;
  const int32_t* pendingGroups_ = nullptr;
  int32_t pendingCount_ = 0;
  int32_t position_ = 0;
  char** chosen_ = nullptr;
  const int32_t* chosenGroups_ = nullptr;
  int32_t chosenCount_ = 0;
  double placed_ = 0;  // records placed in all partitions
  std::vector<char*> scratchRecords_;  // a batch without its records of group -1
  std::vector<int32_t> scratchGroups_;

  const void* invocation_ = nullptr;
  int32_t targetIndex_ = -1;
  const PartitionRecordWriter* writer_ = nullptr;  // the writer of the batch being spread
  PartitionKeySource keySource_{};
  bool haveKeys_ = false;
  // The buffer of the partition finished last, for the next one made (general area), or none.
  char* spareBuffer_ = nullptr;
  int64_t spareCapacity_ = 0;
};

// All partitions exist from the start, each with its own buffer.
class MultipleActiveOutputPartitioner : public virtual OutputPartitioner {
 public:
  void openAllOutputs() override { openEveryOutput(); }
  void closeAllOutputs(int completed) override { closeEveryOutput(completed); }
  int32_t collectOtherBuffers(OutputBuffer* buffers, int32_t count) override;
  void flushOtherBuffers() override;

 protected:
  // The virtual base is made by the kind itself.
  MultipleActiveOutputPartitioner() : OutputPartitioner(nullptr, nullptr) {}
};

// Only the current partition is open; partitions are appended as they are needed.
class SingleActiveOutputPartitioner : public virtual OutputPartitioner {
 public:
  // Opens the current partition and closes the one before it when it is still open.
  void openCurrentOutput() override;
  void openAllOutputs() override;
  // Closes the current partition; warning 2458 when no partition was made.
  void closeAllOutputs(int completed) override;
  int32_t collectOtherBuffers(OutputBuffer*, int32_t) override { return 0; }
  void flushOtherBuffers() override {}

 protected:
  SingleActiveOutputPartitioner() : OutputPartitioner(nullptr, nullptr) {}
  // Appends a partition of the given name and makes it the current one; the one before is
  // written and closed.
  void startPartition(const std::string& name);
};

// Plain entry points of the engine core. Those that say so stop with an internal error for a
// null partitioner.
// Prepares the partitioner of a target's output (null: internal error).
void outputpartitioner_prepare(OutputFileControl* target, OutputPartitioner* partitioner);
// Opens the partitions where the target's file would be opened (null: internal error).
void outputpartitioner_open_all_outputs(OutputPartitioner* partitioner);
// Writes and closes the partitions (where the target's file would be closed; null: internal
// error).
void outputpartitioner_close_outputs(OutputPartitioner* partitioner, int completed);
// Opens the current partition's file when the output is a partitioned target's.
void outputpartitioner_open_current_output(OutputFileControl* output);
// Writes the whole units waiting for the partitions but the current one (null: internal error).
void outputpartitioner_flush_other_buffers(OutputPartitioner* partitioner);
// The current partition's output and buffer (null: internal error).
void outputpartitioner_get_current_output(OutputFileControl** output, OutputBuffer** buffer,
                                          OutputPartitioner* partitioner);
// Spreads a batch of the target's records over its partitions; answers the stop flag (see
// OutputPartitioner::distribute).
int outputpartitioner_distribute(OutputPartitioner* partitioner,
                                 const PartitionRecordWriter& writer, char** records,
                                 const int32_t* groups, int32_t count);
// Hands the partitions but the current one a buffer each; answers how many were given.
int32_t outputpartitioner_collect_other_buffers(OutputBuffer* buffers, int32_t count,
                                                OutputPartitioner* partitioner);
// The partition output whose pending space request is the given one, or none.
OutputFileControl* outputpartitioner_find_output_of_request(const void* request,
                                                            const OutputPartitioner* partitioner);
// The current partition formats its records into the buffer.
void outputpartitioner_set_current_buffer(OutputBuffer* buffer, OutputPartitioner* partitioner);
// The current partition's record-number overflow flag: read, and set once reported.
int32_t outputpartitioner_overflow_reported(const OutputPartitioner* partitioner);
void outputpartitioner_mark_overflow_reported(OutputPartitioner* partitioner);
// The partitioner the calling invocation made last for its target of the given index (from 0),
// or none.
OutputPartitioner* outputpartitioner_of_target(int32_t index);
// The number of partitions made so far.
int32_t outputpartitioner_get_partition_count(const OutputPartitioner* partitioner);
// Fills a target's statistics entry with one entry per partition (its name, records and
// bytes); answers the number of partitions.
int32_t outputpartitioner_get_statistics(TargetStatistics* entry,
                                         const OutputPartitioner* partitioner);
