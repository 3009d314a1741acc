// Message channels, report routing and the two message-control initialisers; see vhmsgctl.h.
#include "engine/api/vhmsgctl.h"

#include <climits>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhmem.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/api/vhswitch.h"
#include "engine/api/vhtty.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/records/vhrtsvc.h"
#include "talvane/vhutil.h"

namespace {

// Routes reported messages to one of three channels by the severity of the chain's first record.
// vhrptex takes the thread's pending chain and picks the channel; vhrptei then puts the call code
// on the first record, prints, records or stops as the channel's disposition says, and sees that
// the chain is freed. control() builds the settings on first use, so a setter that goes through it
// needs no earlier set-up call. Storing another initialiser drops the current control, and with it
// the settings made so far.
MessageControl* control() {
  MessageControl* c = vhctx()->messageControl;
  return c != nullptr ? c : vhmsgctl_create();
}

// Sets the channels' settings shared by both initialisers.
void initChannels(MessageControl* control, int disposition, int performanceLevel,
                  MessageCodeMap codeMap, int warningLimit) {
  MessageChannel* channels[] = {&control->error, &control->warning, &control->information};
  for (MessageChannel* channel : channels) {
    channel->disposition = disposition;
    channel->performance = vhperf_level(performanceLevel);
    channel->codeMap = codeMap;
    channel->showRecord = 0;
    // Writes through the channel's limit pointer, so the limit records must be attached before an
    // initialiser runs; vhmsgctl_create does that first.
    channel->limit->limit = -2;
    channel->limit->count = 0;
  }
  // Has to follow the loop, which has just set this limit to -2 as for the other channels.
  control->warning.limit->limit = warningLimit;
}

// Message 20 naming a trace id, the engine's report of a broken routing.
MessageRecord* internalErrorRecord(const char* traceId, int idLength) {
  int one = 1;
  return vhmsg_new_record(20, 1024, 2, kInsertInteger, &one, 4, kInsertText, traceId, idLength);
}

// Disposition 2 and 3: print message 20 naming VHSYSGEI and raise it. During the failed-call
// clean-up (which reports that very message) the call is already ending and a raise would
// re-enter the clean-up, so the chain is only recorded.
void stopOn(MessageRecord* chain) {
  if (vhctx_in_error_cleanup() != 0) {
    vhrc_record_message(chain);
    vhmsg_free_chain(chain);
    return;
  }
  // A limit of its own, so printing the stop message neither depends on a channel's limit nor uses
  // it up.
  MessageRepeatLimit unlimited{INT_MAX, 0};
  MessageRecord* stop = internalErrorRecord("VHSYSGEI", 8);
  vhmsg_issue_to_log(&unlimited, stop);
  vhmsg_free_chain(stop);
  // vhrptei returns right after stopOn and leaves the chain to it, so the chain is freed here,
  // before the raise.
  vhmsg_free_chain(chain);
  int one = 1;
  vhperr_raise(20, 1024, 2, kInsertInteger, &one, 4, kInsertText, "VHSYSGEI", 8);
}

}  // namespace

int vhperr_make_code(int number, int severity) {
  int status = severity <= 2 ? 0 : (severity < 1024 ? 100 : -1);
  // Number 20 at severity 1024 gives status -1 and low half 1020, so 0xFFFF03FC. A number above
  // 64535 would wrap in the low half.
  uint32_t code = (static_cast<uint32_t>(status) << 16) | ((number + 1000) & 0xFFFF);
  return static_cast<int>(code);
}

int vhmsg_default_code_map(int number, int* severity) {
  if (number == 173) return static_cast<int>((2u << 16) | ((number + 1000) & 0xFFFF));
  if (number == 494 || number == 495) {
    // The rise goes back to the caller through the pointer. When vhrptex reports a 494 of severity
    // 1, it becomes 16 but stays on the information channel already chosen.
    if (*severity < 16) *severity = 16;
    return static_cast<int>((1u << 16) | ((number + 1000) & 0xFFFF));
  }
  return vhperr_make_code(number, *severity);
}

int vhmsg_command_code_map(int number, int* severity) {
  if (number == 494 || number == 495) {
    if (*severity < 16) *severity = 16;
    return static_cast<int>((1u << 16) | ((number + 1000) & 0xFFFF));
  }
  int code = vhperr_make_code(number, *severity);
  // Reads the upper half back as a signed value, so that 0xFFFF is seen as -1.
  int status = static_cast<int16_t>(static_cast<uint32_t>(code) >> 16);
  if (status != 0 && status != 100) {
    // From vhperr_make_code only -1 gets here: number 20 at severity 1024 ends as status 111 with
    // low half 1020.
    code = static_cast<int>((111u << 16) | ((number + 1000) & 0xFFFF));
  }
  return code;
}

