// The condition-based partitioner; see ConditionBasedOutputPartitioner.h.
#include "engine/partitions/ConditionBasedOutputPartitioner.h"

#include <cstring>
#include <string>

#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/PartitionSchemeFuntions.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhcndin.h"
#include "engine/definitions/vhrecsel.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhoutfmt.h"
#include "engine/records/vhrfmpln.h"

namespace {


// Walks the task's chain and returns the first entry whose name matches, or null. The lengths are
// compared first, so memcmp reads only as many bytes as both names have.
const NamedCondition* namedCondition(const TaskDefinition* task, const PartitionCondition* c) {
  for (const NamedCondition* n = task->namedConditions; n != nullptr; n = n->next) {
    if (n->nameLength == c->nameLength &&
        std::memcmp(n->name, c->name, static_cast<size_t>(c->nameLength)) == 0) {
      return n;
    }
  }
  return nullptr;
}

}  // namespace

// Takes the condition trees from the join when the target has a joined writer, else builds them
// over the record side. In both cases a tree's index in conditions_ is also the index of its
// partition.
ConditionBasedOutputPartitioner::ConditionBasedOutputPartitioner(OutputEntry* target,
                                                                 TaskDefinition* task, void* side)
    : OutputPartitioner(target, task) {
  if (scheme_->distribution != 2) reportInternalError(__FILE__, __LINE__);
  const auto* details = static_cast<const ConditionDistribution*>(scheme_->distributionDetails);
  if (details == nullptr || details->conditionList == nullptr) reportInternalError(__FILE__, __LINE__);
  keep_ = details->keepEmpty == 1;
  rest_ = details->unselectedRecords != nullptr && details->unselectedRecords->targetNamed != 0;
  if (const JoinedTargetWriter* joined = vhorfmi_joined_writer(target)) {
    // A join's target handed the joined records: the join built the conditions over them,
    // each side's field read within its side's part of the record, a source test by the sides'
    // sources the join puts behind each record.
    if (joined->conditions == nullptr) reportInternalError(__FILE__, __LINE__);
    // The pointers are copied, not the trees. Returning here leaves testsSource_ false, so no
    // record selection is needed: the source numbers come from the trailers.
    conditions_.assign(joined->conditions, joined->conditions + joined->conditionCount);
    joined_ = true;
    return;
  }
  vh_partition_condition_trees(scheme_, task, static_cast<ProcessingContext*>(side), &conditions_);
  for (const ConditionEvalNode* condition : conditions_) {
    // One condition that tests the source is enough to make each batch read the source numbers.
    if (vhcondition_tests_source(condition)) testsSource_ = true;
  }
}

