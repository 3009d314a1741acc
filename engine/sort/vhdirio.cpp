// Direct I/O of the inputs; see vhdirio.h.
//
// Least form until direct I/O of inputs is built: the sort core reads its file inputs through
// the page cache, so no input is marked; records released by the caller or produced by a caller
// routine need nothing either.
#include "engine/sort/vhdirio.h"

#include "engine/sort/vhrunblk.h"

void vhinput_mark_direct_io(RunInputDescription*) {}
