// Return records and the last-error state; see vhrc.h.
#include "engine/api/vhrc.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageFormatter.h"
#include "common/MessageFormatting/TextMessageFormatter.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhlock.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhswitch.h"
#include "engine/api/vhthread.h"
#include "engine/api/vhversion.h"
#include "engine/api/vhcall.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/execution/RunContext.h"

namespace {

// Gathers the outcome of engine calls on two levels and passes it on. A message or nested result
// is merged into the call record under the message-output lock and then promoted to the invocation
// record; vhrc_to_result copies the call record out at the end. Both records hang off the
// InvocationContext, so vhrc_ensure or vhrc_share has to run before the functions that go through
// callRecord. The last error is separate: a process-wide number and text, plus a copy for each
// thread.
void resetRecord(ReturnRecord* record) {
  record->severity = 1;
  record->messageNumber = 42;
  record->status = 0;
  record->errorNumber = 0;
  record->text[0] = '\0';
}

// Copies at most limit characters of text and a NUL.
void copyText(char* target, const char* text, int limit) {
  int n = 0;
  if (text != nullptr) {
    while (n < limit && text[n] != '\0') ++n;
    std::memcpy(target, text, n);
  }
  // The NUL lands at index limit at the furthest, so target needs limit + 1 bytes; a null text
  // leaves n at 0 and gives an empty string.
  target[n] = '\0';
}

ReturnRecord* callRecord() {
  InvocationContext* ctx = vhctx();
  // Both pointers are tested although one is returned, because callers go on to use
  // invocationRecord without a test of their own.
  if (ctx->callRecord == nullptr || ctx->invocationRecord == nullptr) {
    reportInternalError("vhrc", 1);
  }
  return ctx->callRecord;
}

// The invocation record follows the call record when the call record is at least as severe;
// a record of severity 1024 keeps what it has. Caller holds the message-output lock.
void promoteToInvocationRecord() {
  InvocationContext* ctx = vhctx();
  ReturnRecord* call = ctx->callRecord;
  ReturnRecord* whole = ctx->invocationRecord;
  // A call at 16 replaces an invocation record at 16, so ties go to the later one; at 1024 the
  // record stays even against another 1024.
  if (call->severity >= whole->severity && whole->severity != 1024) {
    whole->severity = call->severity;
    whole->messageNumber = call->messageNumber;
    whole->status = call->status;
    whole->errorNumber = call->errorNumber;
    copyText(whole->text, call->text, kReturnTextLimit);
  }
}

// The last error: the number is an atomic that every epilogue writes without a lock; the text
// has its own mutex, taken only by the failing epilogue and by the text reader.
std::atomic<int> g_lastErrorNumber{0};
std::mutex g_lastErrorTextMutex;
char g_lastErrorText[kReturnTextCapacity];

// The last error of the calling thread's own calls: what another thread stores after them
// leaves it alone.
struct ThreadLastError {
  // 0 means no error, and text may then still hold an older message: vhlasterr_clear_number resets
  // the number alone, so test it before using text.
  int number;
  char text[kReturnTextCapacity];
};
// Zero-initialized, so a thread that has stored nothing reads number 0 and an empty text.
thread_local ThreadLastError t_lastError{};

}  // namespace

void vhrc_record_message(MessageRecord* record) {
  ReturnRecord* call = callRecord();
  // A message that cannot win is dropped before the cost of formatting it; the invocation record
  // is then left alone too.
  if (!(record->severity >= call->severity && call->severity != 1024)) return;
  record->issuerKey = 13;
  MessageFormatter* formatter = runcontext_get_message_formatter();
  static TextMessageFormatter fallback;
  if (formatter == nullptr) formatter = &fallback;
  // The formatter is the invocation's, shared with the channels, which format under the
  // message-output lock: switching its location lines off for the record text happens under it too.
  vhmsgout_lock();
  int previous = message_formatter_set_show_location(formatter, 0);
  char* text = nullptr;
  message_formatter_format(formatter, nullptr, record, &text);
  message_formatter_set_show_location(formatter, previous);
  // Tested again because formatting and the wait for the lock leave time for another thread
  // sharing the records to store something more severe.
  if (record->severity >= call->severity && call->severity != 1024) {
    call->severity = record->severity;
    call->messageNumber = record->number;
    // The upper 16 bits of callCode are the signed status, the lower 16 the error number:
    // 0xFFFF0424 gives status -1 and error number 1060.
    call->status = static_cast<int16_t>(static_cast<uint32_t>(record->callCode) >> 16);
    call->errorNumber = record->callCode & 0xFFFF;
    copyText(call->text, text, kReturnTextLimit);
  }
  promoteToInvocationRecord();
  vhmsgout_unlock();
  // The formatter's text belongs to this function; the record holds its own copy by now.
  std::free(text);
}

