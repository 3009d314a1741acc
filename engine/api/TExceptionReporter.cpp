// Exception reporters.
#include "engine/api/TExceptionReporter.h"

#include <string>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/RecordMessageReport.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhwarn.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhscan.h"

namespace {
// Turns code-base exception messages into engine message records and sends them to the
// invocation's channels. A notifier call ends in report, which converts the message and its
// chained messages through ExceptionStackHelper, passes them through the invocation's pending list
// and picks an output route by disposition and severity. The validation reporter changes the
// outcome through its virtual answers and its own notifyException. An engine chain can also travel
// inside a code-base message as user data, and is then reported in place of a converted one.
constexpr int kMsgQuit = 77;  // QUIT: the call ends without showing the messages again
}

TTokenPosition::TTokenPosition() : location_(new TokenLocation{}) {}
TTokenPosition::TTokenPosition(const TokenLocation& location)
    : location_(new TokenLocation(location)) {}
TTokenPosition::~TTokenPosition() { delete location_; }
ExceptionSubjectId* TTokenPosition::clone() const { return new TTokenPosition(*location_); }
void TTokenPosition::init(const TokenLocation& location) { *location_ = location; }
bool TTokenPosition::getSubjectName(std::string&) const { return false; }

TTokenPosition* TTokenPosition::newCollected(const TokenLocation& location) {
  ObjectCollector* collector = objectcollector_current();
  if (collector == nullptr) return nullptr;
  // Created only once a collector is known, so a position never exists without an owner.
  auto* position = new TTokenPosition(location);
  collector->add(position);
  return position;
}

int ExceptionStackHelper::toSeverity(int severityType, bool escalate) {
  switch (severityType) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2: {
      if (!escalate) return 32;
      int runMode = 0;
      vhctx_get_run_mode(&runMode);
      // Either condition is enough: in run mode 5 an error becomes 1024 whatever the message mode
      // is.
      return runMode == 5 || vhperr_get_message_mode() == 2 ? 1024 : 32;
    }
    case 3:
      return 1024;
    default:
      // No value is returned after this call, so it must not come back.
      reportInternalError("ExceptionStackHelper", 77);
  }
}

// Not an exact inverse of toSeverity: 16 and 2 both give type 1, so 16 comes back as 2. A severity
// outside the listed five is an internal error.
int ExceptionStackHelper::toSeverityType(int severity) {
  switch (severity) {
    case 1:
      return 0;
    case 2:
    case 16:
      return 1;
    case 32:
      return 2;
    case 1024:
      return 3;
    default:
      reportInternalError("ExceptionStackHelper", 144);
  }
}

// The engine chain a message carries: the code base keeps it in the message's user data.
static MessageRecord* engineChainOf(const ExceptionMessage& message) {
  // Nothing checks the type: user data of a message reported here must be null or the head of a
  // MessageRecord chain.
  return static_cast<MessageRecord*>(message.getUserData());
}

void ExceptionStackHelper::toMessageRecords(const ExceptionMessage& message,
                                            bool forceInformational, bool escalate,
                                            bool addTokenPosition, MessageRecord** first,
                                            MessageRecord** last) {
  // A carried chain replaces the conversion entirely: the message's severity, arguments and
  // chained messages are not looked at, and neither are the flags.
  if (MessageRecord* chain = engineChainOf(message)) {
    *first = chain;
    while (chain->next != nullptr) chain = chain->next;
    *last = chain;
    return;
  }
  const int severity = forceInformational ? 1 : toSeverity(message.getSeverity(), escalate);
  MessageRecord* record = vhmsg_new_record(message.getMessageNumber(), severity, 0);
  if (addTokenPosition) {
    // A subject of another kind, or none, gives null here and the record gets no place insert.
    const auto* position = dynamic_cast<const TTokenPosition*>(message.getSubjectId());
    MessageLocation place{};
    if (position != nullptr && vhlist_first_text_span(&place, &position->location()) == 1) {
      vheiarg(record, kInsertLocation, &place, static_cast<int>(sizeof place));
    }
  }
  for (const std::string& argument : message.getArguments()) {
    vheiarg(record, kInsertText, argument.data(), static_cast<int>(argument.size()));
  }
  int code = 0;
  std::string systemText;
  // At most one of the two is added; the code wins over the text.
  if (message.getSystemErrorCode(code)) {
    vheiarg(record, kInsertSystemError, &code, 4);
  } else if (message.getSystemErrorText(systemText)) {
    vheiarg(record, kInsertLine, systemText.c_str(), static_cast<int>(systemText.size()));
  }
  *first = record;
  *last = record;
  // Each subchain is linked at the current end before the next is converted: A with chained B and
  // D, where B has chained C, gives A, B, C, D.
  for (int i = 0; i < message.getChainedMessageCount(); ++i) {
    MessageRecord* subFirst = nullptr;
    MessageRecord* subLast = nullptr;
    toMessageRecords(*message.getChainedMessage(i), forceInformational, escalate,
                     addTokenPosition, &subFirst, &subLast);
    (*last)->next = subFirst;
    *last = subLast;
  }
}

