// A handle that knows the work of its activity.
#pragma once

#include "common/Generic/System/ActivityID.h"

class RunnableInterface;

class ActivityIDImp : public ActivityID {
 public:
  // The work of the activity.
  virtual RunnableInterface* getRunnable() = 0;
};
