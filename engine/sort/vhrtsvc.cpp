// The sort core's, record I/O's and task control's services used by the call interface frame.
// No worker, temporary file or aggregation exists yet, so the clean-ups have nothing to do.
#include "engine/sort/vhrtsvc.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/runtime_pending.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"

int vhismast() { return vhthread_is(vhthread_master()); }

void vhmsg_end_of_run(int number, MessageRecord* associated) {
  MessageControl* control = vhctx()->messageControl;
  // The end-message option is the fourth trailing control option (statistics wanted).
  if (control == nullptr || control->statisticsWanted == 0) {
    vhmsg_free_chain(associated);
    return;
  }
  MessageRecord* record = vhmsg_new_record(number, 1, 0);
  record->next = associated;
  vhrptei(vhmsgctl_info_channel(), record, 1);
}

void vhtmpf_cleanup() {}

void vhagg_end_in_progress() {}

void vhpprclp() {}
