// Direct I/O of the outputs.
#pragma once

struct RunOutputDescription;

// Decides for every file output whether it may be written with direct I/O. Direct I/O is not
// built yet: raises message 1402.
void vh_outputs_check_direct_io(RunOutputDescription* outputs);
