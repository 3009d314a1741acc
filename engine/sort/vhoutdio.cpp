// Direct I/O is not built yet: the run ends with message 1402.
#include "engine/sort/vhoutdio.h"

#include "engine/api/vherrframe.h"

void vh_outputs_check_direct_io(RunOutputDescription*) { vh_raise_not_built(); }
