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
std::vector<OutputPartitioner*> living;

constexpr int kMsgQuitRun = 77;          // QUIT: ends the run as a failure
constexpr int kMsgNoPartitions = 2458;   // PATACR

}  // namespace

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
  for (OutputEntry* e = task->outputList.head; e != nullptr && e != target; e = e->next) ++index;
  made->targetIndex_ = index;
  {
    std::lock_guard<std::mutex> hold(livingLock);
    living.push_back(made);
  }
  file->outputPartitioner = made;
  return made;
}

OutputPartitioner::OutputPartitioner(OutputEntry* target, TaskDefinition* task)
    : target_(target), task_(task) {
  TargetFilePart* file = vhopf_get_file(target);
  scheme_ = static_cast<const PartitionScheme*>(file->partitionDefinition);
  if (scheme_ == nullptr) reportInternalError(__FILE__, __LINE__);
  // The partition files' names are made from the target's: its stem and its extension.
  if (file->name != nullptr && file->nameLength > 0) {
    int32_t stem = 0, extension = 0;
    vhopf_partition_names(file->name, file->nameLength, &stem, &extension);
    stem_.assign(file->name, static_cast<size_t>(stem));
    extension_.assign(file->name + stem, static_cast<size_t>(extension));
  }
}

OutputPartitioner::~OutputPartitioner() {
  {
    std::lock_guard<std::mutex> hold(livingLock);
    living.erase(std::remove(living.begin(), living.end(), this), living.end());
  }
  // A run that ended without closing its target leaves no partition file behind.
  for (Partition& p : partitions_) {
    OutputFileControl* out = p.stuffer->output();
    if (out == nullptr) continue;
    EngineFile* aside = out->keptAside != nullptr ? out->keptAside : out->engineFile;
    if (aside != nullptr && aside->temporaryPath != nullptr) unlink(aside->temporaryPath);
  }
}

OutputPartitioner* outputpartitioner_of_target(int32_t index) {
  const void* invocation = vhctx();
  std::lock_guard<std::mutex> hold(livingLock);
  for (auto p = living.rbegin(); p != living.rend(); ++p) {
    if ((*p)->invocation() == invocation && (*p)->targetIndex() == index) return *p;
  }
  return nullptr;
}

void OutputPartitioner::prepare(OutputFileControl* target) {
  targetOutput_ = target;
}

std::vector<std::string> OutputPartitioner::listedPartitionNames() const {
  TargetFilePart* file = vhopf_get_file(target_);
  const PartitionName* names = nullptr;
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
  partitions_.push_back(Partition{std::unique_ptr<OutputPartitionBufferStuffer>(newBufferStuffer(nullptr)),
                                  name, 0});
  const auto index = static_cast<int32_t>(partitions_.size() - 1);
  if (made) openPartition(index);
  return index;
}

void OutputPartitioner::openPartition(int32_t index) {
  Partition& p = partitions_[static_cast<size_t>(index)];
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
  control->definition = static_cast<FileDefinition*>(part->engineFile);
  control->bomBytes = part->bomBytes;
  control->bomLength = part->bomLength;
  control->levelInfo = targetOutput_ != nullptr ? targetOutput_->levelInfo : nullptr;
  if (spareBuffer_ != nullptr) {
    // The buffer of the partition finished last: one buffer serves partitions made one after
    // another, however many a target gets.
    control->buffer.base = spareBuffer_;
    control->buffer.capacity = spareCapacity_;
    spareBuffer_ = nullptr;
  }
  vhofxsi(control);
  p.stuffer->setOutput(control);
  p.state = 1;
}

void OutputPartitioner::finishPartition(int32_t index) {
  Partition& p = partitions_[static_cast<size_t>(index)];
  if (p.state != 1) return;
  OutputFileControl* out = p.stuffer->output();
  vhofflush(out, 1);
  vhofclose_keep_aside(out);
  p.state = 2;
  // Written out and closed: its buffer goes to the next partition made.
  if (spareBuffer_ != nullptr) vhfrmef(reinterpret_cast<void**>(&spareBuffer_));
  spareBuffer_ = out->buffer.base;
  spareCapacity_ = out->buffer.capacity;
  out->buffer = OutputBuffer{};
}

