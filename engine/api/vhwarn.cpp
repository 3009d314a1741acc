// Messages issued at once: warnings that carry the pending messages with them.
#include "engine/api/vhwarn.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/MessageFormatting/MessageFormatter.h"
#include "engine/api/RecordMessageReport.h"
#include "common/Generic/Utilities/CountedText.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhtime.h"
#include "common/MessageFormatting/TextMessageFormatter.h"
#include "engine/api/vhlock.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/execution/RunContext.h"

// Queues the message with severity 2 behind what is already pending, then reports the whole queue.
void vhperr_warn(int number, int count, ...) {
  va_list inserts;
  va_start(inserts, count);
  vhmsg_queue_v(number, 2, count, inserts);
  va_end(inserts);
  vhperr_report_pending();
}

void vhperr_warn_errno(int number, int count, ...) {
  // Saved before anything else, because the calls below may change errno.
  const std::int32_t systemError = errno;
  va_list inserts;
  va_start(inserts, count);
  MessageRecord* record = vhmsg_queue_v(number, 2, count, inserts);
  va_end(inserts);
  // The system error is added as a further insert after the count inserts of the caller, so
  // callers do not count it.
  vheiarg(record, kInsertSystemError, &systemError, 4);
  vhperr_report_pending();
}

// Builds, formats, prints and frees one record within the call, instead of going through
// vhperr_report_pending as the warnings do.
void vhperr_print_info(int number, void* associated, int count, ...) {
  va_list inserts;
  va_start(inserts, count);
  MessageRecord* record = vhmsg_build_v(number, 1, count, inserts);
  va_end(inserts);
  record->additionalProperty = associated;
  MessageFormatter* formatter = runcontext_get_message_formatter();
  // Used when the run has no formatter of its own. It is shared by all threads, so it is used only
  // under the message-output lock, which also keeps the lines of different threads apart.
  static TextMessageFormatter fallback;
  char* text = nullptr;
  vhmsgout_lock();
  message_formatter_format(formatter != nullptr ? formatter : &fallback, nullptr, record, &text);
  if (text != nullptr) std::fputs(text, vhmsglog_stream());
  vhmsgout_unlock();
  std::free(text);
  vhmsg_free_chain(record);
}

void vhpfwarn(int number, int count, ...) {
  // Performance warnings that are switched off return here, before a message is queued or the
  // thread attached elsewhere.
  if (vhmsgctl_warning_channel()->performance == 2) return;
  int noted = vhinvocation_current();
  // The warning is queued and routed while the thread is attached to the parent invocation, if
  // there is one. The thread must be attached back to the noted invocation afterwards, or its
  // later calls would work on the wrong one.
  int target = vhinvocation_parent_or_current();
  if (vhinvocation_attach(&target) != 42) vhinterr("vhpfwarn", 70);
  va_list inserts;
  va_start(inserts, count);
  vhmsg_queue_v(number, 2, count, inserts);
  va_end(inserts);
  vhpf_route();
  if (vhinvocation_attach(&noted) != 42) vhinterr("vhpfwarn", 80);
}

// Takes over the pending chain and decides by the performance setting: 2 frees it, 1 holds it
// until the run has lasted long enough, and any other value reports it at once.
void vhpf_route() {
  MessageChannel* warning = vhmsgctl_warning_channel();
  MessageRecord* chain = vhmsg_take_pending();
  if (chain == nullptr) return;
  if (warning->performance == 2) {
    vhmsg_free_chain(chain);
    return;
  }
  if (warning->performance != 1) {
    vhrptei(warning, chain, 1);
    return;
  }
  auto* node = static_cast<HeldWarning*>(vhgtmef(sizeof(HeldWarning)));
  // The node is complete before the lock is taken, so other threads never see it half filled.
  node->chain = chain;
  node->next = nullptr;
  InvocationContext* ctx = vhctx();
  vhmsgout_lock();
  // Appending at the tail keeps the warnings in the order they were issued. Head and tail are
  // either both null or both set.
  if (ctx->heldWarningsTail != nullptr) {
    ctx->heldWarningsTail->next = node;
  } else {
    ctx->heldWarnings = node;
  }
  ctx->heldWarningsTail = node;
  vhmsgout_unlock();
  // If the run has already lasted long enough, the warning just added goes out now.
  vh_perfmsg_release();
}

namespace {

// Takes the first held chain, under the message-output lock; none when the list is empty.
MessageRecord* takeHeld() {
  InvocationContext* ctx = vhctx();
  vhmsgout_lock();
  HeldWarning* node = ctx->heldWarnings;
  if (node != nullptr) {
    ctx->heldWarnings = node->next;
    // Without this the tail would still point to the node freed below, and the next append would
    // write into it.
    if (ctx->heldWarnings == nullptr) ctx->heldWarningsTail = nullptr;
  }
  vhmsgout_unlock();
  if (node == nullptr) return nullptr;
  // The chain now belongs to the caller, which must report or free it; only the list node is
  // released here.
  MessageRecord* chain = node->chain;
  void* block = node;
  vhfrmef(&block);
  return chain;
}

}  // namespace

void vh_perfmsg_release() {
  // Before the run has started nothing has run long enough: the warnings stay held.
  if (vhctx()->heldWarnings == nullptr || vhctx()->runtime.startStamp == nullptr) return;
  TimeRecord since{};
  vhtime_since_start(&since);
  // 60000 ms are one minute. After 30 seconds the warnings stay held; after three minutes the
  // quotient is 3 and they are reported. Each chain is taken separately, so the lock is not held
  // by takeHeld while a chain is reported.
  if (vh_ticks_to_ms(since.elapsed) / 60000 <= 1) return;
  MessageChannel* warning = vhmsgctl_warning_channel();
  while (MessageRecord* chain = takeHeld()) vhrptei(warning, chain, 1);
}

// Empties the list without reporting anything, whatever the elapsed time.
void vh_perfmsg_discard() {
  while (MessageRecord* chain = takeHeld()) vhmsg_free_chain(chain);
}

void vhIssueRecordTruncationMessage(int joinSide, const CountedText* sourceName,
                                    int maximumLength, double recordNumber,
                                    double recordLength) {
  // Checked first because both branches read the name's data and length.
  if (sourceName == nullptr) vhinterr("vhIssueRecordTruncationMessage", 38);
  // Side 0 means no join side is named: message 39 takes four inserts, while 1864 takes five, with
  // the side after the source name. The count before the inserts must equal the number of type,
  // pointer and length groups that follow.
  if (joinSide == 0) {
    record_message_report(nullptr, 0, 0, 0, 39, 32, 4, kInsertDouble, &recordNumber, 8,
                          kInsertText, sourceName->data, sourceName->length, kInsertDouble,
                          &recordLength, 8, kInsertInteger, &maximumLength, 4);
  } else {
    record_message_report(nullptr, 0, 0, 0, 1864, 32, 5, kInsertDouble, &recordNumber, 8,
                          kInsertText, sourceName->data, sourceName->length, kInsertInteger,
                          &joinSide, 4, kInsertDouble, &recordLength, 8, kInsertInteger,
                          &maximumLength, 4);
  }
}
