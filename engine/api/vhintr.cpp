// Interrupt and trap handlers; see vhintr.h. The install count and the saved actions are
// process-wide and change only under the signal mutex; the handlers write only the flags below.
#include "engine/api/vhintr.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/MessageFormatting/MessageLinePrefix.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhlock.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhswitch.h"
#include "engine/api/vhwarn.h"

namespace {

volatile sig_atomic_t g_caught = 0;
volatile sig_atomic_t g_caughtSignal = 0;
volatile sig_atomic_t g_reported = 0;
volatile sig_atomic_t g_trapped = 0;

int g_installCount = 0;

// The signals that stop a run: the interrupt key, the kill command, a hang-up of the terminal and
// the quit key. Their actions before the engine's are saved in the same order.
constexpr int kStopSignals[4] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kStopSignalCount = 4;
struct sigaction g_savedStop[kStopSignalCount];

// The line a trap writes, made before any trap can happen (the handler only copies it out).
char g_trapLine[256];
size_t g_trapLineLength = 0;

extern "C" void interruptHandler(int signal) {
  if (g_caught == 0) {
    g_caughtSignal = signal;
    g_caught = 1;
  }
}

}  // namespace

void vhintr_handlers(int on) {
  vhinvocation_set_signal_flag(on);
  InvocationContext* ctx = vhctx();
  if (ctx->interruptHandlersInstalled == nullptr) {
    ctx->interruptHandlersInstalled = static_cast<int32_t*>(vhgtmef(sizeof(int32_t)));
    *ctx->interruptHandlersInstalled = 0;
  }
  if (*ctx->interruptHandlersInstalled == on) return;
  vhlock_signals();
  if (on != 0) {
    if (g_installCount > 0) {
      ++g_installCount;
      *ctx->interruptHandlersInstalled = 1;
    } else {
      struct sigaction action;
      std::memset(&action, 0, sizeof action);
      action.sa_handler = interruptHandler;
      // The caller's own blocking calls go on after a signal instead of failing with EINTR; the
      // engine waits for idle pipes and FIFOs with poll(2), which a signal always interrupts.
      action.sa_flags = SA_RESTART;
      if (sigemptyset(&action.sa_mask) != 0) {
        vhunlock_signals();
        vhperr_warn_errno(46, 0);
        return;
      }
      for (int i = 0; i < kStopSignalCount; ++i) {
        if (sigaction(kStopSignals[i], &action, &g_savedStop[i]) == 0) continue;
        const int error = errno;
        while (--i >= 0) sigaction(kStopSignals[i], &g_savedStop[i], nullptr);
        vhunlock_signals();
        errno = error;
        vhperr_warn_errno(46, 0);
        return;
      }
      *ctx->interruptHandlersInstalled = 1;
      ++g_installCount;
    }
  } else {
    *ctx->interruptHandlersInstalled = 0;
    if (g_installCount > 0 && --g_installCount == 0) {
      bool failed = false;
      for (int i = 0; i < kStopSignalCount && !failed; ++i) {
        failed = sigaction(kStopSignals[i], &g_savedStop[i], nullptr) != 0;
      }
      // Nothing catches the signals now: a noted one is over with the run it stopped.
      g_caught = 0;
      g_caughtSignal = 0;
      g_reported = 0;
      if (failed) {
        vhunlock_signals();
        vhperr_warn_errno(496, 0);
        return;
      }
    }
  }
  vhunlock_signals();
}

namespace {

// Issues the number at severity 32 through the warning channel with the pending messages.
void issueInterruptMessage(int number) {
  vhmsg_queue(number, 32, 0);
  vhrptei(vhmsgctl_warning_channel(), vhmsg_take_pending(), 1);
}

}  // namespace

namespace {
// The current invocation's stop flag, set by vhinvocation_request_stop from another thread.
bool stopRequested() {
  return std::atomic_ref<int32_t>(vhctx()->stopRequested).load(std::memory_order_acquire) != 0;
}
}  // namespace

bool vhintr_test() {
  if (stopRequested()) return true;
  InvocationContext* ctx = vhctx();
  if (ctx->interruptHandlersInstalled == nullptr || *ctx->interruptHandlersInstalled == 0) {
    return false;
  }
  return vhintr_poll() != 0;
}

int vhintr_poll() {
  if (g_caught == 0) return stopRequested() ? 1 : 0;
  // The kill command and a hang-up come from outside: 819. The keys (SIGINT, SIGQUIT) are the
  // user's interrupt of the current run: 1924 and 175.
  if (g_caughtSignal == SIGTERM || g_caughtSignal == SIGHUP) {
    if (g_reported == 0) {
      g_reported = 1;
      issueInterruptMessage(819);
    }
    return 1;
  }
  int handle = 0;
  if (vhinvocation_find_signalled(&handle) == 0) return 0;
  if (g_reported != 0) return 1;
  g_reported = 1;
  vhmsg_queue(1924, 1, 0);
  issueInterruptMessage(175);
  return 1;
}

namespace {

constexpr int kTrapSignals[4] = {SIGILL, SIGFPE, SIGBUS, SIGSEGV};

// The trap block: the four actions in place before the engine's, and whether they are saved.
// One for the process, as the actions are: the first install saves the caller's actions.
struct TrapBlock {
  struct sigaction saved[4];
  int32_t installed;
};

TrapBlock g_trapBlock;

void appendDecimal(char* out, size_t* length, int value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 11);
  while (n > 0) out[(*length)++] = digits[--n];
}

// Only async-signal-safe calls: write the line, put the default action back and raise the
// signal again, so that the system's default action (usually a core dump) ends the process.
extern "C" void trapHandler(int signal) {
  g_trapped = 1;
  struct sigaction standard;
  std::memset(&standard, 0, sizeof standard);
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  const bool reset = sigaction(signal, &standard, nullptr) == 0;
  char line[sizeof g_trapLine + 40];
  size_t length = 0;
  std::memcpy(line, g_trapLine, g_trapLineLength);
  length = g_trapLineLength;
  appendDecimal(line, &length, reset ? signal : signal + 100);
  static const char kTail[] = " in VHTRPHDL)\n";
  std::memcpy(line + length, kTail, sizeof kTail - 1);
  length += sizeof kTail - 1;
  ssize_t ignored = ::write(STDERR_FILENO, line, length);
  (void)ignored;
  raise(reset ? signal : SIGABRT);
}

TrapBlock* trapBlock() { return &g_trapBlock; }

}  // namespace

void vh_install_trap_handler() {
  if (g_trapLineLength == 0) {
    char prefix[128];
    int prefixLength = sizeof prefix;
    int issuerLength = 0;
    vhmsgpre(13, prefix, &prefixLength, &issuerLength);
    g_trapLineLength = static_cast<size_t>(std::snprintf(
        g_trapLine, sizeof g_trapLine, "%.*s : (INERR) an internal error has occurred (",
        issuerLength, prefix));
  }
  vhlock_signals();
  TrapBlock* block = trapBlock();
  if (block->installed == 0) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = trapHandler;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 4; ++i) sigaction(kTrapSignals[i], &action, &block->saved[i]);
    block->installed = 1;
  }
  vhunlock_signals();
}

void vhtrphdl_restore() {
  vhlock_signals();
  TrapBlock* block = trapBlock();
  if (block->installed != 0) {
    for (int i = 0; i < 4; ++i) sigaction(kTrapSignals[i], &block->saved[i], nullptr);
    block->installed = 0;
  }
  vhunlock_signals();
}

int vhtrphdl_trapped() { return g_trapped; }
