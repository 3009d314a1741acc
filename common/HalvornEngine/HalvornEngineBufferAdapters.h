// The engine process's view of the stage buffers of one link: the input adapter hands the
// process the filled buffers of a buffer manager one after another, giving each back when the
// next is asked for; the output adapter holds a free buffer for the process to fill, numbers
// the buffers it takes, and sends the last-buffer mark on an extra empty buffer. They take no
// locks of their own: the buffer manager does all the locking.
#pragma once

#include <cstdint>

#include "common/HalvornEngine/HalvornEngineProcess.h"

class BufferManager;
class DataBuffer;

class HalvornEngineInputBufferAdapter : public HalvornEngineInputBufferManager {
 public:
  // A null manager throws 1326.
  explicit HalvornEngineInputBufferAdapter(BufferManager* bufferManagerPtr);
  HalvornEngineInputBufferAdapter(const HalvornEngineInputBufferAdapter&) = delete;
  HalvornEngineInputBufferAdapter& operator=(const HalvornEngineInputBufferAdapter&) = delete;

  const char* getBuffer() override;
  uint32_t getFilledSize() override;
  bool isLastBuffer() override;
  // Gives the current buffer back, then waits for the next filled one; false when the manager
  // was released.
  bool getNextBuffer() override;
  void release() override;

 private:
  DataBuffer* current_ = nullptr;
  BufferManager* bufferManager_;  // not owned
};

class HalvornEngineOutputBufferAdapter : public HalvornEngineOutputBufferManager {
 public:
  // A null manager throws 1326; takes the first free buffer at once.
  explicit HalvornEngineOutputBufferAdapter(BufferManager* bufferManagerPtr);
  HalvornEngineOutputBufferAdapter(const HalvornEngineOutputBufferAdapter&) = delete;
  HalvornEngineOutputBufferAdapter& operator=(const HalvornEngineOutputBufferAdapter&) = delete;

  // The current data start; null when no buffer could be had.
  char* getBuffer() override { return data_; }
  uint32_t getBufferSize() override { return m_nBufferSize; }
  // Puts the current buffer as filled with filledAreaSize bytes and takes the next free one;
  // with last set that one goes out empty with the last-buffer mark. A size above the buffer's
  // throws 1326; false when there was no current buffer or the manager was released.
  bool releaseData(uint32_t filledAreaSize, bool last) override;

 private:
  bool takeFreeBuffer();

  DataBuffer* current_ = nullptr;
  BufferManager* bufferManager_;  // not owned
  int32_t sequence_ = 0;
  char* data_ = nullptr;
  uint32_t m_nBufferSize = 0;
};
