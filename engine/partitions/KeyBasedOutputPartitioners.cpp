// Field-based partitioners; see KeyBasedOutputPartitioners.h.
#include "engine/partitions/KeyBasedOutputPartitioners.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/definitions/PartitionSchemeFuntions.h"
#include "engine/sort/vhkeyarea.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhsrtcore.h"

// Cuts each batch into runs of neighbouring records with equal keys and directs each run to a
// partition, which relies on equal keys arriving next to each other. setPendingRecords marks where
// the key changes, nextKeyGroup reads off the run at position_, and choosePartition of the derived
// class decides where it goes. A fixed number of partitions is filled by least load; otherwise a
// new key starts a new file, as does a partition that has reached its size. A copy of each batch's
// last record lets a group go on across batches.
KeyBasedOutputPartitioner::KeyBasedOutputPartitioner(OutputEntry* target, TaskDefinition* task)
    : OutputPartitioner(target, task) {
  if (scheme_->distribution != 1) reportInternalError(__FILE__, __LINE__);
}

void KeyBasedOutputPartitioner::setPendingRecords(char** records, const int32_t* groups,
                                                  int32_t count) {
  // Must run first, because it sets pending_ and pendingCount_, which the rest of the method works
  // on.
  OutputPartitioner::setPendingRecords(records, groups, count);
  // The batch as kept (records of group -1 left out).
  records = pending_;
  count = pendingCount_;
  if (count <= 0) return;
  // Only a run that orders its records by keys hands its comparison over.
  if (!haveKeys_) vh_raise_not_built("not built: field-based partitions of this application");
  if (breaks_.size() < static_cast<size_t>(count)) breaks_.resize(static_cast<size_t>(count));
  const KeyCompareContext* context = keySource_.context;
  const int32_t back = keySource_.back;
  // The key offsets count from back bytes behind the stored pointer, so each comparison goes
  // through this shift.
  auto data = [back](const char* stored) {
    return reinterpret_cast<const unsigned char*>(stored) + back;
  };
  // The first record is compared with the copy kept from the batch before; without a copy it
  // counts as a break. If one batch ends with key A and the next holds A, B, the marks are 0 and
  // 1.
  breaks_[0] = !havePrevious_ || vh_compare_records_by_keys(previous_.data() + previousPrefix_,
                                                             data(records[0]), context) != 0;
  for (int32_t i = 1; i < count; ++i) {
    breaks_[static_cast<size_t>(i)] =
        vh_compare_records_by_keys(data(records[i - 1]), data(records[i]), context) != 0;
  }
  // The batch's last record, for the key break at the start of the next batch.
  const unsigned char* last = data(records[count - 1]);
  // Kept with the bytes in front of it that the comparison reads.
  int32_t prefix = keySource_.front + keySource_.back;
  // Counts all the bytes to copy, those in front of the record included, since the copy begins at
  // last - prefix.
  int64_t span = keySource_.front + keySource_.recordLength;
  if (keySource_.run != nullptr) {
    prefix = vh_record_prefix(keySource_.run);
    span = vh_stored_span(keySource_.run, last);
  } else if (keySource_.variable != 0) {
    const unsigned char* length = last - keySource_.back;
    // The two bytes at the stored start are a length with the high byte first: 1 and 44 give 256 +
    // 44 = 300, to which the prefix is added.
    span = prefix + ((length[0] << 8) | length[1]);
  }
  if (previous_.size() < static_cast<size_t>(span)) previous_.resize(static_cast<size_t>(span));
  // A copy and not a pointer, so that the next comparison does not depend on this batch's storage
  // staying in place.
  std::memcpy(previous_.data(), last - prefix, static_cast<size_t>(span));
  previousPrefix_ = prefix;
  havePrevious_ = true;
}

// Counts the records from position_ up to the next break, and answers 0 when the batch is used up.
// With marks 0, 0, 1, 0 the run at position 0 has 2 records and continues an earlier group, while
// the run at position 2 has 2 and does not. A group placed only in part also counts as continuing,
// because position_ then stands on a record without a break.
int32_t KeyBasedOutputPartitioner::nextKeyGroup(bool* continues) const {
  if (position_ >= pendingCount_) {
    *continues = false;
    return 0;
  }
  int32_t n = 1;
  while (position_ + n < pendingCount_ && breaks_[static_cast<size_t>(position_ + n)] == 0) ++n;
  *continues = breaks_[static_cast<size_t>(position_)] == 0;
  return n;
}

