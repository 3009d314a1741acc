// The invocation's I/O block size and buffer alignment, the unit of sortwork space and of every
// buffer of the sort core.
#pragma once

#include <cstdint>

struct RunInputDescription;
struct RunOutputDescription;
struct SortworkDirectorySet;

// Sets the invocation's block size and buffer alignment once; later calls do nothing. Direct
// I/O is not built, so no device's values are ever taken: both stay 512.
void vh_init_block_sizes(RunInputDescription* inputs, RunOutputDescription* outputs,
                         SortworkDirectorySet* directories, int64_t expectedSize);

// The invocation's block size and buffer alignment (512 before vh_init_block_sizes).
int32_t vh_block_size();
int32_t vh_buffer_alignment();
