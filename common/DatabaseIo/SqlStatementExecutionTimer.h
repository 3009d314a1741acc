// The timer of one watched blocking call: a BlockingActivityTimer on a thread of its own that
// tells its statement when the timeout expired and, on cancel, that the call has returned.
#pragma once

#include <cstdint>

#include "common/Generic/System/BlockingActivityTimer.h"

class MessageWriterInterface;
class SqlStatement;

class SqlStatementExecutionTimer : public BlockingActivityTimer {
 public:
  // Watches statement; reports go to writer (neither owned).
  SqlStatementExecutionTimer(int32_t timeoutMilliseconds, SqlStatement* statement,
                             MessageWriterInterface* writer)
      : BlockingActivityTimer(timeoutMilliseconds), statement_(statement), writer_(writer) {}

  // Ends the wait, then lets the statement report the completion.
  bool cancel() override;
  // On the timer thread: the statement reports the blocked call.
  void onTimeout() override;

 private:
  SqlStatement* statement_;
  MessageWriterInterface* writer_;
};
