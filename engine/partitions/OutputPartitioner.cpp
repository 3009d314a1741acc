// The output partitioner base, its factory and entry points; see OutputPartitioner.h.
#include "engine/partitions/OutputPartitioner.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/PartitionSchemeFuntions.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/execution/RunContext.h"
#include "engine/fields/RecordInstance.h"
#include "engine/partitions/ConditionBasedOutputPartitioner.h"
#include "engine/partitions/KeyBasedOutputPartitioners.h"
#include "engine/partitions/RandomOutputPartitioners.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhopf.h"
#include "engine/tasks/vhstatobj.h"

namespace {

// The partitioners alive in the process, for the statistics of their targets.
std::mutex livingLock;
// Holds plain pointers: create adds a partitioner and its destructor removes it, both under
// livingLock.
std::vector<OutputPartitioner*> living;

constexpr int kMsgQuitRun = 77;          // QUIT: ends the run as a failure
constexpr int kMsgNoPartitions = 2458;   // PATACR

// Moves what a handed-over buffer holds into the partition output's own buffer, writing the
// own buffer's whole units whenever it fills; the handed buffer is left empty.
void drainHandedBuffer(OutputPartitionBufferStuffer* stuffer) {
  // Leaves the stuffer pointing at the handed buffer, now empty and ready for reuse. With 700
  // bytes held and 300 free in the own buffer, 300 are copied, the own buffer is flushed, and the
  // other 400 follow in as many rounds as its room requires.
  OutputFileControl* out = stuffer->output();
  OutputBuffer* handed = stuffer->buffer();
  if (out == nullptr || handed == nullptr || stuffer->ownBuffer()) return;
  OutputBuffer& own = out->buffer;
  int64_t done = 0;
  while (done < handed->length) {
    int64_t room = own.capacity - (own.start - own.base) - own.length;
    if (room <= 0) {
      vhofflush(out, 0);
      room = own.capacity - own.length;
      // A flush that frees nothing would make this loop endless, so it is an internal error.
      if (room <= 0) reportInternalError(__FILE__, __LINE__);
    }
    const int64_t n = std::min(room, handed->length - done);
    std::memcpy(own.start + own.length, handed->start + done, static_cast<size_t>(n));
    own.length += n;
    done += n;
  }
  handed->start = handed->base;
  handed->length = 0;
}


}  // namespace

// Chooses the partitioner from the scheme's distribution and size kind, where 1 is a size per
// partition, 2 a number of partitions and 0 no restriction. The result is registered in the file
// part and in the list of living partitioners, where outputpartitioner_of_target finds it.
OutputPartitioner* OutputPartitioner::create(OutputEntry* target, TaskDefinition* task,
                                             void* side) {
  TargetFilePart* file = vhopf_get_file(target);
  if (file == nullptr || file->partitionScheme == nullptr) reportInternalError(__FILE__, __LINE__);
  // A scheme the task may not have is refused with its own messages before any file is made.
  if (vhopf_check_partitioned(target, task) != 1) vhperr_raise(kMsgQuitRun, 1024, 0);
  const PartitionScheme* scheme = vhopf_scheme(file, task);
  if (scheme == nullptr) reportInternalError(__FILE__, __LINE__);
  const int32_t restriction = scheme->sizeOption != nullptr ? scheme->sizeOption->sizeKind : 0;
  OutputPartitioner* made = nullptr;
  switch (scheme->distribution) {
    case 0:
      // Distribution 0 needs a restriction; without one nothing is made and the check after the
      // switch reports it.
      if (restriction == 2) made = new RoundRobinOutputPartitioner(target, task);
      if (restriction == 1) made = new SizeBasedOutputPartitioner(target, task);
      break;
    case 1:
      if (restriction == 2) {
        made = new KeyBasedFixedNumberOutputPartitioner(target, task);
      } else if (restriction == 1) {
        made = new KeyBasedSizeConstraintOutputPartitioner(target, task);
      } else {
        made = new KeyBasedNoConstraintOutputPartitioner(target, task);
      }
      break;
    case 2:
      // A size per partition can't be combined with distribution 2 and ends in the same check.
      if (restriction != 1) made = new ConditionBasedOutputPartitioner(target, task, side);
      break;
    default:
      break;
  }
  if (made == nullptr) reportInternalError(__FILE__, __LINE__);
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector != nullptr) collector->add(made);
  made->invocation_ = vhctx();
  int32_t index = 0;
  // The index is the target's position in the task's output list, counted from 0; the third output
  // gets 2.
  for (OutputEntry* e = task->outputList.head; e != nullptr && e != target; e = e->next) ++index;
  made->targetIndex_ = index;
  {
    std::lock_guard<std::mutex> hold(livingLock);
    // Added only after invocation and index are set, because another thread may search the list as
    // soon as the lock is free.
    living.push_back(made);
  }
  file->outputPartitioner = made;
  return made;
}

