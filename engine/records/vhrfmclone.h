// Per-worker copies of a target's reformat plan: the plan's header (OutputReformat) clones the
// plan for the calling thread's current clone set (vhclonemap.h) and releases such a copy. A copy
// has its own entries, steps, value nodes (each through its own clone callback, a node shared by
// several steps copied once), per-record result cache and bit-step buffers, so that a worker
// builds records with it while the master or other workers build others with theirs.
#pragma once

#include <cstdint>

struct OutputReformatPlan;

// Gives the plan its clone and release when every part of it can be copied for a worker: each
// entry lays its records out through its steps (no record descriptor builds them, the standard
// preparation and length), no step converts into another encoding, each step's callback is one
// of the step kinds' own, every computed step's value node has a clone callback, and the plan has
// no plan or scratch value. Answers 1 then; else 0, both left null. Decided once per plan.
int vhrfm_plan_enable_clones(OutputReformatPlan* plan);

// 1 when a value of the plan's steps keeps state from record to record, acts outside the record
// or cannot be seen into (vh_value_tree_keeps_state): records of such a plan are built in one
// sequence, by one copy.
int vhrfm_plan_keeps_state(const OutputReformatPlan* plan);
