// The output buffer size of the run.
#pragma once

#include <cstdint>

// VARNHOLT_OBUFF_SIZE in kilobytes rounded down to a multiple of the invocation's block size and
// never below one block; the default when the variable is not set to a number.
int64_t vh_output_buffer_size(int64_t defaultSize);
