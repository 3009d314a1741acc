// Record iterators; see RecordIterator.h.
#include "common/FieldHandling/RecordIterator.h"

void IteratorRecordWithRDW::start(const unsigned char* buffer, uint32_t length) {
  buffer_ = buffer;
  length_ = buffer != nullptr ? length : 0;
  offset_ = 0;
  currentLength_ = recordAt(0);
  current_ = currentLength_ != 0 ? buffer_ : nullptr;
}

void IteratorRecordWithRDW::next() {
  // The record at the offset is taken again, as it lies now (its length word may have been
  // written since), and the offset moves over it to the record after it.
  const uint32_t length = recordAt(offset_);
  if (length != 0) {
    offset_ += length;
    currentLength_ = recordAt(offset_);
  } else {
    currentLength_ = 0;
  }
  current_ = currentLength_ != 0 ? buffer_ + offset_ : nullptr;
}

void IteratorRecordWithFixedLength::takeRecord() {
  current_ = nullptr;
  currentLength_ = 0;
  if (buffer_ == nullptr || recordLength_ <= 0) return;
  if (static_cast<uint64_t>(offset_) + static_cast<uint32_t>(recordLength_) > length_) return;
  current_ = buffer_ + offset_;
  currentLength_ = static_cast<uint32_t>(recordLength_);
}

void IteratorRecordWithFixedLength::start(const unsigned char* buffer, uint32_t length) {
  buffer_ = buffer;
  length_ = length;
  offset_ = 0;
  takeRecord();
}

void IteratorRecordWithFixedLength::next() {
  takeRecord();
  if (current_ == nullptr) return;
  offset_ += currentLength_;
  takeRecord();
}