void OutputPartitioner::openAllOutputs() {}

void OutputPartitioner::closeAllOutputs(int completed) {
  for (size_t i = 0; i < partitions_.size(); ++i) {
    Partition& p = partitions_[i];
    OutputFileControl* out = p.stuffer->output();
    if (out == nullptr) continue;
    if (p.state == 1) {
      if (completed != 0) vhofflush(out, 1);
      vhofclose(out, completed);
    } else if (p.state == 2) {
      vhofclose(out, completed);
    }
    p.state = 3;
  }
}

void OutputPartitioner::reportNoPartitions() const {
  const std::string name = stem_ + extension_;
  vhperr(kMsgNoPartitions, 2, nullptr, 1, kInsertText, name.data(), static_cast<int>(name.size()));
}

void OutputPartitioner::setPendingRecords(char** records, const int32_t* groups, int32_t count) {
  pending_ = records;
  pendingGroups_ = groups;
  pendingCount_ = count;
  position_ = 0;
  chosen_ = nullptr;
  chosenGroups_ = nullptr;
  chosenCount_ = 0;
}

void OutputPartitioner::distribute(const PartitionRecordWriter& writer, char** records,
                                   const int32_t* groups, int32_t count) {
  if (count <= 0) return;
  writer_ = &writer;
  setPendingRecords(records, groups, count);
  while (choosePartition()) {
    openPartition(current_);
    Partition& p = partitions_[static_cast<size_t>(current_)];
    OutputPartitionBufferStuffer* stuffer = p.stuffer.get();
    writer.record->partitionNumber = current_ + 1;
    for (;;) {
      const int32_t before = chosenCount_;
      const int answer = stuffer->placeRecords(writer, &chosen_, &chosenGroups_, &chosenCount_);
      const int32_t placed = before - chosenCount_;
      placed_ += placed;
      recordsPlaced(placed);
      if (answer == 1) {
        // The partition's buffer is full: its whole blocks go to its file and the rest waits.
        OutputFileControl* out = stuffer->output();
        const int64_t held = out->buffer.length;
        vhofflush(out, 0);
        if (placed == 0 && out->buffer.length == held) reportInternalError(__FILE__, __LINE__);
        continue;
      }
      state_ = answer == 2 ? 4 : 1;
      if (answer == 2) stuffer->resetAmount();
      break;
    }
  }
}

void outputpartitioner_prepare(OutputFileControl* target, OutputPartitioner* partitioner) {
  if (partitioner == nullptr) reportInternalError(__FILE__, __LINE__);
  partitioner->prepare(target);
  partitioner->openAllOutputs();
}

void outputpartitioner_close_outputs(OutputPartitioner* partitioner, int completed) {
  if (partitioner == nullptr) reportInternalError(__FILE__, __LINE__);
  partitioner->closeAllOutputs(completed);
}

void outputpartitioner_distribute(OutputPartitioner* partitioner,
                                  const PartitionRecordWriter& writer, char** records,
                                  const int32_t* groups, int32_t count) {
  if (partitioner == nullptr) reportInternalError(__FILE__, __LINE__);
  partitioner->distribute(writer, records, groups, count);
}

int32_t outputpartitioner_get_partition_count(const OutputPartitioner* partitioner) {
  if (partitioner == nullptr) reportInternalError(__FILE__, __LINE__);
  return partitioner->partitionCount();
}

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
    std::memcpy(bytes, name.c_str(), name.size() + 1);
    *text = CountedText{static_cast<int32_t>(name.size()), bytes};
    p->name = text;
    *tail = p;
    tail = &p->next;
  }
  return count;
}
