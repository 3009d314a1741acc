// Report items; the item checks and line counts are not built yet (message 1402).
#include "engine/reports/vhritems.h"

#include "engine/api/vherrframe.h"

int32_t vhrchead(void*, FieldResolutionContext*, void*, int32_t) { vh_raise_not_built("not built: reports"); }

int32_t vhrcfoot(void*, FieldResolutionContext*, void*, int32_t) { vh_raise_not_built("not built: reports"); }

void vhrbreak(ReportSection*, FieldResolutionContext*, void*, int32_t) { vh_raise_not_built("not built: reports"); }

int32_t vhrdetail(void*, FieldResolutionContext*, void*, int32_t, int32_t*) {
  vh_raise_not_built("not built: reports");
}
