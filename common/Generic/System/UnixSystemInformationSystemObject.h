// POSIX implementation of SystemInformationSystemObject.
#pragma once

#include "common/Generic/System/SystemInformationSystemObject.h"
#include "common/Generic/System/UnixSystemObject.h"

// Adds the tick counter to the inherited error store; the host-name methods come from the base
// class unchanged.
class UnixSystemInformationSystemObject : public UnixSystemObject,
                                          public SystemInformationSystemObject {
 public:
  bool getClockTicks(uint64_t& ticks) override;
};
