// A designator that builds a ValueFormat from the last designate call.
#pragma once

#include "common/ValueHandling/ValueFormatDesignator.h"

class ValueFormat;

class ValueFormatCreator : public ValueFormatDesignator {
 public:
  // A copy of the last designated format, owned by the caller; null before any designation.
  virtual ValueFormat* getValueFormat() const = 0;
};

// A new ValueFormatCreatorImp without a format, owned by the caller.
ValueFormatCreator* newValueFormatCreator();
