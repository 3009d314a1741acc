// Reacts to a request to abort the work in progress.
#pragma once

class AbortRequestHandler {
 public:
  virtual ~AbortRequestHandler() = default;
  virtual void requestAbort() = 0;
};
