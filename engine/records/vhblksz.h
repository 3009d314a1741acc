// The invocation's I/O block unit and buffer alignment, the unit of block numbers, of
// direct-I/O lengths and of sortwork space, and the direct-I/O plan that decides them.
#pragma once

#include <cstdint>

struct RunInputDescription;
struct RunOutputDescription;
struct SortworkDirectorySet;

// Block unit, largest transfer and memory alignment of a run's files; 512, 4194304, 512 unless
// some file wants direct I/O.
struct DirectIoPlan {
  int32_t blockUnit;
  int32_t largestTransfer;
  int32_t alignment;
};

// Sets the invocation's block unit and buffer alignment once; later calls do nothing. Files that
// want direct I/O (inputs of at least 4096 readable bytes, outputs in a named directory, sortwork
// directories) make both the page size, when the kernel allows direct I/O and the expected data
// size is 0 (not given) or at least 10485760 bytes; otherwise every mark is cleared and both
// stay 512.
void vh_init_block_sizes(RunInputDescription* inputs, RunOutputDescription* outputs,
                         SortworkDirectorySet* directories, int64_t expectedSize);

// Fill a plan and mark the files that want direct I/O.
void vhdirect_plan_inputs(RunInputDescription* inputs, DirectIoPlan* plan);
void vhdirect_plan_outputs(RunOutputDescription* outputs, DirectIoPlan* plan);
void vhdirect_plan_sortwork(SortworkDirectorySet* directories, DirectIoPlan* plan);
// Clears the direct-I/O marks of every input and output.
void vhdirect_clear(RunInputDescription* inputs, RunOutputDescription* outputs,
                    SortworkDirectorySet* directories);

// Makes both values 512 when they do not exist yet; frees them at the end of the invocation.
void vhblock_unit_default();
void vhblock_unit_free();

// The invocation's block unit and buffer alignment (512 before vh_init_block_sizes).
int32_t vh_block_size();
int32_t vh_buffer_alignment();
