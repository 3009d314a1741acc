// A record set: a view of a buffer of whole records that a consumer copies out piece by piece,
// never splitting a record.
#pragma once

#include <cstdint>

class VarnholtRecordSet {
 public:
  virtual ~VarnholtRecordSet() = default;
  // Copies the next whole records that fit into destination (capacity bytes), stores the bytes
  // copied and answers true when the set is then exhausted.
  virtual bool copyOut(void* destination, int64_t capacity, int64_t* copied) = 0;
};

using record_set = VarnholtRecordSet;
