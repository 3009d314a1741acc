// Release of the outputs' report templates; see vhrptrel.h.
#include "engine/api/vhrptrel.h"

#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/reports/ReportTemplates.h"
#include "engine/reports/vhrptout.h"
#include "engine/tasks/vhrpini.h"

// Walks the outputs of the invocation's record-processing control and ends their reports, stopping
// at once when there is no control or entry table.
void vhrpini_release_reports() {
  RecordProcessingControl* control = vhrpini_get_control();
  if (control == nullptr) return;
  RecLevelProcInfo** entries = control->outputLevelInfo;
  if (entries == nullptr) return;
  for (int32_t i = 0; i < control->outputCount; ++i) {
    RecLevelProcInfo* entry = entries[i];
    if (entry == nullptr || entry->reportHolder == nullptr) continue;
    ReportHolder* holder = entry->reportHolder;
    // Comes before the template test, so a holder without a template is released as well.
    vhrptout_release(holder);
    if (holder->reportTemplate == nullptr) continue;
    delete holder->reportTemplate;
    // Cleared so that a later visit to this holder does not delete the template twice.
    holder->reportTemplate = nullptr;
  }
}
