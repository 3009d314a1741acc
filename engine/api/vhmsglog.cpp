// The message log of an invocation; see vhmsglog.h.
#include "engine/api/vhmsglog.h"

#include <cerrno>
#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhmem.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"

namespace {

// Keeps the one message-log record of an invocation, which decides where messages are printed.
// Opening a file or taking over a stream first closes the current log. The owned flag settles who
// closes the stream: a file opened here is closed and its record freed, while the record of a
// handed-in stream is left in place.
void msglogFreeBlock(void* block) { vhfrmef(&block); }

}  // namespace

void vhmsglog_open(const char* name, int length) {
  vhmsglog_close();
  int n = length > 0 ? length : 0;
  auto* copy = static_cast<char*>(vhgtmef(static_cast<int64_t>(n) + 1));
  if (n > 0) std::memcpy(copy, name, n);
  copy[n] = '\0';
  // A NUL inside the name would open the file named by the text before it, another file.
  if (n > 0 && std::memchr(copy, '\0', n) != nullptr) {
    int error = EINVAL;
    vhperr_raise(2171, 1024, 2, kInsertText, copy, n, kInsertSystemError, &error, 4);
  }
  FILE* stream = std::fopen(copy, "a+");
  if (stream == nullptr) {
    int error = errno;
    vhperr_raise(2171, 1024, 2, kInsertText, copy, n, kInsertSystemError, &error, 4);
  }
  auto* record = static_cast<MessageLogRecord*>(vhgtmef(sizeof(MessageLogRecord)));
  *record = MessageLogRecord{copy, n, stream, 1};
  // Stored only once the file is open, so a failed open leaves no record with a null stream.
  vhctx()->messageLog = record;
}

void vhmsglog_close() {
  InvocationContext* ctx = vhctx();
  MessageLogRecord* record = ctx->messageLog;
  if (record == nullptr || record->owned == 0) return;
  // Detached before the close, so that the 2167 warning finds no log and goes to standard error if
  // it is printed, not to the stream being closed.
  ctx->messageLog = nullptr;
  if (std::fclose(record->stream) != 0) {
    vhperr(2167, 2, nullptr, 1, kInsertText, record->name, record->length);
  }
  msglogFreeBlock(record->name);
  msglogFreeBlock(record);
}

FILE* vhmsglog_stream() {
  MessageLogRecord* record = vhctx()->messageLog;
  return record != nullptr && record->stream != nullptr ? record->stream : stderr;
}

MessageLogRecord* vhmsglog_current() { return vhctx()->messageLog; }

int vhmsglog_is_set() { return vhctx()->messageLog != nullptr ? 1 : 0; }

void vhmsglog_new(FILE* const* holder) {
  if (holder == nullptr) return;
  vhmsglog_close();
  InvocationContext* ctx = vhctx();
  MessageLogRecord* record = ctx->messageLog;
  // A record still present belongs to a handed-in stream, which vhmsglog_close keeps; it is
  // overwritten in place.
  if (record == nullptr) {
    record = static_cast<MessageLogRecord*>(vhgtmef(sizeof(MessageLogRecord)));
    ctx->messageLog = record;
  }
  *record = MessageLogRecord{nullptr, 0, *holder, 0};
}
