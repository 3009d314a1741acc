// Trace problems as informational lines of the message log: the notifier that the trace settings
// and the trace file writer report to. A trace problem is visible but never changes a task's
// outcome.
#pragma once

#include "common/Generic/Utilities/ExceptionNotifier.h"

class VHTraceExceptionNotifier : public ExceptionNotifier {
 public:
  void notify(BasicExceptionMessage* message) override;
  // Writes the message and its chained messages, informational, with the trace product's issuer,
  // without channel or repetition limit.
  void notifyException(BasicExceptionMessage* message, bool mustReport) override;
};
