// Allocation of page-aligned segments: not supported on this platform.
#pragma once

#include <cstdint>

class PageAlignedMemorySegment;

// Stops the process: page-aligned segments are not supported here.
PageAlignedMemorySegment* allocatePageAlignedMemorySegment(int32_t size);
