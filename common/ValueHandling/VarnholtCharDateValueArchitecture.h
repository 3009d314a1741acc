// The engine's character dates: the concrete character-date architecture the designator builds.
#pragma once

#include "common/ValueHandling/CharDateValueArchitecture.h"

class VarnholtCharDateValueArchitecture : public CharDateValueArchitecture {
 public:
  VarnholtCharDateValueArchitecture() = default;
  VarnholtCharDateValueArchitecture(const VarnholtCharDateValueArchitecture& other)
      : ValueArchitecture(other), CharDateValueArchitecture(other) {}
  Cloneable* clone() const override { return new VarnholtCharDateValueArchitecture(*this); }
  // Keeps a clone of the pattern (none when the clone is not a DatePattern).
  void setPattern(const DateTimePattern& pattern) {
    replacePattern(dynamic_cast<DatePattern*>(static_cast<DateTimePattern*>(pattern.clone())));
  }
  void setCenturyWindow(const char* window) { centuryWindow_ = window; }
};
