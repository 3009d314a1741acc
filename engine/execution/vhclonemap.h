// The cloned-memory map of a thread: the private copies a worker thread made of shared engine
// memory, keyed by the original address, in clone sets. Set 0 stands for the shared originals
// and is current unless another set is selected; each further set holds one group of copies
// (one per record storage area, for example). Each thread block holds its own map, made on
// first use.
#pragma once

#include <unordered_map>
#include <vector>

struct ThreadBlock;

// One set of copies: source -> clone and clone -> source.
struct CloneSet {
  std::unordered_map<const void*, void*> clones;
  std::unordered_map<const void*, const void*> sources;
};

// Records that clone is the calling thread's copy of source in the current set; a source or a
// clone recorded twice is an internal error. Nothing is recorded while the map is disabled
// (VARNHOLT_DISABLE_CLONE_MAP non-empty when the first map was made).
void vhclonedmemorymap_add_clone(void* source, void* clone);

// The calling thread's copy of source in the current set, or none (also without a map).
void* vhclonedmemorymap_get_clone(const void* source);

// True when object is one of the copies of the current set.
bool vhclonedmemorymap_is_clone(const void* object);

// Removes a copy and its source from the current set; true when they were removed or the map is
// disabled, false when the copy is not there.
bool vhclonedmemorymap_forget_clone(const void* clone);

// Appends an empty clone set (making the map when absent) and returns its number.
unsigned vhclonedmemorymap_add_set();

// Makes set n (1 up to the last) current; anything else, or no map, is an internal error.
void vhclonedmemorymap_select_set(unsigned n);

// Makes set 0, the originals, current; nothing without a map.
void vhclonedmemorymap_select_originals();

// Frees the calling thread's map.
void vhclonedmemorymap_destroy();

// Frees the map kept in the given thread block (a worker's block at its end).
void vhclonedmemorymap_destroy_block(ThreadBlock* block);
