// Direct I/O of the inputs.
#pragma once

struct RunInputDescription;

// Marks the task's local input files for direct I/O when the settings allow it. Inputs are read
// through the page cache until direct reads are built: nothing is marked.
void vhinput_mark_direct_io(RunInputDescription* inputs);
