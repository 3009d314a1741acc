// Reports of targets; see vhreport.h.
#include "engine/reports/vhreport.h"

#include "engine/api/vhmem.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhsrctyp.h"

namespace {

// ZZZ9: three zero-suppressed positions and one digit position.
MaskHolder* newPageNumberMask() {
  MaskHolder* mask = nullptr;
  vh_new_mask_holder(&mask);
  MaskNode* suppressed = nullptr;
  MaskNode* digit = nullptr;
  vh_new_mask_node(&suppressed);
  vh_new_mask_node(&digit);
  suppressed->kind = 3;
  suppressed->count = 3;
  digit->kind = 2;
  digit->count = 1;
  // The chain order is the order of the positions, so the plain digit comes last and a page number
  // of 7 still shows its digit after three suppressed zeros.
  suppressed->next = digit;
  mask->maskClass = 2;
  mask->elements = suppressed;
  return mask;
}

}  // namespace

int vhreport_takes_report(const TaskDefinition* task) {
  const OutputEntry* output = task->outputList.tail;
  return output != nullptr && vhgtotyp(output) == 1 ? 1 : 0;
}

ReportDefinition* vhreport_of_current_output(TaskDefinition* task, int make) {
  // This test also ensures that the tail is not null before it is dereferenced below.
  if (vhreport_takes_report(task) == 0) return nullptr;
  OutputEntry* output = task->outputList.tail;
  // A report is made at most once per target: later calls find the stored pointer and return the
  // same record, so successive statements add to one definition. With make at 0 a missing report
  // stays missing and null is returned.
  if (output->reportDefinition == nullptr && make != 0) {
    auto* report = static_cast<ReportDefinition*>(vhgtmps(sizeof(ReportDefinition)));
    report->pageNumberMask = newPageNumberMask();
    output->reportDefinition = report;
  }
  return static_cast<ReportDefinition*>(output->reportDefinition);
}
