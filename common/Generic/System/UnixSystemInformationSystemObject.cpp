// System information: clock ticks from times, host names through uname and the resolver.
#include "common/Generic/System/UnixSystemInformationSystemObject.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/times.h>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/SystemCallHelper.h"

SystemInformationSystemObject* SystemInformationSystemObject::create() {
  return new UnixSystemInformationSystemObject();
}

bool UnixSystemInformationSystemObject::getClockTicks(uint64_t& ticks) {
  struct tms unused;
  clock_t now = times(&unused);
  if (now == static_cast<clock_t>(-1)) {
    setLastErrorFromErrno();
    return false;
  }
  ticks = static_cast<uint64_t>(now);
  return true;
}

bool SystemInformationSystemObject::getHostName(std::string& name) {
  char buffer[257];
  int length = 0;
  if (get_host_name(buffer, &length) == 0) {
    setLastErrorFromErrno();
    name.clear();
    return false;
  }
  name.assign(buffer, length);
  return true;
}

struct hostent* SystemInformationSystemObject::lookUpHost(const std::string& name) {
  if (name.empty()) reportInternalError("SystemInformationSystemObject", 159);
  struct hostent* entry = nullptr;
  struct in_addr address;
  if (inet_pton(AF_INET, name.c_str(), &address) == 1)
    entry = gethostbyaddr(&address, sizeof address, AF_INET);
  if (entry == nullptr) entry = gethostbyname(name.c_str());
  if (entry == nullptr) setLastErrorFromErrno();
  return entry;
}

bool SystemInformationSystemObject::isSameHost(const std::string& first,
                                               const std::string& second) {
  auto firstAddress = [this](const std::string& name) -> uint32_t {
    uint32_t value = 0;
    struct hostent* entry = name.empty() ? nullptr : lookUpHost(name);
    if (entry != nullptr && entry->h_addr_list != nullptr && entry->h_addr_list[0] != nullptr)
      memcpy(&value, entry->h_addr_list[0], sizeof value);
    return value;
  };
  uint32_t a = firstAddress(first);
  uint32_t b = firstAddress(second);
  return a == b;
}
