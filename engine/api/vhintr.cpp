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
#include "engine/files/vhmapin.h"

namespace {

volatile sig_atomic_t g_caught = 0;
volatile sig_atomic_t g_caughtSignal = 0;
volatile sig_atomic_t g_reported = 0;
volatile sig_atomic_t g_trapped = 0;

int g_installCount = 0;

// The signals that stop a run. The interrupt key, the kill command, a hang-up of the terminal and
// the quit key are always the engine's while a task asks for them. Every other signal whose
// default action ends the process (the user signals, the timers, the CPU limit, asynchronous
// I/O, the power failure, the real-time signals) is taken only while its action is the default
// one: a caller that handles or ignores it keeps it. A broken pipe and the file-size limit are
// taken also when ignored, and only a kill from outside stops the run with them: the process's
// own write that causes them ends with its error (EPIPE, EFBIG) as before.
enum class Takeover { kAlways, kWhenDefault, kUnlessHandled };

struct StopSignal {
  int number;
  Takeover takeover;
};

constexpr StopSignal kFixedStopSignals[] = {
    {SIGINT, Takeover::kAlways},         {SIGTERM, Takeover::kAlways},
    {SIGHUP, Takeover::kAlways},         {SIGQUIT, Takeover::kAlways},
    {SIGUSR1, Takeover::kWhenDefault},   {SIGUSR2, Takeover::kWhenDefault},
    {SIGALRM, Takeover::kWhenDefault},   {SIGVTALRM, Takeover::kWhenDefault},
    {SIGPROF, Takeover::kWhenDefault},   {SIGXCPU, Takeover::kWhenDefault},
    {SIGIO, Takeover::kWhenDefault},     {SIGPWR, Takeover::kWhenDefault},
#ifdef SIGSTKFLT
    {SIGSTKFLT, Takeover::kWhenDefault},
#endif
    {SIGPIPE, Takeover::kUnlessHandled}, {SIGXFSZ, Takeover::kUnlessHandled},
};
constexpr int kFixedStopSignalCount =
    static_cast<int>(sizeof kFixedStopSignals / sizeof kFixedStopSignals[0]);

// Room for the fixed signals and the real-time ones.
constexpr int kMostStopSignals = kFixedStopSignalCount + 64;

// The signals the engine took at the last install, with the actions they had before.
struct TakenSignal {
  int number;
  struct sigaction saved;
};
TakenSignal g_taken[kMostStopSignals];
int g_takenCount = 0;

// The line a trap writes, made before any trap can happen (the handler only copies it out).
char g_trapLine[256];
size_t g_trapLineLength = 0;

extern "C" void interruptHandler(int signal, siginfo_t* info, void*) {
  // A write into a pipe whose reader is gone, or past the file-size limit, signals the writing
  // process itself; the write's error reports it.
  if ((signal == SIGPIPE || signal == SIGXFSZ) && info != nullptr && info->si_code == SI_USER &&
      info->si_pid == getpid()) {
    return;
  }
  if (g_caught == 0) {
    g_caughtSignal = signal;
    g_caught = 1;
  }
}

// Whether the engine takes the signal whose current action is current.
bool takes(Takeover takeover, const struct sigaction& current) {
  if ((current.sa_flags & SA_SIGINFO) != 0) return takeover == Takeover::kAlways;
  if (current.sa_handler == SIG_DFL) return true;
  if (current.sa_handler == SIG_IGN) return takeover != Takeover::kWhenDefault;
  return takeover == Takeover::kAlways;
}

// Takes one signal with the action; false (errno set) when sigaction fails.
bool take(int number, Takeover takeover, const struct sigaction& action) {
  struct sigaction current;
  if (sigaction(number, nullptr, &current) != 0) return false;
  if (!takes(takeover, current)) return true;
  if (sigaction(number, &action, nullptr) != 0) return false;
  g_taken[g_takenCount].number = number;
  g_taken[g_takenCount].saved = current;
  ++g_takenCount;
  return true;
}

// Puts back the actions of every signal taken; false when one could not be put back.
bool giveBack() {
  bool failed = false;
  while (g_takenCount > 0) {
    --g_takenCount;
    failed = sigaction(g_taken[g_takenCount].number, &g_taken[g_takenCount].saved, nullptr) != 0 ||
             failed;
  }
  return !failed;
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
      action.sa_sigaction = interruptHandler;
      // The caller's own blocking calls go on after a signal instead of failing with EINTR; the
      // engine waits for idle pipes and FIFOs with poll(2), which a signal always interrupts.
      action.sa_flags = SA_RESTART | SA_SIGINFO;
      if (sigemptyset(&action.sa_mask) != 0) {
        vhunlock_signals();
        vhperr_warn_errno(46, 0);
        return;
      }
      bool failed = false;
      for (int i = 0; i < kFixedStopSignalCount && !failed; ++i) {
        failed = !take(kFixedStopSignals[i].number, kFixedStopSignals[i].takeover, action);
      }
      for (int number = SIGRTMIN; number <= SIGRTMAX && !failed &&
                                  g_takenCount < kMostStopSignals;
           ++number) {
        failed = !take(number, Takeover::kWhenDefault, action);
      }
      if (failed) {
        const int error = errno;
        giveBack();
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
      const bool failed = !giveBack();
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
  // The keys (SIGINT, SIGQUIT) are the user's interrupt of the current run: 1924 and 175. Every
  // other stop signal comes from outside, as the kill command's does: 819.
  if (g_caughtSignal != SIGINT && g_caughtSignal != SIGQUIT) {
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
// signal again, so that the system's default action (usually a core dump) ends the process. A
// touch of a mapped input's page that its file no longer holds is not a trap: the mapping takes
// it, and the reader reports the file cut short.
extern "C" void trapHandler(int signal, siginfo_t* info, void*) {
  if (signal == SIGBUS && info != nullptr && info->si_code == BUS_ADRERR &&
      vh_mapped_input_take_fault(info->si_addr) != 0) {
    return;
  }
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
    action.sa_sigaction = trapHandler;
    action.sa_flags = SA_SIGINFO;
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

int vhtrphdl_installed() {
  vhlock_signals();
  const int installed = trapBlock()->installed;
  vhunlock_signals();
  return installed;
}
