// The key comparison set-up of a run: records the invocation's key-generation context and
// normalises the key parts.
#pragma once

#include <cstdint>

struct KeyDescList;

// Prepares the run's key comparison context from the key layout, the record-length word of the
// first input's record layout and the parallel in-memory switch. Not built yet: raises 1402.
void vhigen(KeyDescList* keys, int32_t recordLength, int32_t parallelInMemory);

// The key set of the invocation's key-generation context; none before vhigen made it.
KeyDescList* vhigen_key_set();
