// Teradata dates: a native 32-bit integer (year - 1900) * 10000 + month * 100 + day.
#pragma once

#include "common/ValueHandling/DateValueArchitecture.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

// Identifies a value format as a Teradata date and passes that on to a designator. It has no
// fields, so every instance is equivalent, and the format argument plays no part in the
// designation.
class TeradataDateValueArchitecture : public DateValueArchitecture {
 public:
  TeradataDateValueArchitecture() = default;
  TeradataDateValueArchitecture(const TeradataDateValueArchitecture&) = default;
  Cloneable* clone() const override { return new TeradataDateValueArchitecture(*this); }
  void designateInto(ValueFormatDesignator& designator, const ValueFormat&) const override {
    designator.designateTeradataDate();
  }
};
