// The statement root: execute once, quoting, the conversion environment and the blocking-call
// timer.
#include "common/DatabaseIo/SqlStatement.h"

#include "common/DatabaseIo/DatabaseConnection.h"
#include "common/DatabaseIo/SqlStatementExecutionTimer.h"
#include "common/Generic/System/ThreadSystemObject.h"
#include "common/Generic/Utilities/Environment.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/Generic/Utilities/SystemCallHelper.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ICUUtility.h"
#include "common/ValueHandling/TimeStamp.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"

namespace {

// Carries a statement from a single successful run to the reporting of a database call that
// blocks. execute hands the work to the subclass's doExecute. Around a blocking call,
// startExecutionTimer puts a timer on a second thread and stopExecutionTimer ends and joins it, so
// the two must be called in that order on the statement's thread. The threads share
// blockedReported_: onBlockingTimeout sets it and reportOperationComplete consumes it. Quoting and
// value conversion depend on the connection and fall back to defaults when there is none.
const char kSqlStatementSource[] = "HalvornEngine/implementation/DatabaseIo/SqlStatement";
constexpr int32_t kDefaultBlockingTimeout = 120000;
constexpr long kMostTimeoutSeconds = 2147483;  // the milliseconds fit 32 bits
constexpr int kMsgOperationComplete = 3121;    // SQLCMPLT

}  // namespace

int32_t getBlockingOperationTimeout() {
  std::string text;
  if (!getEnvironmentVariable("TLV_DBIO_BLOCKING_OPERATION_TIMEOUT", text)) {
    return kDefaultBlockingTimeout;
  }
  long seconds = 0;
  // A text of "30" gives 30000. The upper limit 2147483 gives 2147483000, still below 2147483647,
  // so the narrowing after the multiplication loses nothing.
  if (!StringHelper::parseLong(text, seconds, 1, kMostTimeoutSeconds)) {
    return kDefaultBlockingTimeout;
  }
  return static_cast<int32_t>(static_cast<int64_t>(seconds) * 1000);
}

SqlStatement::SqlStatement() : blockingTimeout_(getBlockingOperationTimeout()) {}

SqlStatement::~SqlStatement() {
  if (ownsConnection_ && connection_ != nullptr) delete connection_;
  // The thread was started on the timer, so it goes before the timer does.
  delete timerThread_;
  delete executionTimer_;
  delete conversionEnvironment_;
}

void SqlStatement::execute(MessageWriterInterface& writer) {
  if (executed_) return;
  doExecute(writer);
  executed_ = true;
}

void SqlStatement::executeWithOption(bool option, MessageWriterInterface& writer) {
  // The option is replaced even when the statement has already run, although execute then returns
  // without calling doExecute.
  executionOption_ = option;
  execute(writer);
}

ValueFormatConversionEnvironment* SqlStatement::getValueFormatConversionEnvironment() {
  if (conversionEnvironment_ != nullptr) return conversionEnvironment_;
  conversionEnvironment_ = newValueFormatConversionEnvironment();
  // The environment is the connection's, not the one kept by setExecutionEnvironment. It is read
  // only on the first call, so a time stamp set on it later does not reach the cached object.
  HalvornEngineExecutionEnvironment* environment =
      connection_ != nullptr ? connection_->getExecutionEnvironment() : nullptr;
  if (environment != nullptr) {
    if (environment->hasCurrentDateTime()) {
      conversionEnvironment_->setTimeStamp(*environment->getCurrentDateTime());
    }
    conversionEnvironment_->setICUUtility(environment->getICUUtility());
  }
  return conversionEnvironment_;
}

std::string SqlStatement::quoteIdentifier(const std::string& name) const {
  const std::string quote = connection_ != nullptr ? connection_->getIdentifierQuote() : "\"";
  return StringHelper::enclose(name, quote);
}

void SqlStatement::splitQualifiedName(const std::string& fullName, std::string& qualifier,
                                      std::string& name) {
  // Searching from the end keeps all leading parts together: "db.owner.t" gives "db.owner" and
  // "t".
  const std::string::size_type dot = fullName.rfind('.');
  if (dot == std::string::npos) {
    qualifier.clear();
    name = fullName;
    return;
  }
  qualifier = fullName.substr(0, dot);
  name = fullName.substr(dot + 1);
}

std::string SqlStatement::quoteQualifiedName(const std::string& fullName) const {
  std::string qualifier;
  std::string name;
  splitQualifiedName(fullName, qualifier, name);
  if (qualifier.empty()) return quoteIdentifier(name);
  return quoteIdentifier(qualifier) + "." + quoteIdentifier(name);
}

void SqlStatement::reportBlockedOperation(MessageWriterInterface& writer) {
  reportInternalError(kSqlStatementSource, 345);
}

void SqlStatement::startExecutionTimer(MessageWriterInterface& writer) {
  // The thread of an earlier watched call is removed before the timer it ran on. The writer must
  // stay alive until stopExecutionTimer, which reports through it again.
  delete timerThread_;
  timerThread_ = nullptr;
  delete executionTimer_;
  executionTimer_ = new SqlStatementExecutionTimer(blockingTimeout_, this, &writer);
  timerWriter_ = &writer;
  timerThread_ = ThreadSystemObject::create();
  SystemCallHelper::assertSucceeded(timerThread_->start(executionTimer_));
}

void SqlStatement::stopExecutionTimer() {
  if (executionTimer_ == nullptr) return;
  // The wait ends first and the timer thread is joined before the completion is reported: a
  // timeout that expired just as the call returned has then written its report, which the
  // completion must follow.
  SystemCallHelper::assertSucceeded(executionTimer_->BlockingActivityTimer::cancel());
  SystemCallHelper::assertSucceeded(timerThread_->join());
  reportOperationComplete(*timerWriter_);
}

void SqlStatement::onBlockingTimeout(MessageWriterInterface& writer) {
  reportBlockedOperation(writer);
  // Set only after the report has been written, so the other thread cannot announce a completion
  // ahead of it.
  blockedReported_.store(true);
}

void SqlStatement::reportOperationComplete(MessageWriterInterface& writer) {
  // Reading and clearing in one step gives at most one completion for each blocked report and
  // leaves the flag down for the next watched call.
  if (!blockedReported_.exchange(false)) return;
  StatusMessage message(kMsgOperationComplete, 2);
  message.setSeverity(1);
  writer.writeMessage(message);
}