OutputPartitioner::OutputPartitioner(OutputEntry* target, TaskDefinition* task)
    : target_(target), task_(task) {
  TargetFilePart* file = vhopf_get_file(target);
  // The file part is used without a test here: create has already made sure that the target has
  // one.
  scheme_ = static_cast<const PartitionScheme*>(file->partitionDefinition);
  if (scheme_ == nullptr) reportInternalError(__FILE__, __LINE__);
  // The partition files' names are made from the target's: its stem and its extension.
  if (file->name != nullptr && file->nameLength > 0) {
    // The two lengths split the name without a gap: for "sales.csv" with lengths 5 and 4, the stem
    // is "sales" and the extension ".csv".
    int32_t stem = 0, extension = 0;
    vhopf_partition_names(file->name, file->nameLength, &stem, &extension);
    stem_.assign(file->name, static_cast<size_t>(stem));
    extension_.assign(file->name + stem, static_cast<size_t>(extension));
  }
}

OutputPartitioner::~OutputPartitioner() {
  {
    std::lock_guard<std::mutex> hold(livingLock);
    // Taken off the list first, so that a search can't return a partitioner whose partitions are
    // being taken down.
    living.erase(std::remove(living.begin(), living.end(), this), living.end());
  }
  // A run that ended without closing its target leaves no partition file behind.
  for (Partition& p : partitions_) {
    OutputFileControl* out = p.stuffer->output();
    if (out == nullptr) continue;
    // A partition finished early has its file under keptAside, one still open under engineFile.
    // Without a temporary path there is nothing to delete.
    EngineFile* aside = out->keptAside != nullptr ? out->keptAside : out->engineFile;
    if (aside != nullptr && aside->temporaryPath != nullptr) unlink(aside->temporaryPath);
  }
}

OutputPartitioner* outputpartitioner_of_target(int32_t index) {
  const void* invocation = vhctx();
  std::lock_guard<std::mutex> hold(livingLock);
  // Searches from the newest, so that the latest partitioner wins if an invocation has several for
  // the same target index. The lock covers the search only: the pointer is good for as long as the
  // partitioner lives.
  for (auto p = living.rbegin(); p != living.rend(); ++p) {
    if ((*p)->invocation() == invocation && (*p)->targetIndex() == index) return *p;
  }
  return nullptr;
}

// Has to come before partitions are opened: openPartition takes the level information from this
// control, and a partition opened earlier gets none.
void OutputPartitioner::prepare(OutputFileControl* target) {
  targetOutput_ = target;
}

std::vector<std::string> OutputPartitioner::listedPartitionNames() const {
  TargetFilePart* file = vhopf_get_file(target_);
  const PartitionName* names = nullptr;
  // A number of partitions takes precedence, even when the distribution is by condition. Schemes
  // with neither have no names known in advance and give an empty list.
  if (scheme_->sizeOption != nullptr && scheme_->sizeOption->sizeKind == 2) {
    names = vh_partition_names_by_count(scheme_, static_cast<const PartitionTargetItem*>(file->partitionItems),
                                        &file->partitionBaseName, &file->partitionExtension);
  } else if (scheme_->distribution == 2) {
    names = vh_partition_names_by_condition(scheme_, &file->partitionBaseName,
                                            &file->partitionExtension);
  }
  std::vector<std::string> out;
  for (const PartitionName* n = names; n != nullptr; n = n->nextName) {
    out.emplace_back(n->nameText, static_cast<size_t>(n->nameLength));
  }
  return out;
}

int32_t OutputPartitioner::appendPartition(const std::string& name, bool made) {
  // The stuffer starts without an output and the partition in state 0, so a partition can be
  // listed long before its file exists. Growing the vector may move its entries; callers keep the
  // index, not a reference.
  partitions_.push_back(Partition{std::unique_ptr<OutputPartitionBufferStuffer>(newBufferStuffer(nullptr)),
                                  name, 0});
  const auto index = static_cast<int32_t>(partitions_.size() - 1);
  if (made) openPartition(index);
  return index;
}

