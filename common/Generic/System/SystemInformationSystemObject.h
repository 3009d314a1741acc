// Clock ticks and host names of the machine.
#pragma once

#include <stdint.h>

#include <string>

#include "common/Generic/System/SystemObject.h"

struct hostent;

class SystemInformationSystemObject : public virtual SystemObject {
 public:
  static SystemInformationSystemObject* create();

  // Elapsed real time in clock ticks since an arbitrary point (times).
  virtual bool getClockTicks(uint64_t& ticks) = 0;

  // The node name of this host; emptied and false when it cannot be read.
  bool getHostName(std::string& name);

  // The C library's host entry for a dotted IPv4 address or a name, or null. The entry is
  // valid until the next lookup in the process. An empty name stops the process.
  struct hostent* lookUpHost(const std::string& name);

  // True when both names resolve to the same first IPv4 address; a name that cannot be
  // resolved is never the same host as another.
  bool isSameHost(const std::string& first, const std::string& second);
};
