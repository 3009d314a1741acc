// The activity that unloads one filled bind buffer into stage buffers on the statement's
// activity sequencer. A bind buffer owns the one attached to it; the read stages give it its
// work.
#pragma once

#include "common/Generic/System/RunnableInterface.h"

class BindBufferUnloading : public RunnableInterface {
 public:
  ~BindBufferUnloading() override = default;
};
