// ODBC date, time and timestamp texts: character dates of three fixed patterns.
#pragma once

#include "common/ValueHandling/CharDateValueArchitecture.h"

class OdbcCharDateValueArchitecture : public CharDateValueArchitecture {
 public:
  OdbcCharDateValueArchitecture() = default;
  OdbcCharDateValueArchitecture(const OdbcCharDateValueArchitecture& other)
      : ValueArchitecture(other), CharDateValueArchitecture(other), form_(other.form_), fractionDigits_(other.fractionDigits_) {}
  Cloneable* clone() const override { return new OdbcCharDateValueArchitecture(*this); }
  // yyyy-mm-dd hh:mi:ss[.f...f]
  void setTimestampForm(std::int32_t fractionDigits);
  // yyyy-mm-dd
  void setDateForm();
  // hh:mi:ss[.f...f]
  void setTimeForm(std::int32_t fractionDigits);
  // Only the forms without fraction digits designate.
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;

 private:
  int form_ = 0;  // 1 date, 2 time, 3 timestamp
  std::int32_t fractionDigits_ = 0;
};
