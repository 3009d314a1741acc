// The watched call's timer: both reports go through the statement.
#include "common/DatabaseIo/SqlStatementExecutionTimer.h"

#include "common/DatabaseIo/SqlStatement.h"

bool SqlStatementExecutionTimer::cancel() {
  const bool signalled = BlockingActivityTimer::cancel();
  statement_->reportOperationComplete(*writer_);
  return signalled;
}

void SqlStatementExecutionTimer::onTimeout() { statement_->onBlockingTimeout(*writer_); }
