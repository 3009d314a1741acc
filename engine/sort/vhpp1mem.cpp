// Clone-set work areas of the parallel phase-1 control. The cloned-memory map has no clone sets
// yet, so both routines end the run with message 1402.
#include "engine/sort/vhpp1mem.h"

#include "engine/api/vherrframe.h"

int vh_alloc_for_clone_set(int, int32_t, int32_t**, void*, void**, unsigned) {
  vh_raise_not_built();
}

void vh_free_for_clone_set(int32_t**, void*, unsigned) { vh_raise_not_built(); }
