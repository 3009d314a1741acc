// Internal-error stop: the only way the shared code base ends the process. It keeps no state and
// takes no lock, so it may be called from any thread, also right after a failed lock.
#include "common/Generic/Utilities/InternalError.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

void reportInternalError(const char* sourceName, int line) {
  // One formatted call keeps the line whole against concurrent writers; the stream lock
  // also orders it after output already buffered on stderr.
  fprintf(stderr, "Talvane : (INERR) an internal error has occurred (%u in %s)\n",
          static_cast<unsigned>(line), sourceName);
  fflush(stderr);
  abort();
}

extern "C" void exit_on_crash_signal(int) { _exit(1); }

void install_crash_exit_handlers() {
  static const int kSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGSEGV};
  struct sigaction action;
  sigaction(SIGILL, nullptr, &action);
  action.sa_handler = exit_on_crash_signal;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = 0;
  for (int s : kSignals) sigaction(s, &action, nullptr);
}
