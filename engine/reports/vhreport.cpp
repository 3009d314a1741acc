// Reports of targets; see vhreport.h.
#include "engine/reports/vhreport.h"

#include "engine/api/vhmem.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhsrctyp.h"

int vhreport_takes_report(const TaskDefinition* task) {
  const OutputEntry* output = task->outputList.tail;
  return output != nullptr && vhgtotyp(output) == 1 ? 1 : 0;
}

ReportParts* vhreport_of_current_output(TaskDefinition* task, int make) {
  if (vhreport_takes_report(task) == 0) return nullptr;
  OutputEntry* output = task->outputList.tail;
  if (output->reportDefinition == nullptr && make != 0) {
    output->reportDefinition = vhgtmps(sizeof(ReportParts));
  }
  return static_cast<ReportParts*>(output->reportDefinition);
}