// Takes a partition from state 0 (listed) to 1 (open). finishPartition leads on to 2 (written out,
// file kept aside) and closeEveryOutput to 3 (closed).
void OutputPartitioner::openPartition(int32_t index) {
  Partition& p = partitions_[static_cast<size_t>(index)];
  // Makes repeated calls harmless, which distribute relies on when it asks for the current output
  // in each round.
  if (p.state != 0) return;
  // The partition's target: a copy of the target's entry under the partition's name, checked
  // and opened by its disposition as any file target is.
  OutputEntry* entry = nullptr;
  vh_new_file_output(&entry, target_);
  TargetFilePart* part = vhopf_get_file(entry);
  auto* name = static_cast<char*>(vhgtmps(p.name.size() + 1));
  std::memcpy(name, p.name.data(), p.name.size());
  part->name = name;
  part->nameLength = static_cast<int32_t>(p.name.size());
  // The copied entry still carries the target's partitioning. These fields are cleared so that it
  // is opened as a single file and doesn't share the target's partitioner or engine file.
  part->partitionScheme = nullptr;
  part->partitionRole = 2;
  part->splitWord = 0;
  part->firstPartition = nullptr;
  part->outputPartitioner = nullptr;
  part->engineFile = nullptr;
  if (vhopf_open(entry, task_) != 1) vhperr_raise(kMsgQuitRun, 1024, 0);
  entry->next = nullptr;
  auto* control = static_cast<OutputFileControl*>(vhgtmps(sizeof(OutputFileControl)));
  std::memset(control, 0, sizeof *control);
  control->kind = 1;
  control->optionWords[0] = 1;
  control->descriptor = -1;
  // Read after vhopf_open because the copy's engineFile was cleared above; the value used here is
  // the one that opening provides.
  control->definition = static_cast<FileDefinition*>(part->engineFile);
  control->bomBytes = part->bomBytes;
  control->bomLength = part->bomLength;
  control->levelInfo = targetOutput_ != nullptr ? targetOutput_->levelInfo : nullptr;
  if (spareBuffer_ != nullptr) {
    // The buffer of the partition finished last: one buffer serves partitions made one after
    // another, however many a target gets.
    control->buffer.base = spareBuffer_;
    control->buffer.capacity = spareCapacity_;
    // The buffer now belongs to this partition's control; left in spareBuffer_, it would be given
    // out or freed a second time.
    spareBuffer_ = nullptr;
  }
  vhofxsi(control);
  // Connects the stuffer to the control's own buffer. Until this point it has no output, and
  // placeRecords would report an internal error.
  p.stuffer->setOutput(control);
  p.state = 1;
}

// Writes out and closes a partition before the target ends. The order matters: the handed buffer
// is emptied into the own one, then comes the final flush, and only then is the file closed and
// its buffer taken away. A partition that isn't open is left alone, so repeated calls do no harm.
void OutputPartitioner::finishPartition(int32_t index) {
  Partition& p = partitions_[static_cast<size_t>(index)];
  if (p.state != 1) return;
  OutputFileControl* out = p.stuffer->output();
  drainHandedBuffer(p.stuffer.get());
  vhofflush(out, 1);
  vhofclose_keep_aside(out);
  p.state = 2;
  // Written out and closed: its buffer goes to the next partition made.
  if (spareBuffer_ != nullptr) vhfrmef(reinterpret_cast<void**>(&spareBuffer_));
  // Only one spare is kept, and one not yet reused is freed above.
  spareBuffer_ = out->buffer.base;
  spareCapacity_ = out->buffer.capacity;
  // The control is closed once more at the end of the run; with its buffer fields cleared it no
  // longer refers to memory that another partition is using.
  out->buffer = OutputBuffer{};
}


void OutputPartitioner::openCurrentOutput() {
  // The current index may stand behind the last partition, in which case there is nothing to open.
  if (current_ < partitionCount()) openPartition(current_);
}

