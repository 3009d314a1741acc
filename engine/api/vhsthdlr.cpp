// Signal handlers with use counts; see vhsthdlr.h. The counts and saved actions are
// process-wide and change only under the signal mutex.
#include "engine/api/vhsthdlr.h"

#include <signal.h>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhlock.h"

namespace {

constexpr int kHighestSignal = 1024;

int g_useCount[kHighestSignal + 1];
struct sigaction g_saved[kHighestSignal + 1];

}  // namespace

void vhsthdlr(int signal, void (*handler)(int)) {
  if (signal < 0 || signal > kHighestSignal) reportInternalError("VHSTHDLR", 1);
  vhlock_signals();
  if (g_useCount[signal] == 0) {
    sigaction(signal, nullptr, &g_saved[signal]);
    struct sigaction action = g_saved[signal];
    action.sa_flags &= ~SA_SIGINFO;
    action.sa_handler = handler;
    sigaction(signal, &action, nullptr);
  }
  ++g_useCount[signal];
  vhunlock_signals();
}

void vhrshdlr(int signal) {
  if (signal < 0 || signal > kHighestSignal) reportInternalError("VHRSHDLR", 1);
  vhlock_signals();
  int before = g_useCount[signal];
  g_useCount[signal] = before > 0 ? before - 1 : 0;
  if (before <= 1) sigaction(signal, &g_saved[signal], nullptr);
  vhunlock_signals();
}
