// The run-time services' members of an InvocationContext: memory areas, monitors, queues, the
// switch cache, the locale state and the start stamp. Zero means "not made yet" for each of them;
// every member is created on first use by the module that owns it.
#pragma once

#include <cstdint>

struct MemoryArea;
struct EngineMonitor;
struct EngineList;
struct InvocationQueue;
struct QueueNode;
struct PendingLists;
struct RuntimeLists;
struct ThreadHolder;
struct TickStamp;
struct SharedPool;

// Entries of the switch cache (0 not read yet, 1 on, 2 off).
enum SwitchCacheEntry {
  kSwitchInternal,
  kSwitchTimetrace,
  kSwitchMemory,
  kSwitchDebug,
  kSwitchQuilletDebug,
  kSwitchCacheSize
};

struct RuntimeServices {
  // Memory areas (vhmem): the three areas, the zone chunks of the four smallest classes, the
  // 18 size-class list heads shared by the ordinary areas, the memory monitor, and this
  // invocation's VARNHOLT_MEMORY answer for the large-block area (0 unread, 1 on, 2 off).
  MemoryArea* generalArea;
  MemoryArea* permanentArea;
  MemoryArea* largeArea;
  MemoryArea* zoneArea;
  void** sizeClasses;
  EngineMonitor* memoryMonitor;
  std::int32_t largeMemorySwitch;
  std::int64_t sharedPoolBytes;  // shared-pool bytes handed out as large blocks
  SharedPool* sharedPool;

  // Monitors and threads (vhmonitor, vhthread).
  EngineList* monitors;
  ThreadHolder* masterThread;
  std::int32_t stopRequested;  // a stop of the run was asked for (accessed atomically)

  // Debug switches read once per invocation (vhswitch); accessed atomically.
  std::int32_t switches[kSwitchCacheSize];

  // Locale categories set in this invocation, the start stamp, the banner written flag.
  std::int32_t* localeFlags;
  TickStamp* startStamp;
  std::int32_t bannerWritten;

  // Lists and queues (vhlist, vhqueue): the queue monitor, the free queue nodes of the master's
  // and the workers' side, the master-busy flag, the master's request queue.
  EngineMonitor* queueMonitor;
  QueueNode* masterFreeNodes;
  QueueNode* workerFreeNodes;
  std::int32_t masterBusy;
  InvocationQueue* requestQueue;
  PendingLists* pendingLists;
  RuntimeLists* runtimeLists;
};
