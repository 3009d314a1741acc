// Time, process and user wrappers (see ms_proc.h).
#include "bridge/runtime/ms_proc.h"

#include <pwd.h>
#include <unistd.h>

namespace {
time_t (*g_clock)() = nullptr;
}

namespace tessrt {
void setClock(time_t (*now)()) { g_clock = now; }
bool clockIsSet() { return g_clock != nullptr; }
}  // namespace tessrt

time_t vh_time(time_t* when) {
  if (g_clock == nullptr) return std::time(when);
  time_t now = g_clock();
  if (when) *when = now;
  return now;
}

char* vh_ctime(const time_t* when) { return when ? std::ctime(when) : nullptr; }

struct tm* vh_localtime(const time_t* when) { return when ? std::localtime(when) : nullptr; }

struct tm* vh_gmtime(const time_t* when) { return when ? std::gmtime(when) : nullptr; }

int ms_getpid(long_vr* pid) {
  if (pid) *pid = static_cast<long_vr>(::getpid());
  return 0;
}

char* ms_getusername(void) {
  if (char* login = ::getlogin()) return login;
  struct passwd* account = ::getpwuid(::getuid());
  return account ? account->pw_name : nullptr;
}