TExceptionReporter::TExceptionReporter() : handle_(vhinvocation_current()) {}

TExceptionReporter::~TExceptionReporter() { vhmsg_free_chain(context_); }

// The old chain is released before the new one is stored, so chain must not be the one already
// held.
void TExceptionReporter::setPendingMessages(MessageRecord* chain) {
  vhmsg_free_chain(context_);
  context_ = chain;
}

void TExceptionReporter::notify(BasicExceptionMessage* message) { notifyException(message, true); }

void TExceptionReporter::notifyException(BasicExceptionMessage* message, bool mustReport) {
  if (!mustReport) reportInternalError("vhexceptionreporter", 238);
  report(*message);
}

// Attaches to the reporter's invocation first, because the pending list and channels used below
// are reached through the calling thread.
void TExceptionReporter::report(const ExceptionMessage& message) {
  // Stage threads report too: their messages belong to the invocation that made the reporter.
  int handle = handle_;
  vhinvocation_attach(&handle);
  const int severity = ExceptionStackHelper::toSeverity(message.getSeverity(), escalatesErrors());
  const bool performance = message.getDisposition() == 1;
  // Clears what was left pending, so that the route taken below gets only this message and its
  // context.
  vhmsg_discard_pending();
  MessageRecord* first = nullptr;
  MessageRecord* last = nullptr;
  ExceptionStackHelper::toMessageRecords(message, false, escalatesErrors(), addsTokenPosition(),
                                         &first, &last);
  // A chain the message carries stays the message's: report a copy of it.
  if (engineChainOf(message) != nullptr) first = vhmsg_copy_chain(first);
  vhmsg_append_pending(first);
  // The context waits through informational messages and warnings. Once pushed it belongs to the
  // pending list, and the pointer is cleared so that the destructor does not free it too.
  if (severity >= 32 && context_ != nullptr) {
    vhmsg_push_pending(&context_);
    context_ = nullptr;
  }
  // Disposition 1 is tested first and so decides the route whatever the severity.
  if (performance) {
    vhpf_route();
  } else if (severity == 1) {
    vhrptex();
  } else {
    record_message_issue(message.hasRecordInformation() ? message.getRecordInformation() : nullptr,
                         1, 0, vhmsg_take_pending());
  }
  // Comes after all three routes, so the messages are passed on before the engine call is ended.
  if (severity == 1024) vhperr_raise(kMsgQuit, 1024, 0);
}

void TValidationExceptionReporter::notifyException(BasicExceptionMessage* message,
                                                   bool mustReport) {
  // Tested before mustReport, so in mode 0 a false mustReport is no internal error.
  if (vhperr_get_message_mode() == 0) {
    // Not issued; counted as a fault while checks run only to learn whether they pass.
    vhperr_count_fault(ExceptionStackHelper::toSeverity(message->getSeverity(), escalatesErrors()));
    return;
  }
  if (!mustReport) reportInternalError("vhvalidationexceptionreporter", 98);
  report(*message);
}

int vhmsg_record_summary(const MessageRecord* record, int* number, int* severity, int* code) {
  *number = record->number;
  *severity = record->severity;
  *code = 0;
  // Stops at the first system error insert. A code of 0 therefore cannot be told from no insert at
  // all.
  for (int i = 0; i < record->insertCount; ++i) {
    if (record->inserts[i].type == kInsertSystemError) {
      *code = static_cast<int>(record->inserts[i].value);
      break;
    }
  }
  return record->insertCount;
}

// Number, severity and code come from the first record only; the rest of the chain travels as user
// data. The message holds just the pointer, so the chain must outlive it. The severity must be one
// that toSeverityType knows.
BasicExceptionMessage* vhmsg_record_to_exception_message(MessageRecord* record) {
  int number = 0;
  int severity = 0;
  int code = 0;
  vhmsg_record_summary(record, &number, &severity, &code);
  BasicExceptionMessage* message =
      BasicExceptionMessage::create(number, ExceptionStackHelper::toSeverityType(severity));
  if (code != 0) message->setSystemErrorCode(code);
  message->setUserData(record);
  return message;
}
