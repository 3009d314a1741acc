// The one stop for broken invariants, and the crash guard of short-lived probe children.
#pragma once

// Writes "Talvane : (INERR) an internal error has occurred (<line> in <source>)" to standard
// error after whatever is already buffered there, then aborts. Never returns.
[[noreturn]] void reportInternalError(const char* sourceName, int line);

// In a freshly forked probe child: makes SIGILL, SIGTRAP, SIGABRT, SIGBUS and SIGSEGV end the
// child with _exit(1), so a faulting instruction ends only the child.
void install_crash_exit_handlers();

// The handler installed by install_crash_exit_handlers.
extern "C" void exit_on_crash_signal(int signalNumber);