int vhmsg_channel_code(MessageChannel* channel, int number, int* severity) {
  if (channel != nullptr && channel->codeMap != nullptr) return channel->codeMap(number, severity);
  return vhperr_make_code(number, *severity);
}

int vhscsysi(int number, int severity) {
  if (severity == 1) reportInternalError("vhscsysi", 85);
  if (severity <= 1023) reportInternalError("vhscsysi", 91);
  // The code map may raise severity, but this is the by-value parameter, so the caller does not
  // see it.
  return vhmsg_channel_code(vhmsgctl_error_channel(), number, &severity);
}

int vhtrnstc(int status) { return status == -1 ? 111 : status; }

MessageControl* vhmsgctl_create() {
  InvocationContext* ctx = vhctx();
  auto* made = static_cast<MessageControl*>(vhgtmef(sizeof(MessageControl)));
  *made = MessageControl{};
  // The three limit records are one block that the channels point into, so none of them can be
  // freed alone.
  auto* limits = static_cast<MessageRepeatLimit*>(vhgtmef(3 * sizeof(MessageRepeatLimit)));
  for (int i = 0; i < 3; ++i) limits[i] = MessageRepeatLimit{-2, 0};
  made->error.limit = &limits[0];
  made->warning.limit = &limits[1];
  made->information.limit = &limits[2];
  // Stored before the initialiser runs, so that an initialiser reaching the settings through
  // control() finds this control and does not start another creation.
  ctx->messageControl = made;
  if (ctx->messageControlInit != nullptr) ctx->messageControlInit(made);
  return made;
}

void vhmsgctl_set_initialiser(void (*initialiser)(MessageControl*)) {
  InvocationContext* ctx = vhctx();
  ctx->messageControlInit = initialiser;
  // Channel pointers fetched before this call no longer lead to the settings in use.
  ctx->messageControl = nullptr;
  vhrc_ensure();
}

MessageChannel* vhmsgctl_error_channel() { return &control()->error; }
MessageChannel* vhmsgctl_warning_channel() { return &control()->warning; }
MessageChannel* vhmsgctl_info_channel() { return &control()->information; }

void vhmsgctl_set_disposition(int disposition) {
  MessageControl* c = control();
  c->error.disposition = disposition;
  c->warning.disposition = disposition;
  c->information.disposition = disposition;
}

void vhmsgctl_set_error_disposition(int disposition) { control()->error.disposition = disposition; }

void vhmsgctl_set_warning_limit(int limit) { control()->warning.limit->limit = limit; }

void vhmsgctl_reset_warning_count() {
  // Read directly and not through control(): a control made later starts with count 0, so there is
  // no reason to build one here.
  MessageControl* c = vhctx()->messageControl;
  if (c != nullptr) c->warning.limit->count = 0;
}

void vhmsgctl_set_warning_route(int disposition, int limit) {
  MessageChannel* warning = vhmsgctl_warning_channel();
  warning->disposition = disposition;
  warning->limit->limit = limit;
  warning->limit->count = 0;
}

int vhmsgctl_warnings_left() {
  const MessageRepeatLimit* limit = vhmsgctl_warning_channel()->limit;
  if (limit->limit == -2) return INT_MAX;
  // Keeps "nothing is printed" apart from a limit that is used up: limit 100 with 40 printed gives
  // 60, with 100 printed gives 0.
  if (limit->limit == 0) return -100;
  return limit->limit - limit->count;
}

void vhmsgctl_set_show_record(int flag) { control()->warning.showRecord = flag; }
int vhmsgctl_show_record() { return control()->warning.showRecord; }

void vhmsgctl_set_performance(int level) {
  MessageControl* c = control();
  int setting = vhperf_level(level);
  c->error.performance = setting;
  c->warning.performance = setting;
  c->information.performance = setting;
}

void vhmsgctl_set_statistics_wanted(int flag) { control()->statisticsWanted = flag; }
int vhmsgctl_statistics_wanted() { return control()->statisticsWanted; }
void vhmsgctl_set_text_task(int flag) { control()->textTask = flag; }
int vhmsgctl_text_task() { return control()->textTask; }
void vhmsgctl_set_display_document(int flag) { control()->displayDocument = flag; }
int vhmsgctl_display_document() { return control()->displayDocument; }

void vhmsgctl_suspend_flags(int* offered, int* value) {
  MessageControl* c = control();
  *offered = c->suspendOffered;
  *value = c->suspendValue;
}

