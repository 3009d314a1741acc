// Whether file outputs keep output-file status records; see vhoutkeep.h.
#include "engine/sort/vhoutkeep.h"

#include "engine/definitions/vhfinst.h"
#include "engine/execution/vhOutfileStatus.h"
#include "engine/sort/vhrunblk.h"

int vh_outputs_keep_status(const RunOutputSet* outputs) {
  if (outputs == nullptr) return 0;
  for (const PerTargetRecord* t = outputs->outputs; t != nullptr; t = t->next) {
    if (t->entry == nullptr) continue;
    VarnholtObjectIO* io = vhoutfilestatus_io(t->entry);
    // Mode 3: the output builds its records in regions the object I/O hands out.
    if (io != nullptr && io->outputMode() == 3) return 1;
  }
  return 0;
}
