// Record iterators; see RecordIterator.h.
#include "common/FieldHandling/RecordIterator.h"

void IteratorRecordWithRDW::takeRecord() {
  current_ = nullptr;
  currentLength_ = 0;
  if (buffer_ == nullptr || offset_ > length_ || length_ - offset_ < 2) return;
  const uint32_t word = (static_cast<uint32_t>(buffer_[offset_]) << 8) | buffer_[offset_ + 1];
  if (static_cast<uint64_t>(offset_) + word + 2 > length_) return;
  current_ = buffer_ + offset_;
  currentLength_ = word + 2;
}

void IteratorRecordWithRDW::start(const unsigned char* buffer, uint32_t length) {
  buffer_ = buffer;
  length_ = length;
  offset_ = 0;
  takeRecord();
}

void IteratorRecordWithRDW::next() {
  takeRecord();
  if (current_ == nullptr) return;
  offset_ += currentLength_;
  takeRecord();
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
