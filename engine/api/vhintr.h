// Interrupt signals and the trap handlers of the engine.
//
// While a task asks for them the engine catches SIGINT, SIGTERM, SIGHUP and SIGQUIT, and every
// other signal whose default action would end the process while that action is in place
// (SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, the real-time signals;
// SIGPIPE and SIGXFSZ also when ignored, sent from outside only). The handler only notes the
// signal, and the processing loops ask vhintr_poll whether to stop. The caller's own actions come
// back when the last invocation removes the handlers, and a signal that was noted is forgotten
// then, so a later run is not stopped by it. The trap handlers for SIGILL, SIGFPE, SIGBUS and
// SIGSEGV write one line with write(2) and end the process with the signal's default action.
#pragma once

// Installs (1) or removes (0) the interrupt handlers for the current invocation.
void vhintr_handlers(int on);
// 0 when no interrupt is to be acted on; 1 when the run must stop. The first poll that acts on a
// signal issues its messages (1924 and 175 for SIGINT and SIGQUIT, 819 for the others).
int vhintr_poll();
// True when the current invocation's stop flag is set (another thread asked it to stop) or,
// with the interrupt handlers installed, when vhintr_poll acts on a signal.
bool vhintr_test();

// Installs the trap handlers, keeping the previous actions in the invocation's trap block.
void vh_install_trap_handler();
// Puts the previous actions back when installed.
void vhtrphdl_restore();
// 1 when a trap hit the process.
int vhtrphdl_trapped();
// 1 while the trap handlers are installed: a mapped input's fault is then taken (vhmapin.h)
// instead of ending the process.
int vhtrphdl_installed();
