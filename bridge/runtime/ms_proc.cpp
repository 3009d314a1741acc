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

// The reentrant conversions into the wrappers' own storage: the plain ones look the time zone up
// again on every call, which costs a file status call per message line.
char* vh_ctime(const time_t* when) {
  static char text[32];
  struct tm t;
  if (when == nullptr || ::localtime_r(when, &t) == nullptr) return nullptr;
  return ::asctime_r(&t, text);
}

struct tm* vh_localtime(const time_t* when) {
  static struct tm t;
  return when && ::localtime_r(when, &t) ? &t : nullptr;
}

struct tm* vh_gmtime(const time_t* when) {
  static struct tm t;
  return when && ::gmtime_r(when, &t) ? &t : nullptr;
}

int ms_getpid(long_vr* pid) {
  if (pid) *pid = static_cast<long_vr>(::getpid());
  return 0;
}

char* ms_getusername(void) {
  if (char* login = ::getlogin()) return login;
  struct passwd* account = ::getpwuid(::getuid());
  return account ? account->pw_name : nullptr;
}
