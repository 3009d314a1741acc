// Print formatting of report columns; see vhmkprnt.h.
#include "engine/reports/vhmkprnt.h"

#include "engine/api/vherrframe.h"

int vhmkprnt(ReportColumnEntry*, int32_t, RecordInstance*, ValueEvaluationState*, int32_t) {
  vh_raise_not_built("not built: reports");
}
