// Signal handlers with use counts: the engine puts a handler in place for as long as any of its
// users needs it, and the caller's own action comes back when the last user is done.
#pragma once

// Installs handler for the signal (0-1024); the first use saves the current action and keeps its
// mask and flags. A signal number outside 0-1024 is an internal error.
void vhsthdlr(int signal, void (*handler)(int));

// Drops one use; the last use puts the saved action back. Outside 0-1024 is an internal error.
void vhrshdlr(int signal);
