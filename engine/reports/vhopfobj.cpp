// Report column extraction; see vhopfobj.h.
#include "engine/reports/vhopfobj.h"

#include "engine/api/vherrframe.h"

void vhopfobj_extract_current_column(ReportColumnFormatter*, RecordInstance*) {
  vh_raise_not_built("not built: reports");
}
