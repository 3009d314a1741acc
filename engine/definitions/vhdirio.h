// Direct I/O of the inputs.
#pragma once

struct RunInputDescription;

// Marks the task's local input files for direct I/O when the settings allow it. Direct I/O is
// not built yet: raises message 1402.
void vhinput_mark_direct_io(RunInputDescription* inputs);
