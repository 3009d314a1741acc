// Process-wide mutexes of the engine core and the re-entrant message-output lock.
//
// Seven locks with fixed roles, statically initialised and never destroyed. Lock order used by
// the engine: the memory monitor before the memory mutex; a queue's own monitor before the
// invocation's queue monitor; the message-output lock may be taken inside either.
#pragma once

// The invocation slot table.
void vhlock_slots();
void vhunlock_slots();

// Creation and deletion of the two thread-specific keys.
void vhlock_keys();
void vhunlock_keys();

// The process memory figures.
void vhlock_memory();
void vhunlock_memory();

// The interrupt handlers and the per-signal use counts.
void vhlock_signals();
void vhunlock_signals();

// The once-computed processor topology.
void vhlock_topology();
void vhunlock_topology();

// The XML execution environment's shared state.
void vhlock_xmlenv();
void vhunlock_xmlenv();

// Every message write and return-record update. Re-entrant: the owner thread may take it again;
// it is free again when every take has been matched by a release.
void vhmsgout_lock();
void vhmsgout_unlock();
