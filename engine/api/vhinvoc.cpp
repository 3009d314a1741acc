// Invocation slots and the current invocation; see vhinvoc.h for the invariants.
#include "engine/api/vhinvoc.h"

#include <cstdlib>
#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhlock.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhtsd.h"

namespace {

// The default invocation's context belongs to the table and is never freed.
InvocationContext g_defaultContext;

// One shared thread-invocation record per handle.
ThreadRecord g_threadRecords[kInvocationSlotCount];

// The handle of a slot at its present generation.
int handleOf(int slot) {
  return slot + (g_vhSlots[slot].generation.load() << kInvocationSlotBits);
}

// A token that names the calling thread while it lives (the address of its own byte).
uintptr_t threadToken() {
  static thread_local char mark;
  return reinterpret_cast<uintptr_t>(&mark);
}

// Allocation proper; the caller holds the slot-table mutex.
int allocateLocked(int* handle) {
  if (vhtsd_create_keys() != kVhSuccess) return kVhKeyError;
  if (*handle == 1) {
    // Two threads may both find the default free and ask for it: it is made live once.
    if (g_vhSlots[1].inUse.load() != 0) return kVhSuccess;
    g_vhSlots[1].inUse.store(1);
  } else {
    int found = 0;
    for (int i = 2; i < kInvocationSlotCount; ++i) {
      if (g_vhSlots[i].inUse.load() == 0 && g_vhSlots[i].generation.load() >= 0) {
        found = i;
        break;
      }
    }
    if (found == 0) return kVhMaxInvocations;
    auto* context = static_cast<InvocationContext*>(std::calloc(1, sizeof(InvocationContext)));
    if (context == nullptr) return kVhNoMemory;
    g_vhSlots[found].signalFlag.store(0);
    g_vhSlots[found].context.store(context);
    g_vhSlots[found].inUse.store(1);
    *handle = handleOf(found);
  }
  int before = g_vhLiveCount.load();
  if (before == 0) vhmem_process_init();
  if (before + 1 == 1) g_vhCurrentHandle.store(*handle);
  g_vhLiveCount.store(before + 1, std::memory_order_release);
  return kVhSuccess;
}

}  // namespace

// Constant-initialised, so slot 1 names the default context before any static constructor runs.
InvocationSlot g_vhSlots[kInvocationSlotCount] = {
    {}, {{0}, {0}, {&g_defaultContext}, {0}, {0}, 0}};
std::atomic<int32_t> g_vhLiveCount{0};
std::atomic<int32_t> g_vhCurrentHandle{1};

int vhinvocation_allocate(int* handle) {
  vhlock_slots();
  int code = allocateLocked(handle);
  vhunlock_slots();
  return code;
}

int vhinvocation_attach(int* handle) {
  if (*handle == 0 || (*handle == 1 && g_vhSlots[1].inUse.load() == 0)) {
    int code = vhinvocation_allocate(handle);
    if (code != kVhSuccess) return code;
  }
  int h = *handle;
  if (!vhinvocation_is_valid(h)) return kVhBadHandle;
  ThreadRecord* shared = &g_threadRecords[vhinvocation_slot_of(h)];
  shared->handle = h;
  shared->block = nullptr;
  ThreadRecord* own = vhtsd_own();
  ThreadRecord* attach = (own != nullptr && own->handle == h) ? own : shared;
  if (vhtsd_set_current(attach) != kVhSuccess) return kVhNoMemory;
  return kVhSuccess;
}

int vhinvocation_free(int* handle) {
  vhlock_slots();
  int h = *handle;
  if (!vhinvocation_is_valid(h)) {
    vhunlock_slots();
    return kVhBadHandle;
  }
  int slot = vhinvocation_slot_of(h);
  InvocationSlot& entry = g_vhSlots[slot];
  entry.inUse.store(0);
  entry.signalFlag.store(0);
  if (slot == 1) {
    std::memset(static_cast<void*>(&g_defaultContext), 0, sizeof(g_defaultContext));
  } else {
    InvocationContext* context = entry.context.exchange(nullptr);
    std::free(context);
    // The next invocation in this slot gets another number; the ended one's number stays dead.
    int32_t generation = entry.generation.load();
    entry.generation.store(generation >= kInvocationLastGeneration ? -1 : generation + 1);
  }
  entry.claimDepth = 0;
  entry.owner.store(0);
  *handle = 0;
  int before = g_vhLiveCount.load();
  if (before == 2) {
    for (int i = 1; i < kInvocationSlotCount; ++i) {
      if (g_vhSlots[i].inUse.load() != 0) {
        g_vhCurrentHandle.store(handleOf(i));
        break;
      }
    }
  }
  g_vhLiveCount.store(before - 1, std::memory_order_release);
  if (before - 1 == 0) {
    vhtsd_delete_keys();
    g_vhCurrentHandle.store(1);
  }
  vhunlock_slots();
  return kVhSuccess;
}

int vhinvocation_current() {
  if (g_vhLiveCount.load(std::memory_order_acquire) > 1) {
    ThreadRecord* record = vhtsd_current();
    if (record != nullptr) return record->handle;
  }
  return g_vhCurrentHandle.load(std::memory_order_relaxed);
}

