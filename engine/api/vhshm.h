// Allocation for memory that an invocation's workers share. With the private memory kind (the
// only kind a run can get while no shared segment is ever attached) it is the general area.
#pragma once

#include <cstdint>

// A small fragment.
void* vhgtshmf(std::int64_t size);

// Returns a small fragment and clears the pointer.
void vhfrshmf(void** pointer);
