// Direct I/O of the inputs; see vhdirio.h.
//
// Least form until direct I/O is built: records released by the caller or produced by a caller
// routine need nothing; files end the run with message 1402.
#include "engine/definitions/vhdirio.h"

#include "engine/api/vherrframe.h"
#include "engine/sort/vhrunblk.h"

void vhinput_mark_direct_io(RunInputDescription* input) {
  if (input->inputKind == kRunInputFiles) vh_raise_not_built();
}