void vhrc_record_result(int status, int errorNumber, const char* text, int severity) {
  ReturnRecord* call = callRecord();
  vhmsgout_lock();
  // 1042 would become message number 42, which vhrc_mark_terminated takes to mean that nothing was
  // recorded.
  if (severity >= call->severity && call->severity != 1024 && errorNumber != 0 &&
      errorNumber != 1042) {
    call->severity = severity;
    // Error number 1380 is stored as message number 380.
    call->messageNumber = errorNumber - 1000;
    call->status = status;
    call->errorNumber = errorNumber;
    copyText(call->text, text, kReturnTextLimit);
  }
  promoteToInvocationRecord();
  vhmsgout_unlock();
}

void vhrc_raise_severity(int severity) {
  ReturnRecord* call = callRecord();
  vhmsgout_lock();
  if (call->severity < severity) {
    // The channel lookup takes the severity by address, so it gets a copy and the record keeps the
    // value asked for.
    int mapped = severity;
    int code = vhmsg_channel_code(vhmsgctl_error_channel(), call->messageNumber, &mapped);
    call->severity = severity;
    call->status = static_cast<int16_t>(static_cast<uint32_t>(code) >> 16);
    call->errorNumber = code & 0xFFFF;
    ReturnRecord* whole = vhctx()->invocationRecord;
    // Strictly lower here, unlike promoteToInvocationRecord: on a tie the invocation record keeps
    // its earlier message.
    if (whole->severity < call->severity) {
      *whole = *call;
    }
  }
  vhmsgout_unlock();
}

void vhrc_mark_terminated() {
  ReturnRecord* call = callRecord();
  int severity = 1024;
  const int code = vhmsg_channel_code(vhmsgctl_error_channel(), 380, &severity);
  if (call->messageNumber == 42) {
    // Nothing was recorded before the stop: the stop itself is the call's message.
    MessageRecord* stop = vhmsg_new_record(380, 32, 0);
    // Set before recording, since vhrc_record_message splits callCode into the record's status and
    // error number.
    stop->callCode = code;
    vhrc_record_message(stop);
    vhmsg_free_chain(stop);
  }
  // Taken only now because vhrc_record_message takes and releases the same lock itself.
  vhmsgout_lock();
  // An error, but below 1024: the invocation lives on (state 7) for its statistics.
  if (call->severity < 32) call->severity = 32;
  call->status = static_cast<int16_t>(static_cast<uint32_t>(code) >> 16);
  ReturnRecord* whole = vhctx()->invocationRecord;
  // No severities are compared, unlike in the ordinary promotion; only a record at 1024 is kept.
  if (whole->severity != 1024) {
    whole->severity = call->severity;
    whole->messageNumber = call->messageNumber;
    whole->status = call->status;
    whole->errorNumber = call->errorNumber;
    copyText(whole->text, call->text, kReturnTextLimit);
  }
  vhmsgout_unlock();
}

void vhrc_to_result(CallResult* result) {
  InvocationContext* ctx = vhctx();
  ReturnRecord* call = callRecord();
  vhmsgout_lock();
  result->status = call->status;
  result->errorNumber = call->errorNumber;
  copyText(result->text, call->text, kReturnTextLimit);
  // Shared records are the creator's too, and its call is still collecting in them, so a reset
  // here would wipe its outcome.
  if (ctx->sharedReturnRecords == 0) resetRecord(call);
  vhmsgout_unlock();
}

void vhrc_reset() {
  ReturnRecord* call = callRecord();
  vhmsgout_lock();
  resetRecord(call);
  vhmsgout_unlock();
}

int vhrc_severity() { return callRecord()->severity; }

int vhrc_message_number() { return callRecord()->messageNumber; }

int vhrc_highest_severity() {
  // Called only for its check that both records exist.
  callRecord();
  int severity = vhctx()->invocationRecord->severity;
  return severity == 16 ? 2 : severity;
}