void OutputPartitioner::setCurrentBuffer(OutputBuffer* buffer) {
  if (partitions_.empty()) {
    // A kind that makes its partitions as records come: the first one made takes the buffer.
    firstBuffer_ = buffer;
    handedBuffers_ = buffer != nullptr;
    return;
  }
  if (current_ >= partitionCount()) reportInternalError(__FILE__, __LINE__);
  OutputPartitionBufferStuffer* stuffer = partitions_[static_cast<size_t>(current_)].stuffer.get();
  // Records already formatted into the buffer given up go to the partition's file first.
  drainHandedBuffer(stuffer);
  stuffer->setBuffer(buffer);
  // Handing a partition its output's own buffer is allowed too and doesn't count as a handed-over
  // buffer.
  if (!stuffer->ownBuffer()) handedBuffers_ = true;
}

OutputFileControl* OutputPartitioner::currentOutput() const {
  if (current_ >= partitionCount()) return nullptr;
  return partitions_[static_cast<size_t>(current_)].stuffer->output();
}

OutputBuffer* OutputPartitioner::currentBuffer() const {
  if (current_ >= partitionCount()) return nullptr;
  return partitions_[static_cast<size_t>(current_)].stuffer->buffer();
}

OutputPartitionBufferStuffer* OutputPartitioner::currentStuffer() const {
  if (current_ >= partitionCount()) return nullptr;
  return partitions_[static_cast<size_t>(current_)].stuffer.get();
}

OutputFileControl* OutputPartitioner::outputOfRequest(const void* request) const {
  // Outputs that wait for no space have a null request themselves, so a null argument would match
  // the first of them.
  if (request == nullptr) return nullptr;
  for (const Partition& p : partitions_) {
    OutputFileControl* out = p.stuffer->output();
    if (out != nullptr && out->pendingSpaceRequest == request) return out;
  }
  return nullptr;
}

void OutputPartitioner::writeCurrentBuffer(int final) {
  OutputPartitionBufferStuffer* stuffer = currentStuffer();
  // A handed-over buffer is written by its holder, so asking for it to be written here is an
  // internal error.
  if (stuffer == nullptr || !stuffer->ownBuffer()) reportInternalError(__FILE__, __LINE__);
  vhofflush(stuffer->output(), final);
}

void OutputPartitioner::openEveryOutput() {
  for (int32_t i = 0; i < partitionCount(); ++i) openPartition(i);
}

// Ends the partitions in whatever state they are. When completed is 0, data still in buffers is
// dropped and partitions never opened are passed over; otherwise each partition must have an
// output by now. Closed partitions are in state 3, for which a second call does nothing.
void OutputPartitioner::closeEveryOutput(int completed) {
  for (size_t i = 0; i < partitions_.size(); ++i) {
    Partition& p = partitions_[i];
    OutputFileControl* out = p.stuffer->output();
    if (out == nullptr) {
      if (completed != 0) reportInternalError(__FILE__, __LINE__);
      continue;
    }
    if (p.state == 1) {
      if (completed != 0) {
        drainHandedBuffer(p.stuffer.get());
        vhofflush(out, 1);
      }
      vhofclose(out, completed);
    } else if (p.state == 2) {
      // finishPartition has already flushed this one, so only the closing of its file remains.
      vhofclose(out, completed);
    }
    p.state = 3;
  }
}

// Hands the given buffers, in order, to the partitions other than the current one and answers how
// many were used. With 4 partitions, partition 1 current and 2 buffers, partitions 0 and 2 get
// them and partition 3 keeps what it had. The caller must have set each buffer's base and
// capacity; start and length are set here.
int32_t MultipleActiveOutputPartitioner::collectOtherBuffers(OutputBuffer* buffers,
                                                             int32_t count) {
  int32_t given = 0;
  for (int32_t i = 0; i < partitionCount() && given < count; ++i) {
    if (i == current_) continue;
    OutputPartitionBufferStuffer* stuffer = partitions_[static_cast<size_t>(i)].stuffer.get();
    if (stuffer->output() == nullptr) reportInternalError(__FILE__, __LINE__);
    // Records still in the buffer given up have to reach the partition's own buffer before the
    // pointer to it is replaced.
    drainHandedBuffer(stuffer);
    OutputBuffer* buffer = &buffers[given++];
    buffer->start = buffer->base;
    buffer->length = 0;
    stuffer->setBuffer(buffer);
    handedBuffers_ = true;
  }
  return given;
}

