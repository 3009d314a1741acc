// The runnable base of the database layer's worker activities: run performs the work and
// catches every failure of it, reporting it as message 1326 through the activity's message
// writer, so that nothing escapes to the thread pool.
#pragma once

#include "common/Generic/System/RunnableInterface.h"

class MessageWriterInterface;

class HalvornActivity : public RunnableInterface {
 public:
  // writer receives the report of a failed run (not owned).
  explicit HalvornActivity(MessageWriterInterface* writer) : writer_(writer) {}
  ~HalvornActivity() override = default;
  // Runs doWork; an exception is reported as 1326 "Unknown exception" with the line "59" (with
  // the exception's own message attached) or "67" (any other exception).
  void run() override;

 protected:
  virtual void doWork() = 0;
  MessageWriterInterface* getMessageWriter() const { return writer_; }

 private:
  MessageWriterInterface* writer_;
};
