// Thin thread routines of the engine core.
#pragma once

#include <pthread.h>

// Holds a thread's id (general area).
struct ThreadHolder {
  pthread_t id;
};

// Starts a thread; a holder of its id, none when the start fails (the holder is freed).
ThreadHolder* vhthread_create(void* (*routine)(void*), void* argument,
                              const pthread_attr_t* attributes);

// Waits for the thread; its result is ignored.
void vhthread_join(ThreadHolder* holder);

// The holder of the invocation's master thread id; the calling thread on first use.
ThreadHolder* vhthread_master();

// 1 when the calling thread is that thread.
int vhthread_is(const ThreadHolder* holder);

// 1 when signal 0 can be sent to the thread.
int vhthread_alive(const ThreadHolder* holder);

// The calling thread's id.
pthread_t vhthread_self();

// Frees the calling worker's record (current-record key) and ends the thread.
[[noreturn]] void vh_thread_exit();
