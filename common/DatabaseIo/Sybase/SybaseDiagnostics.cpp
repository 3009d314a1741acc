// Collecting the client's and the server's messages of a failed Open Client call.
#include "common/DatabaseIo/Sybase/SybaseDiagnostics.h"

#include <cstring>

#include "common/DatabaseIo/Sybase/SybaseServiceWrapper.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Turns the status of a client call into an exception that carries the queued message text.
// checkReturnCode lets success and the two end codes pass; for other codes collectMessageText
// reads the client, CS-Library and server queues in that order. Each reader counts, fetches and
// then clears, so a later failure does not report old text again. The readers check their own
// calls with checkDiagnosticResult rather than checkReturnCode, so a failing read throws its own
// message instead of starting another collection.
constexpr int kMsgMemory = 2150;         // MEMALCFL
constexpr int kMsgCountFailed = 2153;    // MSGCNTFL
constexpr int kMsgDiagnosticsSybaseError = 2163;    // SYBASE_ERROR
constexpr int kMsgClearFailed = 2166;    // MSGCLRFL
const char kClientLibrary[] = "Sybase ct-lib";
const char kCsLibrary[] = "Sybase cs-lib";
const char kServer[] = "Sybase server";

// The text of a message record, bounded by its length field and the record.
std::string recordText(const char* text, int32_t length) {
  // A negative length gives no usable count, so the text is measured up to its terminator, or to
  // kMaxMessage when there is none.
  if (length < 0) length = static_cast<int32_t>(strnlen(text, sybase::kMaxMessage));
  if (length > sybase::kMaxMessage) length = sybase::kMaxMessage;
  return std::string(text, static_cast<size_t>(length));
}
}  // namespace

// Needs no connection or queue, which is why the context's start can use it before any connection
// exists. A memory error replaces the caller's message with 2150.
void SybaseDiagnostics::checkDiagnosticResult(int32_t code, const StatusMessage& message) {
  if (code == sybase::kSucceed) return;
  if (code == sybase::kMemoryError) throw ExceptionWithStatus(StatusMessage(kMsgMemory, 2));
  throw ExceptionWithStatus(message);
}

void SybaseDiagnostics::checkReturnCode(int32_t code) {
  // The end codes return just as success does, so a caller looping over rows or results must test
  // the code itself to know when to stop.
  if (code == sybase::kSucceed || code == sybase::kEndData || code == sybase::kEndResults) return;
  throw ExceptionWithStatus(StatusMessage(kMsgDiagnosticsSybaseError, collectMessageText(), 2));
}

std::string SybaseDiagnostics::collectMessageText() {
  bool isError = false;
  return collectMessageText(isError);
}

std::string SybaseDiagnostics::collectMessageText(bool& isError) {
  std::string text = getClientMessageText();
  text += getCsLibraryMessageText();
  // Decided before the server text is appended, because server text alone is no error. A lone
  // server message of severity 10 gives text with isError false; severity 11 makes it true.
  isError = !text.empty();
  int32_t severity = 0;
  text += getServerMessageText(severity);
  if (severity > 10) isError = true;
  return text;
}

std::string SybaseDiagnostics::readFirstMessage(bool csLibrary) {
  const char* source = csLibrary ? kCsLibrary : kClientLibrary;
  // Both libraries follow the same steps and differ only in the call and its handle: CS-Library
  // messages are queued on the context, client messages on the connection.
  auto call = [&](int32_t action, int32_t index, void* buffer) {
    return csLibrary
               ? wrapper_->contextDiagnostics(context_, action, sybase::kClientMessage, index,
                                              buffer)
               : wrapper_->connectionDiagnostics(connection_, action, sybase::kClientMessage,
                                                 index, buffer);
  };
  int32_t count = 0;
  checkDiagnosticResult(call(sybase::kStatus, sybase::kUnused, &count),
                        StatusMessage(kMsgCountFailed, source, "information", 2));
  std::string text;
  if (count == 0) return text;
  SybaseClientMessage message;
  std::memset(&message, 0, sizeof message);
  // Message indexes start at 1 and only the first is read. With three queued, the second and third
  // are discarded by the clear below.
  checkDiagnosticResult(call(sybase::kGet, 1, &message),
                        StatusMessage(kMsgCountFailed, source, "", 2));
  text = recordText(message.text, message.textLength);
  checkDiagnosticResult(call(sybase::kClear, sybase::kUnused, nullptr),
                        StatusMessage(kMsgClearFailed, source, 2));
  return text;
}

std::string SybaseDiagnostics::getClientMessageText() { return readFirstMessage(false); }

std::string SybaseDiagnostics::getCsLibraryMessageText() { return readFirstMessage(true); }

std::string SybaseDiagnostics::getServerMessageText() {
  int32_t severity = 0;
  return getServerMessageText(severity);
}

std::string SybaseDiagnostics::getServerMessageText(int32_t& severity) {
  // Stays 0 when the queue is empty or holds only skipped messages, so collectMessageText does not
  // take those cases for an error.
  severity = 0;
  int32_t count = 0;
  checkDiagnosticResult(wrapper_->connectionDiagnostics(connection_, sybase::kStatus,
                                                        sybase::kServerMessage, sybase::kUnused,
                                                        &count),
                        StatusMessage(kMsgCountFailed, kServer, "information", 2));
  std::string text;
  if (count == 0) return text;
  bool taken = false;
  // Stops at the first message that explains something: for the numbers 5701, 0, 208 the third is
  // taken, and its severity with it.
  for (int32_t index = 1; index <= count && !taken; ++index) {
    SybaseServerMessage message;
    std::memset(&message, 0, sizeof message);
    checkDiagnosticResult(wrapper_->connectionDiagnostics(connection_, sybase::kGet,
                                                          sybase::kServerMessage, index,
                                                          &message),
                          StatusMessage(kMsgCountFailed, kServer, "", 2));
    // 5701 reports a change of database, 0 a print without number: neither explains a failure.
    if (message.number == 0 || message.number == 5701) continue;
    text = recordText(message.text, message.textLength);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    severity = message.severity;
    taken = true;
  }
  // Runs even when every message was skipped; otherwise those would still be queued at the next
  // failure.
  clearServerMessages();
  return text;
}

// Empties only the client messages. Server messages sit on the same connection handle but are
// selected by their own type and remain.
void SybaseDiagnostics::clearClientMessages() {
  checkDiagnosticResult(wrapper_->connectionDiagnostics(connection_, sybase::kClear,
                                                        sybase::kClientMessage, sybase::kUnused,
                                                        nullptr),
                        StatusMessage(kMsgClearFailed, kClientLibrary, 2));
}

// Works on the context handle, where CS-Library queues its messages, unlike the other two clears.
void SybaseDiagnostics::clearCsLibraryMessages() {
  checkDiagnosticResult(wrapper_->contextDiagnostics(context_, sybase::kClear,
                                                     sybase::kClientMessage, sybase::kUnused,
                                                     nullptr),
                        StatusMessage(kMsgClearFailed, kCsLibrary, 2));
}

void SybaseDiagnostics::clearServerMessages() {
  checkDiagnosticResult(wrapper_->connectionDiagnostics(connection_, sybase::kClear,
                                                        sybase::kServerMessage, sybase::kUnused,
                                                        nullptr),
                        StatusMessage(kMsgClearFailed, kServer, 2));
}