SavedReturnRecords* vhrc_save() {
  ReturnRecord* call = callRecord();
  // Allocated before the lock is taken, so the lock covers just the two copies. The block is the
  // caller's until vhrc_free_saved.
  auto* saved = static_cast<SavedReturnRecords*>(vhgtmef(sizeof(SavedReturnRecords)));
  vhmsgout_lock();
  saved->call = *call;
  saved->invocation = *vhctx()->invocationRecord;
  vhmsgout_unlock();
  return saved;
}

// Puts both records back without comparing severities, so whatever the nested work recorded is
// dropped, 1024 included. The saved block is not freed.
void vhrc_restore(const SavedReturnRecords* saved) {
  ReturnRecord* call = callRecord();
  vhmsgout_lock();
  *call = saved->call;
  *vhctx()->invocationRecord = saved->invocation;
  vhmsgout_unlock();
}

void vhrc_free_saved(SavedReturnRecords* saved) {
  void* block = saved;
  vhfrmef(&block);
}

ReturnRecordPair vhrc_pair() {
  InvocationContext* ctx = vhctx();
  // Hands out the pointers themselves, unchecked: they are null until vhrc_ensure or vhrc_share
  // has set them.
  return ReturnRecordPair{ctx->callRecord, ctx->invocationRecord};
}

void vhrc_ensure() {
  InvocationContext* ctx = vhctx();
  // Each record is made only when missing, so a repeated call, or one after vhrc_share, keeps the
  // existing contents.
  if (ctx->callRecord == nullptr) {
    ctx->callRecord = static_cast<ReturnRecord*>(vhgtmef_try(sizeof(ReturnRecord)));
    if (ctx->callRecord == nullptr) vhabsgnl(84);
    resetRecord(ctx->callRecord);
  }
  if (ctx->invocationRecord == nullptr) {
    ctx->invocationRecord = static_cast<ReturnRecord*>(vhgtmef_try(sizeof(ReturnRecord)));
    if (ctx->invocationRecord == nullptr) vhabsgnl(84);
    resetRecord(ctx->invocationRecord);
  }
}

void vhrc_share(ReturnRecordPair pair) {
  InvocationContext* ctx = vhctx();
  ctx->callRecord = pair.call;
  ctx->invocationRecord = pair.invocation;
  // Stops vhrc_to_result from resetting the call record.
  ctx->sharedReturnRecords = 1;
}

int vhrc_status() { return callRecord()->status; }

void vhlasterr_store(int number, const char* text) {
  std::lock_guard<std::mutex> lock(g_lastErrorTextMutex);
  copyText(g_lastErrorText, text, kLastErrorTextLimit);
  // Stored after the text and inside the mutex, so a reader holding the mutex cannot pair this
  // number with the text before it.
  g_lastErrorNumber.store(number, std::memory_order_release);
  t_lastError.number = number;
  copyText(t_lastError.text, text, kLastErrorTextLimit);
}

// Takes no mutex and leaves both texts in place; the readers treat a text as empty while its
// number is 0.
void vhlasterr_clear_number() {
  g_lastErrorNumber.store(0, std::memory_order_release);
  t_lastError.number = 0;
}

int vhlasterr_own(char* buffer, int capacity) {
  if (buffer != nullptr && capacity > 0) {
    int n = t_lastError.number == 0 ? 0 : static_cast<int>(std::strlen(t_lastError.text));
    // With capacity 10 and a text of 25 characters, 9 are copied and the NUL takes the tenth byte.
    if (n > capacity - 1) n = capacity - 1;
    std::memcpy(buffer, t_lastError.text, static_cast<size_t>(n));
    buffer[n] = '\0';
  }
  // Returned even when buffer is null, so the number can be asked for alone.
  return t_lastError.number;
}

int vhlasterr_number() { return g_lastErrorNumber.load(std::memory_order_acquire); }

int vhlasterr_text(char* buffer, int* length) {
  // length is the capacity on entry and the count on return; without room for a NUL nothing is
  // written.
  if (*length < 1) return *length;
  std::lock_guard<std::mutex> lock(g_lastErrorTextMutex);
  // The text left behind by vhlasterr_clear_number is emptied here, where the mutex is held.
  if (g_lastErrorNumber.load(std::memory_order_acquire) == 0) g_lastErrorText[0] = '\0';
  int n = static_cast<int>(std::strlen(g_lastErrorText));
  if (n > *length - 1) n = *length - 1;
  std::memcpy(buffer, g_lastErrorText, n);
  buffer[n] = '\0';
  *length = n;
  return n;
}
