// Checks of system calls whose failure is a broken invariant, and plain queries of the host.
#pragma once

#include <pthread.h>

struct utsname;

class SystemCallHelper {
 public:
  // Stops the process with an internal error when a lock, unlock, wait or initialisation that
  // must not fail has failed; does nothing when succeeded is true.
  static void assertSucceeded(bool succeeded);

  SystemCallHelper() = delete;
};

// Copies the node name into buffer (at least 257 bytes), stores its length and returns 1; on a
// failing uname stores an empty text and length 0 and returns 0.
int get_host_name(char* buffer, int* length);

// uname itself.
int call_uname(struct utsname* record);

// The memory page size in bytes.
long get_page_size();

// Resident set size of this process in bytes, from its stat file; 0 when it cannot be read.
long get_resident_set_size();

// 1 for big-endian, 2 for little-endian hosts.
int get_host_byte_order();

// Plain mutex calls for process-wide statics that exist before any mutex object does.
// init_mutex sets the record to the static initial state of a default mutex (all zero bytes).
void init_mutex(pthread_mutex_t* mutex);
int lock_mutex(pthread_mutex_t* mutex);
int unlock_mutex(pthread_mutex_t* mutex);
int destroy_mutex(pthread_mutex_t* mutex);
