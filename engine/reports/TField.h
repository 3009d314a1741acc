// Field values of report lines: the value of one field of the line's record, as an aggregate adds
// or compares it. A TTempField reads the field's bytes at their place in the line and converts
// them into its own data type with the engine's conversion of the two types, into storage it owns
// (no allocation per line). A TEvaluatedField takes a value evaluated for the line's record (a
// delimited field or a value field of the task) and converts it likewise.
#pragma once

#include <cstdint>

#include "engine/conversions/vhcvstat.h"
#include "engine/reports/TValue.h"
#include "engine/reports/vhrptlin.h"

// A value read from a line's record.
class TField : public TValue {
 public:
  using TValue::TValue;
};

class TTempField : public TField {
 public:
  // The field at offset (0-based) of length bytes and engine type sourceType, converted into
  // type's values of valueLength bytes. A pair without a conversion gives no value for any line.
  TTempField(TDataType* type, int32_t valueLength, int32_t offset, int32_t length,
             int32_t sourceType);
  // 0 when the line holds the whole field and it converts; 1 otherwise (a missing value).
  int evaluate(TLine* line) override;

 private:
  int32_t offset_;
  int32_t length_;
  ConversionRoutine convert_;
};

class TEvaluatedField : public TField {
 public:
  // The value of step (a value step, length -1) of engine type sourceType, converted into type's
  // values of valueLength bytes.
  TEvaluatedField(TDataType* type, int32_t valueLength, const ReportLineStep& step,
                  int32_t sourceType);
  // 0 when the value is there and converts; 1 otherwise (a missing value).
  int evaluate(TLine* line) override;

 private:
  ReportLineStep step_;
  int32_t sourceType_;
};