void MultipleActiveOutputPartitioner::flushOtherBuffers() {
  for (int32_t i = 0; i < partitionCount(); ++i) {
    if (i == current_) continue;
    // A partition that has received no record may not be open yet, and the flush below needs its
    // output.
    openPartition(i);
    OutputPartitionBufferStuffer* stuffer = partitions_[static_cast<size_t>(i)].stuffer.get();
    // A handed-over buffer is emptied into the partition's own, whose whole units are written;
    // the rest waits there for the partition's next write.
    drainHandedBuffer(stuffer);
    vhofflush(stuffer->output(), 0);
  }
}

void SingleActiveOutputPartitioner::openCurrentOutput() {
  // The partition before is closed first, so that its buffer serves the new one.
  if (current_ >= 1) finishPartition(current_ - 1);
  OutputPartitioner::openCurrentOutput();
}

void SingleActiveOutputPartitioner::openAllOutputs() {
  // Later partitions are left unopened, since just one is open at a time and each is opened when
  // its turn comes.
  if (current_ < partitionCount() && partitions_[static_cast<size_t>(current_)].state == 0) {
    openPartition(current_);
  }
}

// Closes the current partition and begins the next under the given name. The first partition keeps
// index 0; each later one raises current_ by one before it is opened, so that openCurrentOutput
// finishes the right predecessor.
void SingleActiveOutputPartitioner::startPartition(const std::string& name) {
  const bool first = partitions_.empty();
  // A buffer the partition before was handed serves the new one, once emptied into the file of
  // the partition before.
  OutputPartitionBufferStuffer* before = first ? nullptr : currentStuffer();
  // Noted before current_ moves on, because currentStuffer then answers the new partition's
  // stuffer.
  OutputBuffer* handed = before != nullptr && !before->ownBuffer() ? before->buffer() : nullptr;
  if (first) {
    handed = firstBuffer_;
    firstBuffer_ = nullptr;
  }
  appendPartition(name, false);
  if (!first) ++current_;
  // The partition before is written out and closed; its buffer serves the new one.
  openCurrentOutput();
  // Comes after the opening for two reasons: opening puts the stuffer back on its own buffer, and
  // finishing the partition before is what empties the handed one.
  if (handed != nullptr) currentStuffer()->setBuffer(handed);
}

void SingleActiveOutputPartitioner::closeAllOutputs(int completed) {
  if (partitions_.empty()) {
    if (current_ > 0) reportInternalError(__FILE__, __LINE__);
    // A completed run that made no partition gets a warning and no file; one that failed ends
    // silently here.
    if (completed != 0) reportNoPartitions();
    return;
  }
  // The current partition may be listed but not yet opened, and closing a completed target
  // requires an output for it.
  if (completed != 0) openCurrentOutput();
  closeEveryOutput(completed);
}

void OutputPartitioner::reportNoPartitions() const {
  const std::string name = stem_ + extension_;
  vhperr(kMsgNoPartitions, 2, nullptr, 1, kInsertText, name.data(), static_cast<int>(name.size()));
}

void OutputPartitioner::setPendingRecords(char** records, const int32_t* groups, int32_t count) {
  pending_ = records;
  pendingGroups_ = groups;
  pendingCount_ = count;
  // Records whose group number is -1 go to no partition: the others are gathered in the scratch
  // arrays, grown only for a batch larger than any before.
  int32_t first = 0;
  while (groups != nullptr && first < count && groups[first] != -1) ++first;
  // Batches without a -1 are used in place and nothing is copied. From groups 3, -1, 5 the scratch
  // arrays get the first and third record with groups 3 and 5.
  if (groups != nullptr && first < count) {
    if (scratchRecords_.size() < static_cast<size_t>(count)) {
      scratchRecords_.resize(static_cast<size_t>(count));
      scratchGroups_.resize(static_cast<size_t>(count));
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
      if (groups[i] == -1) continue;
      // Only the pointers are gathered, so the caller's records must stay in place until the batch
      // is finished, stops included.
      scratchRecords_[static_cast<size_t>(kept)] = records[i];
      scratchGroups_[static_cast<size_t>(kept++)] = groups[i];
    }
    pending_ = scratchRecords_.data();
    pendingGroups_ = scratchGroups_.data();
    pendingCount_ = kept;
  }
  position_ = 0;
  chosen_ = nullptr;
  chosenGroups_ = nullptr;
  chosenCount_ = 0;
}