void vh_partition_condition_trees(const PartitionScheme* scheme, TaskDefinition* task,
                                  ProcessingContext* side,
                                  std::vector<ConditionEvalNode*>* conditions) {
  const auto* details = static_cast<const ConditionDistribution*>(scheme->distributionDetails);
  if (scheme->distribution != 2 || details == nullptr || details->conditionList == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  for (const PartitionCondition* c = details->conditionList->head; c != nullptr; c = c->next) {
    // A condition already tied to its definition is used directly; the search by name serves those
    // that are not.
    const NamedCondition* named = c->condition != nullptr
                                      ? static_cast<const NamedCondition*>(c->condition)
                                      : namedCondition(task, c);
    if (named == nullptr) reportInternalError(__FILE__, __LINE__);
    // Built once per scheme condition in the record side, as a target's selection is.
    conditions->push_back(vhcnini(side, c, named->condition)->tree);
  }
}

void ConditionBasedOutputPartitioner::openAllOutputs() {
  // On a repeated open the partitions are already listed, and appending the names again would
  // double them.
  if (!partitions_.empty()) {
    MultipleActiveOutputPartitioner::openAllOutputs();
    return;
  }
  for (const std::string& name : listedPartitionNames()) appendPartition(name, true);
  const size_t wanted = conditions_.size() + (rest_ ? 1 : 0);
  // The names must match the conditions one to one, with the rest partition last. Three conditions
  // and a rest partition need four names.
  if (partitions_.size() != wanted) reportInternalError(__FILE__, __LINE__);
  empty_.assign(partitions_.size(), true);
}

// Evaluates the conditions once for each kept record and stores the result in index_. The
// choosePartition calls that follow only compare these numbers.
void ConditionBasedOutputPartitioner::setPendingRecords(char** records, const int32_t* groups,
                                                        int32_t count) {
  OutputPartitioner::setPendingRecords(records, groups, count);
  // Reset before the early return, so that an empty batch does not keep the visiting position of
  // the one before.
  visit_ = 0;
  if (pendingCount_ <= 0) return;
  // The vectors grow but never shrink, so their sizes may exceed the batch and loops must run to
  // pendingCount_.
  if (index_.size() < static_cast<size_t>(pendingCount_)) {
    index_.resize(static_cast<size_t>(pendingCount_));
    chosenRecords_.resize(static_cast<size_t>(pendingCount_));
    chosenGroupNumbers_.resize(static_cast<size_t>(pendingCount_));
  }
  // readSourcesThrough must have supplied the selection before the first batch when a condition
  // tests sources.
  if (testsSource_ && sources_ == nullptr) reportInternalError(__FILE__, __LINE__);
  SourceGeometry geometry{};
  vh_source_geometry(writer_->source, &geometry);
  const auto conditionCount = static_cast<int32_t>(conditions_.size());
  // The batch as kept (records of group -1 left out, as the pending records are); a record's
  // source number is read by its place in the batch as handed.
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Must leave out the same records as the base class, or index_ would no longer line up with
    // pending_. With groups {5, -1, 7} the third record fills index_[1], while its source is read
    // at place 2.
    if (groups != nullptr && groups[i] == -1) continue;
    int32_t length = 0;
    const char* data = vh_record_data(geometry, records[i], &length);
    uint16_t source =
        testsSource_ ? vh_output_selection_source(sources_, records[i], sources_->lastSources, i)
                     : 0;
    if (joined_) {
      int32_t group = 0;
      // The length is replaced before the record is built, so the conditions see the length the
      // trailer call answers.
      length = vhorfmi_joined_trailer(data, length, &source, &group);
    }
    const ComparedRecord record{reinterpret_cast<const unsigned char*>(data), length, source};
    int32_t chosen = -1;
    // Stops at the first condition that holds, so a record matching conditions 1 and 2 gets 1.
    // When none holds, chosen stays -1.
    for (int32_t c = 0; c < conditionCount && chosen < 0; ++c) {
      if (vhcondition_evaluate(conditions_[static_cast<size_t>(c)], &record, nullptr) != 0) {
        chosen = c;
      }
    }
    index_[static_cast<size_t>(kept++)] = chosen;
  }
}

// Each successful call hands out one partition's records; the caller repeats it until it answers
// false. visit_ carries the place between the calls.
bool ConditionBasedOutputPartitioner::choosePartition() {
  // Every batch visits the partitions in order, each taking its records.
  const auto count = static_cast<int32_t>(partitions_.size());
  while (visit_ < count) {
    const int32_t partition = visit_++;
    // The rest partition collects the records marked -1. Two conditions and a rest partition look
    // for 0, 1 and -1 in turn; without a rest partition the -1 records are not collected at all.
    const int32_t wanted = rest_ && partition == count - 1 ? -1 : partition;
    int32_t n = 0;
    for (int32_t i = 0; i < pendingCount_; ++i) {
      if (index_[static_cast<size_t>(i)] != wanted) continue;
      chosenRecords_[static_cast<size_t>(n)] = pending_[i];
      if (pendingGroups_ != nullptr) chosenGroupNumbers_[static_cast<size_t>(n)] = pendingGroups_[i];
      ++n;
    }
    // A partition without records in this batch is passed over, and its empty_ mark stays as
    // earlier batches left it.
    if (n == 0) continue;
    current_ = partition;
    // Points into the member vectors, which the next call overwrites, so the records must be
    // placed before that call.
    chosen_ = chosenRecords_.data();
    chosenGroups_ = pendingGroups_ != nullptr ? chosenGroupNumbers_.data() : nullptr;
    chosenCount_ = n;
    empty_[static_cast<size_t>(partition)] = false;
    state_ = 1;
    return true;
  }
  return false;
}

void ConditionBasedOutputPartitioner::closeAllOutputs(int completed) {
  // The base class closes the outputs first; the empty files are deleted by name after that.
  MultipleActiveOutputPartitioner::closeAllOutputs(completed);
  // After an incomplete run the empty files stay too, and no warning is given.
  if (completed == 0 || keep_) return;
  bool anyWritten = false;
  for (size_t i = 0; i < partitions_.size(); ++i) {
    if (!empty_[i]) {
      anyWritten = true;
      continue;
    }
    const std::string& name = partitions_[i].name;
    vhdfalv(name.data(), static_cast<int32_t>(name.size()));
  }
  if (!anyWritten) reportNoPartitions();
}
