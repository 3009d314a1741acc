// Direct I/O is not built yet: the run ends with message 1402.
#include "engine/definitions/vhdirio.h"

#include "engine/api/vherrframe.h"

void vhinput_mark_direct_io(RunInputDescription*) { vh_raise_not_built(); }