// Each round lets the kind choose a partition and a run of records, opens the partition and has
// its stuffer place them. It answers 0 when the batch is used up and 1 when a handed-over buffer
// must be written first. After a 1 the caller calls again, and the batch goes on from the pending
// records; the records, groups and count passed then are not looked at.
int OutputPartitioner::distribute(const PartitionRecordWriter& writer, char** records,
                                  const int32_t* groups, int32_t count) {
  // A batch that stopped goes on where it stopped; a new one starts.
  bool choose = true;
  if (!resuming_) {
    if (count <= 0) return 0;
    // Only the address is kept, so the writer must outlive the whole batch and not just this call.
    writer_ = &writer;
    setPendingRecords(records, groups, count);
  } else {
    // In state 4 the partition had reached its amount, so a new choice is due. In state 2 only the
    // buffer was full, and the records already chosen go on into the same partition.
    choose = state_ == 4;
    if (state_ == 2) state_ = 1;
  }
  resuming_ = false;
  for (;;) {
    if (choose && !choosePartition()) break;
    choose = true;
    stop_ = false;
    openCurrentOutput();
    OutputPartitionBufferStuffer* stuffer = currentStuffer();
    // Set in each round, before the record procedure runs, because the partition can change
    // between rounds. Partition numbers count from 1.
    writer.record->partitionNumber = current_ + 1;
    writer.record->partitioner = this;
    // The stuffer lowers the count by what it placed, so the difference is this round's number: 10
    // chosen and 4 left means 6 placed.
    const int32_t before = chosenCount_;
    const int answer = stuffer->placeRecords(writer, &chosen_, &chosenGroups_, &chosenCount_);
    const int32_t placed = before - chosenCount_;
    placed_ += placed;
    // Moves the kind's position on even when the round stops early; the next choice starts from
    // there.
    recordsPlaced(placed);
    if (answer == 1) {
      state_ = 2;
      stop_ = true;
      if (!stuffer->ownBuffer()) {
        // A handed-over buffer: its holder writes it and calls again with the same records.
        if (placed == 0 && stuffer->buffer()->length == 0) reportInternalError(__FILE__, __LINE__);
        resuming_ = true;
        return 1;
      }
      // The partition's own buffer is full: its whole units go to its file and the rest waits;
      // the same records are offered again.
      OutputFileControl* out = stuffer->output();
      // Progress is either a record placed or bytes written from the buffer. With neither, the
      // next round would be the same as this one.
      const int64_t held = out->buffer.length;
      vhofflush(out, 0);
      if (placed == 0 && out->buffer.length == held) reportInternalError(__FILE__, __LINE__);
      state_ = 1;
      // Keeps the chosen records: a new choice here could pass over those not yet placed.
      choose = false;
      continue;
    }
    if (answer == 2) {
      state_ = 4;
      stop_ = true;
      // The amount starts again at 0, so a partition that gets another turn has its full limit.
      // For 10 records and a limit of 4, the rounds place 4, 4 and 2.
      stuffer->resetAmount();
      // The state values are single bits, so completionMask_ can select which of them call
      // partitionCompleted.
      if ((state_ & completionMask_) != 0) partitionCompleted();
      // stop_ is read after partitionCompleted, and the buffer is that of the partition just
      // ended, whose holder has to write it before the next choice.
      if (stop_ && !stuffer->ownBuffer()) {
        resuming_ = true;
        return 1;
      }
      // The kind's next choice goes on (a partition writing its own buffer writes it itself).
      continue;
    }
    state_ = 1;
  }
  return 0;
}

void outputpartitioner_prepare(OutputFileControl* target, OutputPartitioner* partitioner) {
  if (partitioner == nullptr) reportInternalError(__FILE__, __LINE__);
  partitioner->prepare(target);
}

void outputpartitioner_open_all_outputs(OutputPartitioner* partitioner) {
  if (partitioner == nullptr) reportInternalError(__FILE__, __LINE__);
  partitioner->openAllOutputs();
}

// Can be called for an output without a partitioner; it then does nothing.
void outputpartitioner_open_current_output(OutputFileControl* output) {
  if (output != nullptr && output->partitioner != nullptr) output->partitioner->openCurrentOutput();
}

void outputpartitioner_flush_other_buffers(OutputPartitioner* partitioner) {
  if (partitioner == nullptr) reportInternalError(__FILE__, __LINE__);
  partitioner->flushOtherBuffers();
}

