// The record sets over engine buffers; see VarnholtRecordSet.h.
#include "engine/execution/VarnholtRecordSet.h"

#include <cstring>

bool VarnholtFixedLenRecordSet::copyOut(void* destination, int64_t capacity, int64_t* copied) {
  // Rounds the capacity down to whole records: 100 bytes with records of 30 gives 100 / 30 * 30 =
  // 90. A capacity below one record copies nothing and, while data is left, answers false.
  int64_t bytes = capacity / recordLength_ * recordLength_;
  if (bytes > left_) bytes = left_;
  if (bytes > 0) std::memcpy(destination, data_, static_cast<size_t>(bytes));
  data_ += bytes;
  left_ -= bytes;
  *copied = bytes;
  return left_ <= 0;
}

bool VarnholtVariableLenRecordSet::copyOut(void* destination, int64_t capacity,
                                           int64_t* copied) {
  // The whole records from the next one on whose end still lies within the capacity.
  int64_t taken = 0;
  while (taken < left_ && offsets_[taken + 1] - offsets_[0] <= capacity) ++taken;
  // With offsets 0, 10, 25, 45 and capacity 30, two records are taken and 25 bytes copied.
  const int64_t bytes = offsets_[taken] - offsets_[0];
  if (bytes > 0) std::memcpy(destination, data_ + offsets_[0], static_cast<size_t>(bytes));
  // Only the offsets move on; data_ stays, because offsets count from the data's start. The next
  // call then begins at offset 25.
  offsets_ += taken;
  left_ -= taken;
  *copied = bytes;
  return left_ <= 0;
}

VarnholtRecordSet* vhrecordset_new_fixed(const char* data, int64_t length, int64_t recordLength) {
  return new VarnholtFixedLenRecordSet(data, length, recordLength);
}

VarnholtRecordSet* vhrecordset_new_variable(const char* data, const int64_t* offsets,
                                            int64_t count) {
  return new VarnholtVariableLenRecordSet(data, offsets, count);
}
