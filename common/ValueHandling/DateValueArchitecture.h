// The common base of every date architecture: value type 3.
#pragma once

#include "common/ValueHandling/ValueArchitecture.h"

class DateValueArchitecture : public virtual ValueArchitecture {
 public:
  int getValueType() const override { return kValueTypeDate; }
};
