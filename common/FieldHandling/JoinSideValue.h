// The values of joined records: a JoinSideValue wraps a value of one side's descriptor and reads
// it from that side's bytes of the joined record, with that side's processed information. The
// typed forms (JoinLeftSideValue<T>, JoinRightSideValue<T>, T a positional, single-delimited or
// indexed value) hold the wrapped value by value and locate it without a second virtual call.
//
// A joined record: bytes 0-3 the right side's offset R (signed 32-bit, machine byte order), bytes
// 4-5 the side indicator (signed 16-bit: 1 left only, 2 right only, 3 both), the left record in
// [6, R), the right record from R to the end.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/FieldHandling/CompositeFieldValue.h"
#include "common/FieldHandling/DelimitedFieldValue.h"
#include "common/FieldHandling/FieldValue.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/UserRecordDescriptor.h"

constexpr uint32_t kJoinHeaderLength = 6;

// The analysis of a joined record: each side's own analysis.
class JoinProcessedRecordInformation : public ProcessedRecordInformation {
 public:
  // Both (may be null) become this object's.
  JoinProcessedRecordInformation(ProcessedRecordInformation* left,
                                 ProcessedRecordInformation* right)
      : left_(left), right_(right) {}
  JoinProcessedRecordInformation(const JoinProcessedRecordInformation&) = delete;
  JoinProcessedRecordInformation& operator=(const JoinProcessedRecordInformation&) = delete;
  ~JoinProcessedRecordInformation() override {
    delete left_;
    delete right_;
  }
  void processRecord(const unsigned char* record, uint32_t length) override;

  ProcessedRecordInformation* getSideInformation(int32_t side) const {
    return side == 1 ? left_ : right_;
  }

 protected:
  ProcessedRecordInformation* left_;   // owned
  ProcessedRecordInformation* right_;  // owned
};

// The side's bytes [from, to) of a joined record; a right offset outside the record is taken as
// the nearest end, so that a damaged header never leads outside the record.
inline void locateJoinSide(const unsigned char* record, uint32_t length, int32_t side,
                           uint32_t* from, uint32_t* to) {
  if (length < kJoinHeaderLength) {
    *from = *to = length;
    return;
  }
  int32_t r = 0;
  std::memcpy(&r, record, sizeof r);
  uint32_t right = r < static_cast<int32_t>(kJoinHeaderLength) ? kJoinHeaderLength
                                                                : static_cast<uint32_t>(r);
  if (right > length) right = length;
  if (side == 1) {
    *from = kJoinHeaderLength;
    *to = right;
  } else {
    *from = right;
    *to = length;
  }
}

// Both sides' analyses of one class, called without a virtual call per record.
template <class L, class R>
class InlineJoinProcessedRecordInformation : public JoinProcessedRecordInformation {
 public:
  InlineJoinProcessedRecordInformation(L* left, R* right)
      : JoinProcessedRecordInformation(left, right), typedLeft_(left), typedRight_(right) {}
  void processRecord(const unsigned char* record, uint32_t length) override {
    if constexpr (!std::is_same_v<L, PositionalUserProcessedRecordInformation>) {
      uint32_t from = 0;
      uint32_t to = 0;
      locateJoinSide(record, length, 1, &from, &to);
      typedLeft_->L::processRecord(record + from, to - from);
      locateJoinSide(record, length, 2, &from, &to);
      typedRight_->R::processRecord(record + from, to - from);
    }
  }

 private:
  L* typedLeft_;   // the same objects as the base's, typed
  R* typedRight_;
};

class JoinSideValue : public Value {
 public:
  // Keeps a clone of value, a value of side 1 (left) or 2 (right).
  JoinSideValue(int32_t side, const ValueDescriptor& value);
  JoinSideValue(const JoinSideValue& other);
  ~JoinSideValue() override;

  Cloneable* clone() const override { return new JoinSideValue(*this); }
  // Only with fixed sides: the wrapped value's position behind the header (and, on the right
  // side, behind the left side's length).
  bool getFixedPosition(uint32_t& byteOffset, int32_t& bitOffset) const override;
  // The wrapped value read from its side's bytes with its side's analysis.
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;

  int32_t getSide() const { return side_; }
  const ValueDescriptor* getWrappedValue() const { return wrapped_; }
  // Both sides of fixed length: the right side always begins behind leftLength.
  void setFixedSides(int32_t leftLength, int32_t rightLength);

 protected:
  // The side's bytes and analysis in a joined record.
  const ProcessedRecordInformation* sideOf(const unsigned char*& record, uint32_t& length,
                                           const ProcessedRecordInformation* information) const {
    uint32_t from = 0;
    uint32_t to = 0;
    locateJoinSide(record, length, side_, &from, &to);
    record += from;
    length = to - from;
    return information != nullptr
               ? static_cast<const JoinProcessedRecordInformation*>(information)
                     ->getSideInformation(side_)
               : nullptr;
  }

 private:
  int32_t side_;
  ValueDescriptor* wrapped_;  // owned
  bool fixedSides_ = false;
  int32_t leftLength_ = 0;
};

// A side value whose wrapped value is exactly a T, held by value and located directly.
template <class T, int32_t Side>
class JoinTypedSideValue : public JoinSideValue {
 public:
  explicit JoinTypedSideValue(const T& value) : JoinSideValue(Side, value), held_(value) {}
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override {
    const ProcessedRecordInformation* side = sideOf(record, recordLength, information);
    return held_.T::extractValue(record, recordLength, side, work, value, extraction);
  }

 private:
  T held_;
};

template <class T>
class JoinLeftSideValue : public JoinTypedSideValue<T, 1> {
 public:
  using JoinTypedSideValue<T, 1>::JoinTypedSideValue;
  Cloneable* clone() const override { return new JoinLeftSideValue(*this); }
};

template <class T>
class JoinRightSideValue : public JoinTypedSideValue<T, 2> {
 public:
  using JoinTypedSideValue<T, 2>::JoinTypedSideValue;
  Cloneable* clone() const override { return new JoinRightSideValue(*this); }
};