int vhmsgctl_set_interaction(int interactive, int offered, int value) {
  vhtty_set_interactive(interactive);
  MessageControl* c = control();
  c->suspendOffered = offered;
  c->suspendValue = value;
  return 1;
}

void vhmsg_issue_to_log(MessageRepeatLimit* limit, MessageRecord* chain) {
  vhmsg_issue_limited(vhmsglog_stream(), 13, limit, chain);
}

void vhrptei(MessageChannel* channel, MessageRecord* chain, int unlimited) {
  // The chain must not be null. Only its first record gets a call code and possibly a raised
  // severity here; the records behind it stay as they are.
  int severity = chain->severity;
  chain->callCode = vhmsg_channel_code(channel, chain->number, &severity);
  chain->severity = severity;
  // Message 42 at the head drops the whole chain: nothing is printed or recorded, and a stop
  // disposition does not stop.
  if (chain->number == 42) {
    vhmsg_free_chain(chain);
    return;
  }
  MessageRepeatLimit fresh{INT_MAX, 0};
  MessageRepeatLimit* limit = unlimited != 0 ? &fresh : channel->limit;
  switch (channel->disposition) {
    case 0:
      vhrc_record_message(chain);
      break;
    case 1:
      vhmsg_issue_to_log(limit, chain);
      // Recording does not look at the limit, so a message that the limit keeps off the log is
      // still recorded.
      vhrc_record_message(chain);
      break;
    case 2:
      stopOn(chain);
      // Returns and does not break, because stopOn has already freed the chain and the call at the
      // end would free it again.
      return;
    case 3:
      if (vhctx_in_error_cleanup() == 0) vhmsg_issue_to_log(limit, chain);
      stopOn(chain);
      return;
    default: {
      MessageRecord* broken = internalErrorRecord("VHRPTEI", 7);
      MessageRepeatLimit once{INT_MAX, 0};
      vhmsg_issue_to_log(&once, broken);
      broken->callCode = vhmsg_channel_code(channel, 20, &broken->severity);
      // Linked only after broken was printed, so the original chain is recorded behind it but not
      // printed. Moving chain to the new head lets the final call free both.
      broken->next = chain;
      chain = broken;
      vhrc_record_message(chain);
      break;
    }
  }
  vhmsg_free_chain(chain);
}

void vhrptex() {
  MessageRecord* chain = vhmsg_take_pending();
  if (chain == nullptr) return;
  MessageChannel* channel = nullptr;
  // The first record alone decides, even when one behind it is more severe. Severities below 1
  // fall into the warning branch.
  if (chain->severity == 1) {
    channel = vhmsgctl_info_channel();
  } else if (chain->severity < 1024) {
    channel = vhmsgctl_warning_channel();
  } else if (chain->severity == 1024) {
    channel = vhmsgctl_error_channel();
  } else {
    vhmsg_free_chain(chain);
    vhinterr("VHRPTEX", 1);
  }
  vhrptei(channel, chain, 0);
}

void vhmsglog_open_for_text_task(const char* name, int length) {
  // A failed open raises here, before the channels are switched to printing.
  vhmsglog_open(name, length);
  vhmsgctl_set_disposition(1);
  vhmsgctl_set_text_task(1);
}

void vhmsg_apply_task_settings(TaskDefinition* task, int interactive) {
  // With a message log in place the channels keep their routing; the task's disposition and the
  // interactive run mode count only without one.
  if (vhmsglog_is_set() == 0) {
    if (task->messageDisposition == 1) vhmsgctl_set_disposition(2);
    if (task->messageDisposition == 2) vhmsgctl_set_disposition(0);
    if (interactive == 1) vh_set_interactive_run_mode();
  }
  // -1 leaves both the limit and the count as they are.
  if (task->warningLimit != -1) {
    vhmsgctl_set_warning_limit(task->warningLimit);
    vhmsgctl_reset_warning_count();
  }
  if (task->noInterrupt != 0) vhtty_set_interactive(0);
  vhmsgctl_set_show_record(task->displayRecord == 1 ? 1 : 0);
}

void vhmsgctl_default_init(MessageControl* control) {
  initChannels(control, 0, 3, vhmsg_default_code_map, -2);
  control->suspendOffered = 1;
  control->suspendValue = 0;
  control->textTask = 0;
  control->statisticsWanted = 0;
  control->displayDocument = 0;
}

void vhmsgctl_init(MessageControl* control) {
  initChannels(control, 1, 2, vhmsg_command_code_map, 100);
  control->suspendOffered = 1;
  control->suspendValue = 0;
  control->textTask = 1;
  control->statisticsWanted = 1;
  control->displayDocument = 1;
}
