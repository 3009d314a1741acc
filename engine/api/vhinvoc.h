// Invocation slots: the process-wide table of invocations, their allocation and release, and
// the current invocation of the calling thread.
//
// Invariants: the slot table, the live count and the current handle change only under the
// slot-table mutex; the hot-path readers (vhinvocation_current, vhctx) read them without a lock,
// so they are atomics. Slot 1 always points at the static default context.
//
// A handle is the slot number plus 1024 times the slot's generation. A slot starts at
// generation 0, so the first invocation in each slot has the plain slot number (1 is always the
// default invocation, whose generation never moves); every release of another slot moves its
// generation on, so a caller's copy of an ended invocation's number never names the slot's next
// invocation. A slot whose generation would leave the positive int range is retired, never
// reused: no handle value is handed out twice in a process.
//
// One invocation is driven by one thread at a time: a call claims its slot for the calling
// thread with one atomic exchange (no lock), nested calls of the same thread pass, and a second
// thread is refused with 389 while the claim lasts.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>

struct ErrorFrame;
struct MessageRecord;
struct InvocationContext;

// Engine status codes of this module (42 is success, anything else a message number).
constexpr int kVhSuccess = 42;           // SUCES
constexpr int kVhMaxInvocations = 1000;  // MAXINVOC
constexpr int kVhNoMemory = 84;          // INMEM
constexpr int kVhBadHandle = 6;          // BADID
constexpr int kVhKeyError = 999;         // THSPECKEYERROR
constexpr int kVhOutOfSequence = 389;    // SEQER: the invocation is inside another thread's call

constexpr int kInvocationSlotCount = 1024;
constexpr int kInvocationSlotBits = 10;  // handle = slot + (generation << 10)
// The last generation a slot may reach before it is retired.
constexpr int32_t kInvocationLastGeneration = INT32_MAX >> kInvocationSlotBits;

// The five words an InvocationContext shares with a worker thread's private block: error frames,
// pending messages and the cloned-memory map are reached through them per thread.
struct ThreadBlock {
  void* reserved[2];
  ErrorFrame* frames;
  MessageRecord* pending;
  void* clonedMemoryMap;
};

// One entry of the process-wide slot table.
struct InvocationSlot {
  std::atomic<int32_t> inUse;
  std::atomic<int32_t> signalFlag;
  std::atomic<InvocationContext*> context;
  std::atomic<int32_t> generation;  // -1: retired
  std::atomic<uintptr_t> owner;     // token of the thread inside a call on it, 0 when none
  int32_t claimDepth;               // nested claims of the owner (written by the owner only)
};

// The slot a handle lives in (meaningful only for a handle that passed vhinvocation_is_valid or
// came from the engine itself).
inline int vhinvocation_slot_of(int handle) { return handle & (kInvocationSlotCount - 1); }

// Hot-path state, exposed only for the inline lookup below.
extern InvocationSlot g_vhSlots[kInvocationSlotCount];
extern std::atomic<int32_t> g_vhLiveCount;
extern std::atomic<int32_t> g_vhCurrentHandle;

// Allocates the slot the caller's variable asks for (1: the default; otherwise a new one whose
// number is written back). Returns 42, 1000, 84 or 999. Takes the slot-table mutex itself.
int vhinvocation_allocate(int* handle);

// Makes the invocation named by *handle the calling thread's invocation, allocating it when the
// variable holds 0 (or 1 and the default slot is free). Returns 42, 6, or an allocation code.
int vhinvocation_attach(int* handle);

// Releases the slot named by *handle and writes 0 into the variable. Returns 42 or 6.
int vhinvocation_free(int* handle);

// Handle of the calling thread's invocation.
int vhinvocation_current();

// InvocationContext of the current invocation (the slow path of vhctx).
InvocationContext* vhinvocation_context();

// The block that holds the calling thread's error frames and pending messages.
ThreadBlock* vhinvocation_context_for_thread();

// Number of live invocations, read under the mutex.
int vhinvocation_count();

// True when the handle's slot (1-1023) is in use at the handle's generation.
bool vhinvocation_is_valid(int handle);

void vhinvocation_set_signal_flag(int flag);
int vhinvocation_signal_flag();

// 1 and the lowest-numbered live slot whose signal flag is set, else 0 (no lock).
int vhinvocation_find_signalled(int* handle);

// Claims the slot of a handle for the calling thread's call: 42 when free or already the calling
// thread's (nested) or when the thread is one of the invocation's workers, 389 while another
// thread is inside a call on it. No lock.
int vhinvocation_claim(int slot);
// Ends the calling thread's claim (the outermost one frees the slot for other threads); nothing
// when the thread does not own it (the slot was released meanwhile).
void vhinvocation_unclaim(int slot);

// The wrapped calls' attachment: as vhinvocation_attach, but the invocation is claimed for the
// calling thread first (389 when another thread is inside a call on it). *claimedSlot is the
// slot to unclaim at the end of the call, 0 when nothing was claimed.
int vhinvocation_attach_claimed(int* handle, int* claimedSlot);

// Under the mutex: the current handle if valid, else the lowest live slot; false when none lives.
bool vhinvocation_find_live(int* handle);

// Under the mutex, and only while the handle names a live invocation: sets its stop flag, which
// the run's interrupt test reads. False when the handle names no live invocation.
bool vhinvocation_request_stop(int handle);

// The context of the current invocation: one load from the slot table while fewer than two
// invocations live, no lock and no thread-specific lookup.
inline InvocationContext* vhctx() {
  if (g_vhLiveCount.load(std::memory_order_acquire) < 2) {
    const int slot = vhinvocation_slot_of(g_vhCurrentHandle.load(std::memory_order_acquire));
    // A slot released meanwhile has no context: the full lookup stands in for it.
    InvocationContext* context = g_vhSlots[slot].context.load(std::memory_order_acquire);
    if (context != nullptr) return context;
  }
  return vhinvocation_context();
}
