// A value of a record: how to find it in a record and what format it has. Every value a record
// descriptor hands out is one; extracting it answers 0 found, 1 the work slice is too small (its
// length then says what is needed), 2 missing (the value is not in this record).
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/Cloneable.h"

struct EnclosureAnalysis;
struct SeparatorDescription;
class ProcessedRecordInformation;
class ValueFormat;
class WorkBuffer;

// Bytes of a record or of a work buffer.
struct ValueSlice {
  unsigned char* data;
  uint32_t length;
};

// What an extraction tells beside the value. The caller sets enclosureAnalysis,
// separatorDescription and context. A value need not write missingFieldCount, rawStart or
// rawLength, and writes the analysis only to mark the value enclosed (then all of it): a caller
// that reads them resets those fields and the analysis's enclosed flag before the call.
struct ValueExtractionInformation {
  int32_t bitPosition;          // bit offset + 1 for bit values, else 0
  int32_t missingFieldCount;    // fields missing before the value
  EnclosureAnalysis* enclosureAnalysis;        // the caller's or null, filled by enclosed values
  SeparatorDescription* separatorDescription;  // the caller's or null, filled by values over
                                               // several delimited fields
  const unsigned char* rawStart;
  uint32_t rawLength;
  void* context;                // the caller's own
};

class ValueDescriptor : public virtual Cloneable {
 public:
  static constexpr int kFound = 0;
  static constexpr int kWorkTooSmall = 1;
  static constexpr int kMissing = 2;

  ~ValueDescriptor() override = default;
  virtual const ValueFormat* getValueFormat() const = 0;
  // True when the value's bytes are an unchanged slice of the record.
  virtual bool isPlainField() const = 0;
  // True with the byte and bit offset when the value sits at a fixed place of every record.
  virtual bool getFixedPosition(uint32_t& byteOffset, int32_t& bitOffset) const = 0;
  virtual bool isConstant() const = 0;
  virtual int extractValue(const unsigned char* record, uint32_t recordLength,
                           const ProcessedRecordInformation* information, ValueSlice& work,
                           ValueSlice& value, ValueExtractionInformation& extraction) const = 0;
  // The same with a buffer that grows to what the extraction asks for (old contents not kept);
  // answers 0 or 2. A buffer that cannot grow that far (its maximum size) is an internal error:
  // the protocol has no answer for it.
  virtual int extractValueGrowing(const unsigned char* record, uint32_t recordLength,
                                  const ProcessedRecordInformation* information,
                                  WorkBuffer& buffer, ValueSlice& value,
                                  ValueExtractionInformation& extraction) const;
};

// A copy of a value descriptor, of its own class.
inline ValueDescriptor* cloneValueDescriptor(const ValueDescriptor& value) {
  return dynamic_cast<ValueDescriptor*>(value.clone());
}
