// A record set: a view of a buffer of whole records that a consumer copies out piece by piece,
// never splitting a record. The two kinds over an engine buffer: records of one length, and
// records of any length found through the offsets of their starts.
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

// Records that all have one length (the data's length is a multiple of it).
class VarnholtFixedLenRecordSet final : public VarnholtRecordSet {
 public:
  VarnholtFixedLenRecordSet(const char* data, int64_t length, int64_t recordLength)
      : data_(data), left_(length), recordLength_(recordLength > 0 ? recordLength : 1) {}
  bool copyOut(void* destination, int64_t capacity, int64_t* copied) override;

 private:
  const char* data_;      // the next record
  int64_t left_;          // bytes not yet copied out
  int64_t recordLength_;
};

// Records of any length: offsets[0..count-1] are the record starts from the data's start and
// offsets[count] is the offset after the last record. The offsets stay the owner's.
class VarnholtVariableLenRecordSet final : public VarnholtRecordSet {
 public:
  VarnholtVariableLenRecordSet(const char* data, const int64_t* offsets, int64_t count)
      : data_(data), offsets_(offsets), left_(count) {}
  bool copyOut(void* destination, int64_t capacity, int64_t* copied) override;

 private:
  const char* data_;        // the data's start (offsets count from it)
  const int64_t* offsets_;  // the start of the next record
  int64_t left_;            // records not yet copied out
};

// Record sets made for one hand-over; the caller deletes them after use.
VarnholtRecordSet* vhrecordset_new_fixed(const char* data, int64_t length, int64_t recordLength);
VarnholtRecordSet* vhrecordset_new_variable(const char* data, const int64_t* offsets,
                                            int64_t count);
