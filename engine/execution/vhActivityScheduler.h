// The activity scheduler of each invocation: two thread pools (the first of the engine's CPU
// process count, the second of 255 workers) under one integrated scheduler.
#pragma once

class IntegratedActivityScheduler;

// Makes the current invocation's scheduler; an invocation that has one is an internal error.
void vhactivityscheduler_create();

// Deletes the current invocation's scheduler (its pools drain first) and forgets it; a scheduler
// installed by the caller is forgotten, not deleted. None is an internal error.
void vhactivityscheduler_destroy();

// The current invocation's scheduler: made on first use for an invocation whose run context is
// set up (not for a child, which uses its creator's); null otherwise.
IntegratedActivityScheduler* vhactivityscheduler_get();

// Whether the current invocation has a scheduler (made or installed), without making one.
bool vhactivityscheduler_exists();

// Installs a scheduler made elsewhere (the caller keeps it); one already set is an internal error.
void vhactivityscheduler_install(IntegratedActivityScheduler* scheduler);

// In an invocation that is no child: waits until the activities of both pools have ended (the
// end of an application run).
void vhactivityscheduler_shutdown();
// Drops the activities that have not started and waits for the running ones (a failed call's
// clean-up); internal error when the invocation has no scheduler.
void vhactivityscheduler_abort();
