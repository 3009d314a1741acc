// The sort core's, record I/O's and task control's services used by the call interface frame.
// No worker, temporary file or aggregation exists yet, so the clean-ups have nothing to do.
#include "engine/records/vhrtsvc.h"

#include <cstdint>
#include <cstdlib>

#include "common/MessageFormatting/MessageFormatter.h"
#include "common/MessageFormatting/TextMessageFormatter.h"
#include "engine/execution/RunContext.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhlock.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhswitch.h"
#include "engine/api/vhthread.h"
#include "engine/api/vhversion.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/tasks/vhppctl.h"

int vhismast() {
  // Workers that are processes have no master thread to compare the calling thread with.
  if (vhppctl_worker_kind() == 8) vhinterr("VHISMAST", 2);
  return vhthread_is(vhthread_master());
}

void vhmsg_end_of_run(int number, MessageRecord* associated) {
  MessageControl* control = vhctx()->messageControl;
  // The end-message option is the fourth trailing control option (statistics wanted).
  if (control == nullptr || control->statisticsWanted == 0) {
    vhmsg_free_chain(associated);
    return;
  }
  MessageRecord* record = vhmsg_new_record(number, 1, 0);
  if (vhjoblog_is_xml() != 0) {
    // The job log's completion status carries the run's status code: 0 success, 1 warnings,
    // 2 failure.
    const int severity = vhrc_severity();
    int32_t status = severity <= 1 ? 0 : severity == 2 ? 1 : 2;
    if (number == 59) status = 0;
    MessageRecord* code = vhmsg_new_record(2946, 1, 1, kInsertInteger, &status, 4);
    code->next = associated;
    associated = code;
  }
  record->next = associated;
  vhrptei(vhmsgctl_info_channel(), record, 1);
}

void vhtmpf_cleanup() {}

void vhagg_end_in_progress() {}

namespace {
void writeChain(FILE* stream, int productKey, MessageRecord* chain) {
  chain->issuerKey = productKey;
  MessageFormatter* formatter = runcontext_get_message_formatter();
  static TextMessageFormatter fallback;
  if (formatter == nullptr) formatter = &fallback;
  char* text = nullptr;
  message_formatter_format(formatter, nullptr, chain, &text);
  if (text != nullptr) std::fputs(text, stream);
  std::free(text);
}
}  // namespace

void vhmsg_issue_limited(FILE* stream, int productKey, MessageRepeatLimit* limit,
                         MessageRecord* chain) {
  vhmsgout_lock();
  int32_t cap = limit->limit;
  int32_t count = limit->count;
  bool counted = true;
  if (cap == -2 || count < cap) {
    writeChain(stream, productKey, chain);
  } else if (cap >= 1 && count == cap) {
    MessageRecord* reached = vhmsg_new_record(489, 2, 0);
    reached->next = vhmsg_new_record(490, 2, 0);
    writeChain(stream, productKey, reached);
    vhmsg_free_chain(reached);
  } else {
    counted = false;
  }
  if (counted) {
    if (limit->count < INT32_MAX) {
      ++limit->count;
    } else if (limit->limit == INT32_MAX) {
      limit->limit = INT32_MAX - 1;
      limit->count = INT32_MAX - 1;
    }
  }
  vhmsgout_unlock();
}
