// Preparation descriptors: the descriptor that brings a value into its prepared form (trimmed
// characters, canonical numeric texts) through a routine with its own context and work buffer,
// and the clone and free callbacks that give each worker a private copy of such descriptors and
// of the value descriptors that keep a byte string.
#pragma once

#include <cstdint>

struct ProcessingDescriptor;

// The context of a preparation routine: it copies and frees itself, so a worker's copy of the
// descriptor gets a private context.
struct PrepareContext {
  PrepareContext* (*clone)(PrepareContext*);
  void (*release)(PrepareContext*);
};

// Kind of the preparation descriptor and its slots (0-based; slot 1 stays empty, so walks of
// the tree find no inner value there).
constexpr int32_t kDescPrepare = 10;
constexpr int kPrepSlotContext = 2;
constexpr int kPrepSlotWork = 3;        // work buffer (general area), or none
constexpr int kPrepSlotWorkLength = 4;
constexpr int kPrepSlotBytes = 5;       // value descriptors: their ByteString, or none

// A preparation descriptor holding the routine, the context and a zeroed work buffer of
// workLength bytes, with the two callbacks below.
ProcessingDescriptor* vh_new_prepare_descriptor(PrepareContext* context, int32_t workLength,
                                                void* routine);

// Clone for the current clone set: the block, the context (the set's copy when it has one,
// else the context's own copy) and the work buffer. Free: a copy lets its copied context free
// itself, then frees its work buffer and itself; a master is left alone.
ProcessingDescriptor* vh_prepare_descriptor_clone(ProcessingDescriptor* descriptor);
void vh_prepare_descriptor_free(ProcessingDescriptor* descriptor);

// The same for value descriptors, whose byte string is copied too.
ProcessingDescriptor* vh_value_descriptor_clone(ProcessingDescriptor* descriptor);
void vh_value_descriptor_free(ProcessingDescriptor* descriptor);