// Both answers are null while there is no current partition, for example before the first one is
// made from the records.
void outputpartitioner_get_current_output(OutputFileControl** output, OutputBuffer** buffer,
                                          OutputPartitioner* partitioner) {
  if (partitioner == nullptr) reportInternalError(__FILE__, __LINE__);
  *output = partitioner->currentOutput();
  *buffer = partitioner->currentBuffer();
}

int32_t outputpartitioner_collect_other_buffers(OutputBuffer* buffers, int32_t count,
                                                OutputPartitioner* partitioner) {
  if (partitioner == nullptr) reportInternalError(__FILE__, __LINE__);
  return partitioner->collectOtherBuffers(buffers, count);
}

OutputFileControl* outputpartitioner_find_output_of_request(const void* request,
                                                            const OutputPartitioner* partitioner) {
  // Answers null for a missing partitioner, where the other entry points report an internal error.
  if (partitioner == nullptr) return nullptr;
  return partitioner->outputOfRequest(request);
}

void outputpartitioner_set_current_buffer(OutputBuffer* buffer, OutputPartitioner* partitioner) {
  if (partitioner == nullptr) reportInternalError(__FILE__, __LINE__);
  partitioner->setCurrentBuffer(buffer);
}

// The mark is kept per partition, so an overflow reported for one doesn't silence the next.
// Without a current partition the answer is 0.
int32_t outputpartitioner_overflow_reported(const OutputPartitioner* partitioner) {
  if (partitioner == nullptr) reportInternalError(__FILE__, __LINE__);
  const OutputPartitionBufferStuffer* stuffer = partitioner->currentStuffer();
  return stuffer != nullptr ? stuffer->overflowReported() : 0;
}

void outputpartitioner_mark_overflow_reported(OutputPartitioner* partitioner) {
  if (partitioner == nullptr) reportInternalError(__FILE__, __LINE__);
  OutputPartitionBufferStuffer* stuffer = partitioner->currentStuffer();
  if (stuffer != nullptr) stuffer->markOverflowReported();
}

void outputpartitioner_close_outputs(OutputPartitioner* partitioner, int completed) {
  if (partitioner == nullptr) reportInternalError(__FILE__, __LINE__);
  partitioner->closeAllOutputs(completed);
}

int outputpartitioner_distribute(OutputPartitioner* partitioner,
                                 const PartitionRecordWriter& writer, char** records,
                                 const int32_t* groups, int32_t count) {
  if (partitioner == nullptr) reportInternalError(__FILE__, __LINE__);
  return partitioner->distribute(writer, records, groups, count);
}

int32_t outputpartitioner_get_partition_count(const OutputPartitioner* partitioner) {
  if (partitioner == nullptr) reportInternalError(__FILE__, __LINE__);
  return partitioner->partitionCount();
}

// Appends one entry per partition to the target's statistics, in partition order, and answers
// their number. With no partitions the target is still marked as partitioned and its list is
// empty.
int32_t outputpartitioner_get_statistics(TargetStatistics* entry,
                                         const OutputPartitioner* partitioner) {
  if (partitioner == nullptr) reportInternalError(__FILE__, __LINE__);
  const int32_t count = partitioner->partitionCount();
  entry->partitioned = 1;
  entry->partitions = nullptr;
  TargetStatistics** tail = &entry->partitions;
  for (int32_t i = 0; i < count; ++i) {
    auto* p = static_cast<TargetStatistics*>(vhgtmef(sizeof(TargetStatistics)));
    *p = TargetStatistics{};
    const PartitionFigures& f = partitioner->partitionFigures(i);
    p->recordsWritten = f.records;
    p->bytesWritten = f.bytes;
    p->longestWritten = f.longest;
    const std::string& name = partitioner->partitionName(i);
    auto* text = static_cast<CountedText*>(vhgtmef(sizeof(CountedText)));
    auto* bytes = static_cast<char*>(vhgtmef(static_cast<int64_t>(name.size()) + 1));
    // The name is copied with its terminator, which the counted length leaves out: "a.txt" takes 6
    // bytes and has length 5. Being a copy, it doesn't depend on the partitioner's lifetime.
    std::memcpy(bytes, name.c_str(), name.size() + 1);
    *text = CountedText{static_cast<int32_t>(name.size()), bytes};
    p->name = text;
    *tail = p;
    // tail points at the link to fill next, which keeps the order without searching for the end of
    // the list.
    tail = &p->next;
  }
  return count;
}
