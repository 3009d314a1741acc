// Buffer targets of outputs: the part of an output entry whose records go to a buffer, writer or
// database target the calling program supplies, and its completion check before a run.
#pragma once

#include <cstdint>

struct OutputEntry;
struct TaskDefinition;
struct TargetSpecification;
struct TargetBufferPart;

// A fresh target specification with a buffer part (nothing supplied).
void vhobf_init(OutputEntry* entry, TargetSpecification* specification, TargetBufferPart* buffer);
// The buffer part when the entry is a buffer target, else null; a null entry is an internal error.
TargetBufferPart* vhobf_get_target(OutputEntry* entry);

// Completion of a buffer target: 2271 when nothing was supplied.
void vhobf_check(OutputEntry* entry, TaskDefinition* task, int32_t number);