InvocationContext* vhinvocation_context() {
  InvocationContext* context =
      g_vhSlots[vhinvocation_slot_of(vhinvocation_current())].context.load();
  // A handle whose slot was released has no context; the default block stands in, so a stray
  // lookup never dereferences null.
  return context != nullptr ? context : &g_defaultContext;
}

ThreadBlock* vhinvocation_context_for_thread() {
  ThreadRecord* record = vhtsd_current();
  if (record != nullptr && record->block != nullptr) return record->block;
  int handle = record != nullptr ? record->handle : g_vhCurrentHandle.load();
  InvocationContext* context = g_vhSlots[vhinvocation_slot_of(handle)].context.load();
  if (context == nullptr) context = &g_defaultContext;
  return &context->block;
}

int vhinvocation_count() {
  vhlock_slots();
  int count = g_vhLiveCount.load();
  vhunlock_slots();
  return count;
}

bool vhinvocation_request_stop(int handle) {
  vhlock_slots();
  const bool live = vhinvocation_is_valid(handle);
  if (live) {
    InvocationContext* context = g_vhSlots[vhinvocation_slot_of(handle)].context.load();
    if (context != nullptr) {
      std::atomic_ref<int32_t>(context->stopRequested).store(1, std::memory_order_release);
    }
  }
  vhunlock_slots();
  return live;
}

bool vhinvocation_is_valid(int handle) {
  if (handle < 1) return false;
  int slot = vhinvocation_slot_of(handle);
  if (slot == 0) return false;
  const InvocationSlot& entry = g_vhSlots[slot];
  return entry.inUse.load() != 0 &&
         entry.generation.load() == (handle >> kInvocationSlotBits);
}

int vhinvocation_claim(int slot) {
  InvocationSlot& entry = g_vhSlots[slot];
  uintptr_t me = threadToken();
  // Only the owner itself stores its own token, so a plain load recognises a nested claim
  // without an atomic exchange.
  uintptr_t expected = entry.owner.load(std::memory_order_relaxed);
  if (expected == me) {
    ++entry.claimDepth;
    return kVhSuccess;
  }
  if (expected == 0 &&
      entry.owner.compare_exchange_strong(expected, me, std::memory_order_acquire)) {
    entry.claimDepth = 0;
    return kVhSuccess;
  }
  // The invocation's own worker threads work inside their master's call: they pass without a
  // claim of their own (and so end none).
  ThreadRecord* own = vhtsd_own();
  if (own != nullptr && vhinvocation_slot_of(own->handle) == slot &&
      vhinvocation_is_valid(own->handle)) {
    return kVhSuccess;
  }
  return kVhOutOfSequence;
}

void vhinvocation_unclaim(int slot) {
  InvocationSlot& entry = g_vhSlots[slot];
  if (entry.owner.load(std::memory_order_relaxed) != threadToken()) return;
  if (entry.claimDepth > 0) {
    --entry.claimDepth;
    return;
  }
  entry.owner.store(0, std::memory_order_release);
}

int vhinvocation_attach_claimed(int* handle, int* claimedSlot) {
  *claimedSlot = 0;
  int h = *handle;
  if (h == 0) {
    // A new invocation: nobody else knows its number yet.
    int code = vhinvocation_allocate(handle);
    if (code != kVhSuccess) return code;
    h = *handle;
  } else if (h != 1 && !vhinvocation_is_valid(h)) {
    // An ended invocation's number: refused before its slot is looked at any further.
    return kVhBadHandle;
  }
  int slot = vhinvocation_slot_of(h);
  int code = vhinvocation_claim(slot);
  if (code != kVhSuccess) return code;
  // Claimed: the slot cannot end under this thread now, so the attachment's own check holds.
  code = vhinvocation_attach(handle);
  if (code != kVhSuccess) {
    vhinvocation_unclaim(slot);
    return code;
  }
  *claimedSlot = slot;
  return kVhSuccess;
}

void vhinvocation_set_signal_flag(int flag) {
  g_vhSlots[vhinvocation_slot_of(vhinvocation_current())].signalFlag.store(flag);
}

int vhinvocation_signal_flag() {
  return g_vhSlots[vhinvocation_slot_of(vhinvocation_current())].signalFlag.load();
}

int vhinvocation_find_signalled(int* handle) {
  for (int i = 1; i < kInvocationSlotCount; ++i) {
    if (g_vhSlots[i].inUse.load() != 0 && g_vhSlots[i].signalFlag.load() != 0) {
      *handle = handleOf(i);
      return 1;
    }
  }
  return 0;
}

bool vhinvocation_find_live(int* handle) {
  vhlock_slots();
  bool found = false;
  int current = g_vhCurrentHandle.load();
  if (vhinvocation_is_valid(current)) {
    *handle = current;
    found = true;
  } else {
    for (int i = 1; i < kInvocationSlotCount; ++i) {
      if (g_vhSlots[i].inUse.load() != 0) {
        *handle = handleOf(i);
        found = true;
        break;
      }
    }
  }
  vhunlock_slots();
  return found;
}
