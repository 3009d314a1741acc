// Per-source field descriptors: a field of a record side whose sources have different layouts
// gets one value descriptor per source, bundled in one descriptor of kind 29; the record's source
// picks the one evaluated.
#pragma once

#include <cstdint>

#include "engine/definitions/ProcessingDescriptor.h"

// Where the bundle keeps its entries (0-based slots of the descriptor).
constexpr int kSourceDescriptorsSlot = 0;  // pointer: array of sourceCount descriptor pointers
constexpr int kSourceCountSlot = 1;        // word: the number of entries

// A bundle with no entries (array none, count 0) and its own clone and release callbacks.
ProcessingDescriptor* vh_new_source_field_info();

// A bundle over count entries that reads as model reads: its type, length, format and fill (not
// its name).
ProcessingDescriptor* vh_source_field_bundle(ProcessingDescriptor** entries, int32_t count,
                                             const ProcessingDescriptor* model);

// The clone callback: a copy of the bundle with a new array whose non-null entries are copies
// made through each entry's own clone callback (an entry cloned already in the current clone
// set is reused). A count below 1 is an internal error.
ProcessingDescriptor* vh_clone_source_descriptors(ProcessingDescriptor* descriptor);

// The release callback: releases each non-null entry through its own release callback, then the
// array and the bundle. A count below 1 is an internal error. Only a bundle that is a copy of
// the current clone set is released; a master bundle lives with the invocation's memory.
void vh_release_source_descriptors(ProcessingDescriptor* descriptor);

// The entries of a bundle.
inline ProcessingDescriptor** sourceDescriptors(ProcessingDescriptor* descriptor) {
  return static_cast<ProcessingDescriptor**>(
      descriptor->slot[kSourceDescriptorsSlot].pointer);
}