void KeyBasedOutputPartitioner::keyValues(const char* stored,
                                          std::vector<std::string>* parts) const {
  parts->clear();
  const KeyCompareContext* context = keySource_.context;
  const auto* record = reinterpret_cast<const unsigned char*>(stored) + keySource_.back;
  const KeyDescList* keys = context->keys;
  // The loop takes the leading parts, so the hidden ones must stand at the end of the list.
  const int32_t visible = keys->partCount - keys->hiddenPartCount;
  for (int32_t i = 0; i < visible; ++i) {
    const KeyPart& part = keys->parts[i];
    if (part.nullIndicatorKind != 0 && record[part.nullIndicatorOffset] != 0) {
      parts->emplace_back();  // a null value: an empty part
      continue;
    }
    const unsigned char* value = record + part.offset;
    int32_t length = part.length;
    // The kind tells where the value lies: up to the record's end, at a place the record names, or
    // at the part's own offset and length, which the default keeps.
    switch (part.kind) {
      case kKeyBytesToEnd:
      case kKeyRoutineToEnd:
        length = vh_key_bytes_to_end(record, &part, context);
        break;
      case kKeyLocated32: case kKeyRoutine32: case kKeyLocated16: case kKeyRoutine16:
      case kKeyLengthFirst32: case kKeyLengthFirst16: {
        const KeyLocatedValue located = vh_key_located_value(record, &part, context);
        value = located.data;
        length = located.length;
        break;
      }
      case kKeyRoutineFixed:
        // A located value with a prefix of its weights: the value its slot locates.
        if (part.routine == &vh_compare_prefixed_values) {
          vh_prefixed_value(record, part.offset, part.parameter, &value, &length);
          // Keeps the low 16 bits as the length, so 0x10005 becomes 5.
          length &= 0xFFFF;
        }
        break;
      default:
        break;
    }
    // A length of 0 or less adds an empty part, so parts keeps one entry for each visible key
    // part.
    parts->emplace_back(reinterpret_cast<const char*>(value),
                        static_cast<size_t>(length > 0 ? length : 0));
  }
}

// ---- A number of partitions ------------------------------------------------------------------

KeyBasedFixedNumberOutputPartitioner::KeyBasedFixedNumberOutputPartitioner(OutputEntry* target,
                                                                           TaskDefinition* task)
    : OutputPartitioner(target, task), KeyBasedOutputPartitioner(target, task) {
  if (scheme_->sizeOption == nullptr || scheme_->sizeOption->sizeKind != 2) {
    reportInternalError(__FILE__, __LINE__);
  }
}

void KeyBasedFixedNumberOutputPartitioner::openAllOutputs() {
  if (!partitions_.empty()) {
    MultipleActiveOutputPartitioner::openAllOutputs();
    return;
  }
  // The set of partitions is fixed here; choosePartition selects among them and adds none.
  for (const std::string& name : listedPartitionNames()) appendPartition(name, true);
  if (partitions_.empty()) reportInternalError(__FILE__, __LINE__);
  loads_.assign(partitions_.size(), 0);
  // While all loads are 0 the groups go to partitions 1, 2, 3 ... in order.
  lastGroup_.resize(partitions_.size());
  for (size_t i = 0; i < partitions_.size(); ++i) {
    // With 3 partitions the start values are -3, -2, -1, so the tie at load 0 goes to index 0
    // first.
    lastGroup_[i] = static_cast<int64_t>(i) - static_cast<int64_t>(partitions_.size());
  }
}

// Takes the lowest load and, on a tie, the partition whose last group is the oldest. With loads 5,
// 3, 3 and last groups 4, 6, 2 the choice is index 2.
int32_t KeyBasedFixedNumberOutputPartitioner::pickLeastLoaded() {
  size_t best = 0;
  for (size_t i = 1; i < loads_.size(); ++i) {
    if (loads_[i] < loads_[best] || (loads_[i] == loads_[best] && lastGroup_[i] < lastGroup_[best])) {
      best = i;
    }
  }
  lastGroup_[best] = groups_++;
  return static_cast<int32_t>(best);
}

