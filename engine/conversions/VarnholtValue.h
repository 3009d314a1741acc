// An engine field as a code-base value: its format made from the field's engine type, and its
// value read from a record by the engine's own field extraction. A delimited field of inputs
// with enclosing characters is read as it stands, its enclosure described to the caller as the
// code base's enclosed fields describe theirs.
#pragma once

#include "common/FieldHandling/ValueDescriptor.h"

class EnclosedFieldScanner;

struct FieldProcessingInfo;
struct ProcessingDescriptor;

class VarnholtValue : public ValueDescriptor {
 public:
  explicit VarnholtValue(const FieldProcessingInfo* field);
  VarnholtValue(const VarnholtValue& other);
  VarnholtValue& operator=(const VarnholtValue&) = delete;
  ~VarnholtValue() override;

  Cloneable* clone() const override { return new VarnholtValue(*this); }
  const ValueFormat* getValueFormat() const override { return format_; }
  bool isPlainField() const override { return false; }
  bool getFixedPosition(uint32_t&, int32_t&) const override { return false; }
  bool isConstant() const override { return false; }
  // The field's bytes for the record (2 when the record holds no value of it).
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;

 private:
  ProcessingDescriptor* field_;  // the engine's value record, its owner's
  ValueFormat* format_;          // owned
  EnclosedFieldScanner* enclosure_ = nullptr;  // owned: the inputs' pairs for enclosed fields
  // The field is read by the input its record came from (its inputs' headers or delimiters place
  // it apart, or a join side's inputs do): extractValue takes the input from the engine record
  // under evaluation, so that the field is read where the record's own input puts it.
  bool bySource_ = false;
};

class FunctionValue;

// A reduce-value function over the field (its enclosing characters taken off, doubled closing
// characters made single), whole rather than element by element and with no output separator;
// the field's value is read through a VarnholtValue made for the call. Registered with the
// invocation's main object collector.
FunctionValue* vh_new_reduce_value_function(const FieldProcessingInfo* field);
