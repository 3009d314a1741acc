// Zoned decimals: digits written as characters, unsigned or with a separate or overpunched sign.
#pragma once

#include "common/ValueHandling/DisplayableDecimalArchitecture.h"

class PlainDecimalArchitecture : public DisplayableDecimalArchitecture {
 protected:
  PlainDecimalArchitecture() = default;
  PlainDecimalArchitecture(const PlainDecimalArchitecture& other)
      : ValueArchitecture(other), CharBasedValueArchitecture(other),
        DisplayableDecimalArchitecture(other) {}
};
