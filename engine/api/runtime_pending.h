// Least forms of the run-time services the invocation frame calls that have not landed in their
// own modules yet (general-area blocks and their release, the master-thread holder, the version
// text). Their modules replace these.
#pragma once

#include "engine/api/vhlock.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhswitch.h"

void* vhthread_master();          // the holder of the invocation's master thread id
int vhthread_is(void* holder);    // 1 when the calling thread is that thread
void vhversion_text(char* buffer, int* length);  // "6.3" padded to 15; length 15
