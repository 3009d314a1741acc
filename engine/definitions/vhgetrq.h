// The invocation's request queue: the queue on which workers hand their requests back and which
// the master serves while it waits.
#pragma once

struct InvocationQueue;

// The invocation's request queue, or none before the first worker made it.
InvocationQueue* vh_get_request_queue();

// Makes the invocation's request queue (and the queue monitor it needs) on first use; 1 when the
// queue exists, 0 when the monitor could not be made.
int vh_ensure_request_queue();
