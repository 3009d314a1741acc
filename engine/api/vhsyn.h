// The command program's run of its task (vhsyn_exec) and the binding of its threads to cores.
//
// On a machine with two or more hardware threads per core, vhsyn_exec binds the calling thread
// to one logical processor of each core (processors 0 up to cores - 1, those of them its mask
// names) before the run, so that
// every thread the engine starts from it inherits that binding; when the run ends the calling
// thread gets back the mask it had, so the caller's later threads run wherever they did before.
#pragma once

#include <sched.h>

struct ProcessorTopology;

// The mask a thread had before vhsyn_exec_bind_to_cores bound it.
struct CoreBinding {
  int bound;          // 1 when the thread was bound and `previous` holds its old mask
  cpu_set_t previous;
};

// Binds the calling thread to those of processors 0 .. cores - 1 its mask names when the
// topology shows two or more threads per core (the process's probed topology when topology is
// null); with fewer, or when its mask names none of them or nothing else, nothing changes.
// Fills *binding so that vhsyn_exec_restore_binding can undo it.
void vhsyn_exec_bind_to_cores(const ProcessorTopology* topology, CoreBinding* binding);
// Gives the calling thread back the mask it had before the binding; nothing when it was not
// bound.
void vhsyn_exec_restore_binding(const CoreBinding* binding);
// Makes vhsyn_exec use the given topology instead of the probed one (null: the probed one
// again); the copy is kept. For the tests, which cannot change the machine's processors.
void vhsyn_exec_use_topology(const ProcessorTopology* topology);
