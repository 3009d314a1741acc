// System information: clock ticks from times, host names through uname and the resolver.
#include "common/Generic/System/UnixSystemInformationSystemObject.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/times.h>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/SystemCallHelper.h"

// Reads the system's tick counter and answers questions about host names. Only the tick counter
// belongs to the Unix class; the host methods are defined on the base class and record failures
// through the error setters it declares. lookUpHost() hands out a resolver entry, while
// isSameHost() resolves both names itself and keeps nothing.
SystemInformationSystemObject* SystemInformationSystemObject::create() {
  return new UnixSystemInformationSystemObject();
}

bool UnixSystemInformationSystemObject::getClockTicks(uint64_t& ticks) {
  struct tms unused;
  // times() counts from an arbitrary moment, so only the difference between two readings has a
  // meaning.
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
  // A dotted IPv4 address is first looked up in reverse; a name, or an address without a result,
  // goes to the forward lookup.
  if (inet_pton(AF_INET, name.c_str(), &address) == 1)
    entry = gethostbyaddr(&address, sizeof address, AF_INET);
  if (entry == nullptr) entry = gethostbyname(name.c_str());
  if (entry == nullptr) setLastErrorFromErrno();
  // The entry is the resolver's static storage: the caller must not free it, and a later lookup
  // may overwrite it.
  return entry;
}

bool SystemInformationSystemObject::isSameHost(const std::string& first,
                                               const std::string& second) {
  // The reentrant resolver; a name that cannot be resolved is the same host as nothing.
  auto firstAddress = [this](const std::string& name, uint32_t& value) {
    if (name.empty()) return false;
    struct addrinfo hints = {};
    hints.ai_family = AF_INET;
    struct addrinfo* found = nullptr;
    int code = getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (code != 0 || found == nullptr) {
      if (code != 0) setLastError(gai_strerror(code), code);
      return false;
    }
    const auto* ipv4 = reinterpret_cast<const struct sockaddr_in*>(found->ai_addr);
    // Only the first address of each name is compared, copied out before the list is freed.
    memcpy(&value, &ipv4->sin_addr, sizeof value);
    freeaddrinfo(found);
    return true;
  };
  uint32_t a = 0, b = 0;
  return firstAddress(first, a) && firstAddress(second, b) && a == b;
}
