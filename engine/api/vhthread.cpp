// Thin thread routines of the engine core.
#include "engine/api/vhthread.h"

#include <signal.h>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhtsd.h"

ThreadHolder* vhthread_create(void* (*routine)(void*), void* argument,
                              const pthread_attr_t* attributes) {
  auto* holder = static_cast<ThreadHolder*>(vhgtmef(sizeof(ThreadHolder)));
  if (pthread_create(&holder->id, attributes, routine, argument) != 0) {
    // The failed start leaves no thread that could use the holder, so it is freed here and the
    // caller has only the null to check.
    vhfrmef(reinterpret_cast<void**>(&holder));
    return nullptr;
  }
  return holder;
}

// The holder itself is not freed; it stays with the caller.
void vhthread_join(ThreadHolder* holder) { pthread_join(holder->id, nullptr); }

// Whichever thread calls first is recorded and returned from then on, so the first call has to
// come from the master thread.
ThreadHolder* vhthread_master() {
  RuntimeServices& rt = vhctx()->runtime;
  if (rt.masterThread == nullptr) {
    auto* holder = static_cast<ThreadHolder*>(vhgtmef(sizeof(ThreadHolder)));
    holder->id = pthread_self();
    rt.masterThread = holder;
  }
  return rt.masterThread;
}

int vhthread_is(const ThreadHolder* holder) {
  return holder != nullptr && pthread_equal(holder->id, pthread_self()) ? 1 : 0;
}

int vhthread_alive(const ThreadHolder* holder) {
  return holder != nullptr && pthread_kill(holder->id, 0) == 0 ? 1 : 0;
}

pthread_t vhthread_self() { return pthread_self(); }

void vh_thread_exit() {
  ThreadRecord* record = vhtsd_current();
  vhthread_record_free(&record);
  // Both keys are cleared before pthread_exit, so that nothing it runs on this thread can reach
  // the freed record through them.
  vhtsd_set_current(nullptr);
  vhtsd_set_own(nullptr);
  pthread_exit(nullptr);
}
