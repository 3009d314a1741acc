// Named pipes over mkfifo and non-blocking descriptors.
#pragma once

#include <cstdint>

#include "common/Generic/System/NamedPipeSystemObject.h"
#include "common/Generic/System/UnixFileSystemObject.h"

class UnixNamedPipeSystemObject : public virtual NamedPipeSystemObject,
                                  public UnixFileSystemObject {
 public:
  UnixNamedPipeSystemObject() = default;

  // Creates the FIFO and opens it without waiting; for writing without a reader the open is
  // deferred to the first write. Needs noLock, create and exclusive, and non-blocking use.
  bool open(int mode, bool noLock) override;
  // Blocking (wait interval none) or non-blocking (one second).
  bool setBlocking(bool blocking) override;
  // 0: nothing now (after a pause when non-blocking) or, blocking, the writers have gone.
  int64_t read(void* buffer, int64_t size) override;
  int64_t blockingRead(void* buffer, int64_t size) override;
  // 0: no reader yet or nothing moved now (after a pause when non-blocking).
  int64_t write(const void* buffer, int64_t length) override;
  bool flushToDisk() override { return true; }
  bool close() override;

 private:
  void pause();
  bool openDescriptor();

  int32_t waitInterval_ = -1;
  int32_t openMode_ = 0;
  bool descriptorOpened_ = false;
  bool endOfData_ = false;
};
