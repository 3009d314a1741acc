// The handle of one scheduled activity; callers only hand it back to the scheduler that gave it.
#pragma once

class ActivityID {
 public:
  virtual ~ActivityID() = default;
};
