// The activity that unloads one filled bind buffer of a read statement into its current stage
// buffer, on the read statement's activity sequencer. A bind buffer owns the one attached to it.
// A failure asks the execution controller of the statement's environment to abort the graph.
#pragma once

#include "common/StageController/HalvornActivity.h"

class BindBuffer;
class ReadSqlStatement;

class BindBufferUnloading : public HalvornActivity {
 public:
  BindBufferUnloading(BindBuffer* buffer, ReadSqlStatement* statement,
                      MessageWriterInterface* writer);
  ~BindBufferUnloading() override = default;

 protected:
  // ReadSqlStatement::unloadBindBuffer of the buffer.
  void execute() override;
  MessageWriterInterface* getActivityMessageWriter() override { return writer_; }

 private:
  BindBuffer* buffer_;           // not owned
  ReadSqlStatement* statement_;  // not owned
  MessageWriterInterface* writer_;  // not owned
};
