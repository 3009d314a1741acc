// Message channels, report routing and the default message control.
#include "engine/api/vhmsgctl.h"

#include <climits>
#include <cstdlib>

#include "common/MessageFormatting/MessageFormatter.h"
#include "common/MessageFormatting/TextMessageFormatter.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhlock.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhswitch.h"
#include "engine/api/vhthread.h"
#include "engine/api/vhversion.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/modules/RunContext.h"
#include "engine/sort/vhrtsvc.h"

int vhperr_make_code(int number, int severity) {
  int status = severity <= 2 ? 0 : (severity < 1024 ? 100 : -1);
  uint32_t code = (static_cast<uint32_t>(status) << 16) | ((number + 1000) & 0xFFFF);
  return static_cast<int>(code);
}

int vhmsg_default_code_map(int number, int* severity) {
  if (number == 173) return vhperr_make_code(number, 1) | (2 << 16);
  if (number == 494 || number == 495) {
    if (*severity < 16) *severity = 16;
    return static_cast<int>((1u << 16) | ((number + 1000) & 0xFFFF));
  }
  return vhperr_make_code(number, *severity);
}

int vhmsg_channel_code(MessageChannel* channel, int number, int* severity) {
  if (channel != nullptr && channel->codeMap != nullptr) return channel->codeMap(number, severity);
  return vhperr_make_code(number, *severity);
}

MessageControl* vhmsgctl_create() {
  InvocationContext* ctx = vhctx();
  auto* control = static_cast<MessageControl*>(vhgtmef(sizeof(MessageControl)));
  *control = MessageControl{};
  auto* limits = static_cast<MessageLimit*>(vhgtmef(3 * sizeof(MessageLimit)));
  control->error.limit = &limits[0];
  control->warning.limit = &limits[1];
  control->information.limit = &limits[2];
  for (int i = 0; i < 3; ++i) limits[i] = MessageLimit{-2, 0};
  if (ctx->messageControlInit != nullptr) ctx->messageControlInit(control);
  ctx->messageControl = control;
  return control;
}

void vhmsgctl_set_initialiser(void (*initialiser)(MessageControl*)) {
  InvocationContext* ctx = vhctx();
  ctx->messageControlInit = initialiser;
  ctx->messageControl = nullptr;
  vhrc_ensure();
}

namespace {
MessageControl* control() {
  MessageControl* c = vhctx()->messageControl;
  return c != nullptr ? c : vhmsgctl_create();
}
}  // namespace

MessageChannel* vhmsgctl_error_channel() { return &control()->error; }
MessageChannel* vhmsgctl_warning_channel() { return &control()->warning; }
MessageChannel* vhmsgctl_info_channel() { return &control()->information; }

void vhmsgctl_set_disposition(int disposition) {
  MessageControl* c = control();
  c->error.disposition = disposition;
  c->warning.disposition = disposition;
  c->information.disposition = disposition;
}

namespace {

// Writes a chain to the message log, counted against the limit.
void writeLimited(MessageLimit* limit, MessageRecord* chain) {
  vhmsg_issue_limited(vhmsglog_stream(), 13, limit, chain);
}

}  // namespace

void vhrptei(MessageChannel* channel, MessageRecord* chain, int unlimited) {
  int severity = chain->severity;
  chain->callCode = vhmsg_channel_code(channel, chain->number, &severity);
  chain->severity = severity;
  MessageLimit fresh{INT_MAX, 0};
  MessageLimit* limit = unlimited != 0 ? &fresh : channel->limit;
  if (chain->number != 42) {
    if (channel->disposition == 1 || channel->disposition == 3) writeLimited(limit, chain);
    vhrc_record_message(chain);
  }
  vhmsg_free_chain(chain);
}

void vhrptex() {
  MessageRecord* chain = vhmsg_take_pending();
  if (chain == nullptr) return;
  MessageChannel* channel;
  if (chain->severity == 1) {
    channel = vhmsgctl_info_channel();
  } else if (chain->severity < 1024) {
    channel = vhmsgctl_warning_channel();
  } else if (chain->severity == 1024) {
    channel = vhmsgctl_error_channel();
  } else {
    vhinterr("VHRPTEX", 1);
  }
  vhrptei(channel, chain, 0);
}

void vhmsgctl_default_init(MessageControl* control) {
  MessageChannel* channels[] = {&control->error, &control->warning, &control->information};
  for (MessageChannel* channel : channels) {
    channel->disposition = 0;
    channel->performance = 2;
    channel->codeMap = vhmsg_default_code_map;
    channel->limit->limit = -2;
    channel->limit->count = 0;
  }
  control->suspendOffered = 1;
  control->suspendValue = 0;
  control->textTask = 0;
  control->statisticsWanted = 0;
  control->displayDocument = 0;
}

void vhmsg_apply_task_settings(TaskDefinition* task, int interactive) {
  if (vhctx()->messageLog == nullptr) {
    if (task->messageDisposition == 1) vhmsgctl_set_disposition(2);
    if (task->messageDisposition == 2) vhmsgctl_set_disposition(0);
    if (interactive == 1) vh_set_interactive_run_mode();
  }
  if (task->warningLimit != -1) {
    MessageChannel* warning = vhmsgctl_warning_channel();
    warning->limit->limit = task->warningLimit;
    warning->limit->count = 0;
  }
}

FILE* vhmsglog_stream() { return stderr; }
