// The cloned-memory map of a thread: the private copies a worker thread made of shared engine
// memory, keyed by the original address. Each thread block holds its own map, made on first use.
#pragma once

struct ThreadBlock;

// Records that clone is the calling thread's copy of source; a source recorded twice is an
// internal error.
void vhclonedmemorymap_add_clone(void* source, void* clone);

// The calling thread's copy of source, or none (also when the thread has no map).
void* vhclonedmemorymap_get_clone(const void* source);

// True when object is one of the calling thread's copies.
bool vhclonedmemorymap_is_clone(const void* object);

// Removes a copy and its source from the calling thread's map; true when it was there.
bool vhclonedmemorymap_forget_clone(const void* clone);

// Adds a clone set of the record-processing objects and returns its number (sets are not built
// yet: raises message 1402).
unsigned vhclonedmemorymap_add_set();

// Frees the calling thread's map.
void vhclonedmemorymap_destroy();

// Frees the map kept in the given thread block (a worker's block at its end).
void vhclonedmemorymap_destroy_block(ThreadBlock* block);
