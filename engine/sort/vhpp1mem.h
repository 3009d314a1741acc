// Memory of the parallel phase-1 control: the work areas of clone sets, each holding a clone of
// a record-processing object for one memory load or aggregation slot.
#pragma once

#include <cstdint>

// Allocates count 4-byte slots into *area and gives *clone, the object's clone in the clone set
// (tolerant: the allocation's failure is answered instead of raised). Returns 42 or the failure
// code. Clone sets are not built yet: raises message 1402.
int vh_alloc_for_clone_set(int tolerant, int32_t count, int32_t** area, void* object,
                           void** clone, unsigned cloneSet);

// Frees the area and destroys the object's clone in the clone set. Clone sets are not built yet:
// raises message 1402.
void vh_free_for_clone_set(int32_t** area, void* object, unsigned cloneSet);