// Offers the whole run but moves nothing forward; recordsPlaced does that. If part of the run was
// placed, the next call finds the remainder continuing and keeps current_.
bool KeyBasedFixedNumberOutputPartitioner::choosePartition() {
  bool continues = false;
  const int32_t length = nextKeyGroup(&continues);
  if (length == 0) return false;
  // A group that goes on from the batch before stays where it began.
  if (!continues) current_ = pickLeastLoaded();
  state_ = 1;
  chosen_ = pending_ + position_;
  chosenGroups_ = pendingGroups_ != nullptr ? pendingGroups_ + position_ : nullptr;
  chosenCount_ = length;
  return true;
}

void KeyBasedFixedNumberOutputPartitioner::recordsPlaced(int32_t placed) {
  position_ += placed;
  // Loads count records placed, not groups or bytes, so one large key group can outweigh many
  // small ones.
  loads_[static_cast<size_t>(current_)] += placed;
}

// ---- One file per key, and by size per key ---------------------------------------------------

KeyBasedNoConstraintOutputPartitioner::KeyBasedNoConstraintOutputPartitioner(OutputEntry* target,
                                                                             TaskDefinition* task)
    : OutputPartitioner(target, task),
      KeyBasedOutputPartitioner(target, task),
      names_(std::make_unique<OutputPartitionFileNameCreator>(false)) {
  // Size kind 2 belongs to the class with a fixed number of partitions. Other kinds pass, since
  // the size-limited class is built on this one.
  if (scheme_->sizeOption != nullptr && scheme_->sizeOption->sizeKind == 2) {
    reportInternalError(__FILE__, __LINE__);
  }
}

std::string KeyBasedNoConstraintOutputPartitioner::partitionFileName() {
  // Without key parts the name is stem and extension alone: "out" and "dat" give "out_dat".
  if (parts_.empty()) return stem_ + "_" + extension_;
  return names_->makeName(stem_, extension_, parts_, &counter_, "_");
}

bool KeyBasedNoConstraintOutputPartitioner::choosePartition() {
  // Records of the last choice are still waiting, so chosen_ and chosenCount_ stay as they are.
  // The key parts stay too, and the raised counter is what tells the new file from the last.
  if (state_ == 4 && chosenCount_ > 0) {
    // The partition reached its size inside a key group: the group goes on in the next file.
    ++counter_;
    startPartition(partitionFileName());
    state_ = 1;
    return true;
  }
  bool continues = false;
  const int32_t length = nextKeyGroup(&continues);
  if (length == 0) return false;
  // A new key reads its values from the first record of the run and restarts the counter. The test
  // for no partitions makes sure a file is started before records are handed out.
  if (!continues || partitions_.empty()) {
    keyValues(pending_[position_], &parts_);
    counter_ = 0;
    startPartition(partitionFileName());
  } else if (state_ == 4) {
    // The partition was full with no chosen records left, and the same key goes on: the next file
    // keeps the key parts and takes a higher counter.
    ++counter_;
    startPartition(partitionFileName());
  }
  state_ = 1;
  chosen_ = pending_ + position_;
  chosenGroups_ = pendingGroups_ != nullptr ? pendingGroups_ + position_ : nullptr;
  chosenCount_ = length;
  return true;
}

KeyBasedSizeConstraintOutputPartitioner::KeyBasedSizeConstraintOutputPartitioner(
    OutputEntry* target, TaskDefinition* task)
    : OutputPartitioner(target, task), KeyBasedNoConstraintOutputPartitioner(target, task) {
  // The size pointer is tested last and must be set, as it is read right below.
  if (scheme_->sizeOption == nullptr || scheme_->sizeOption->sizeKind != 1 ||
      scheme_->sizeOption->sizeValue.size == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  size_ = scheme_->sizeOption->sizeValue.size->chunkSize;
  unit_ = scheme_->sizeOption->sizeValue.size->chunkUnit;
}

OutputPartitionBufferStuffer* KeyBasedSizeConstraintOutputPartitioner::newBufferStuffer(
    OutputFileControl* output) {
  // The unit decides how size_ is read: unit 0 as a maximum size, unit 2 as a number of records.
  // Any other unit is an internal error.
  if (unit_ == 0) return new OutputPartitionBufferStufferWithMaximumSize(output, size_);
  if (unit_ == 2) return new OutputPartitionBufferStufferWithMaxNumRecords(output, size_);
  reportInternalError(__FILE__, __LINE__);
}
