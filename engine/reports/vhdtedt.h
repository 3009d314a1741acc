// The report data types that are not plain numbers: date-times (placed and checked, never
// computed) and edited numerics, whose report accumulator is kept as a sign byte and digits and
// edited for printing by the line format.
#pragma once

#include "engine/reports/vhdtype.h"

// Kind 15: only length 8; no arithmetic.
class TDateTime : public TDataType, public TLengthSet {
 public:
  TDateTime();
};

// Kind 16: lengths 1 to 65535 (256 with extended limits); a sign byte and digits in the report.
class TEditedNumeric : public TDataType, public TLengthRange {
 public:
  TEditedNumeric();
  int add(TValueBytes& accumulator, const TValueBytes& addend) const override;
  TValueBytes& setZero(TValueBytes& value) const override;
  int compare(const TValueBytes& a, const TValueBytes& b) const override;
  bool divide(TValueBytes& dividend, const TValue& divisor) const override;
  bool canAdd() const override { return true; }
  bool canCompare() const override { return true; }
  bool canDivide() const override { return true; }
};
