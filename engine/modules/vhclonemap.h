// The cloned-memory map of a thread: the private copies a worker thread made of shared engine
// memory, keyed by the original address. Each thread block holds its own map, made on first use.
#pragma once

struct ThreadBlock;

// Records that clone is the calling thread's copy of source in the current set; a source
// recorded twice is an internal error.
void vhclonedmemorymap_add_clone(void* source, void* clone);

// The calling thread's copy of source, or none (also when the thread has no map).
void* vhclonedmemorymap_get_clone(const void* source);

// True when object is one of the calling thread's copies.
bool vhclonedmemorymap_is_clone(const void* object);

// Removes a copy and its source from the calling thread's map; true when it was there.
bool vhclonedmemorymap_forget_clone(const void* clone);

// The copies above are kept in clone sets: set 0 while no other set is selected, and a set per
// memory load or aggregation slot that needs its own copies of record-processing objects.
// Adds an empty set to the calling thread's map (made when missing) and returns its number.
unsigned vhclonedmemorymap_add_set();
// Makes set n current; n must be a set added before (not set 0): else an internal error.
void vhclonedmemorymap_select_set(unsigned set);
// Makes set 0 current again (nothing without a map).
void vhclonedmemorymap_select_originals();

// Frees the calling thread's map.
void vhclonedmemorymap_destroy();

// Frees the map kept in the given thread block (a worker's block at its end).
void vhclonedmemorymap_destroy_block(ThreadBlock* block);
