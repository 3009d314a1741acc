// The base of the database layer's worker activities, run on the run's activity scheduler. Its
// run performs the work and catches every failure of it: the failure becomes message 1326
// "Unknown exception" through the activity's message writer (with the work's own status
// message associated when there is one) and a request to abort the stage graph, so that nothing
// escapes to the scheduler's thread and the whole graph stops.
#pragma once

#include <exception>

#include "common/Generic/System/RunnableInterface.h"

class AbortRequestHandler;
class MessageWriterInterface;

class HalvornActivity : public RunnableInterface {
 public:
  // handler receives the abort request of a failed run (not owned; none outside a stage graph).
  explicit HalvornActivity(AbortRequestHandler* handler) : handler_(handler) {}
  ~HalvornActivity() override = default;
  // Runs execute; no exception leaves it.
  void run() override;
  // What run does with a failure of the work: message 1326 through writer (when there is one)
  // and an abort request to handler (when there is one).
  static void reportFailure(std::exception_ptr failure, MessageWriterInterface* writer,
                            AbortRequestHandler* handler);

 protected:
  // The work.
  virtual void execute() = 0;
  // Where a failure is reported.
  virtual MessageWriterInterface* getActivityMessageWriter() = 0;

 private:
  AbortRequestHandler* handler_;  // not owned
};
