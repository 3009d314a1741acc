// The activity that unloads one filled bind buffer into stage buffers on the read statement's
// activity sequencer. A bind buffer owns the one attached to it.
#pragma once

#include "common/StageController/HalvornActivity.h"

class BindBuffer;
class ReadSqlStatement;

class BindBufferUnloading : public HalvornActivity {
 public:
  BindBufferUnloading(ReadSqlStatement* statement, BindBuffer* buffer,
                      MessageWriterInterface* writer)
      : HalvornActivity(writer), statement_(statement), buffer_(buffer) {}
  ~BindBufferUnloading() override = default;

 protected:
  // ReadSqlStatement::unloadBindBuffer of the buffer.
  void doWork() override;

 private:
  ReadSqlStatement* statement_;  // not owned
  BindBuffer* buffer_;           // not owned
};
