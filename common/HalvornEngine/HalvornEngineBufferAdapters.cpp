// Stage buffers as the engine process reads and fills them.
#include "common/HalvornEngine/HalvornEngineBufferAdapters.h"

#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/BufferManager.h"

namespace {
// The two adapters let an engine process read and fill the buffers of a buffer manager through
// plain pointers and sizes. Each holds at most one buffer at a time and swaps it at the manager:
// the reader trades an emptied buffer for a filled one, the writer a filled one for a free one.
// The reader holds nothing until getNextBuffer is called, while the writer has asked for its first
// buffer by the end of construction.
const char kSource[] = "HalvornEngine/HalvornEngineBufferAdapters.cpp";
}  // namespace

HalvornEngineInputBufferAdapter::HalvornEngineInputBufferAdapter(BufferManager* bufferManagerPtr)
    : bufferManager_(bufferManagerPtr) {
  if (bufferManagerPtr == nullptr) {
    throwRuntimeExceptionWithStatus("bufferManagerPtr != 0", kSource,
                                    "\"HalvornEngineInputBufferAdapater::A1\"");
  }
}

const char* HalvornEngineInputBufferAdapter::getBuffer() {
  return current_ != nullptr ? reinterpret_cast<const char*>(current_->getBuffer()) : nullptr;
}

uint32_t HalvornEngineInputBufferAdapter::getFilledSize() {
  return current_ != nullptr ? static_cast<uint32_t>(current_->getFilledSize()) : 0;
}

bool HalvornEngineInputBufferAdapter::isLastBuffer() {
  return current_ != nullptr && current_->isLastBuffer();
}

// Pointers from getBuffer end their use here, because the buffer is reset and goes back to the
// free ones before the wait for the next.
bool HalvornEngineInputBufferAdapter::getNextBuffer() {
  if (current_ != nullptr) {
    current_->reset();
    bufferManager_->putFreeBuffer(current_);
  }
  current_ = bufferManager_->getFilledBuffer();
  return current_ != nullptr;
}

void HalvornEngineInputBufferAdapter::release() { bufferManager_->releaseWaiters(); }

HalvornEngineOutputBufferAdapter::HalvornEngineOutputBufferAdapter(BufferManager* bufferManagerPtr)
    : bufferManager_(bufferManagerPtr) {
  if (bufferManagerPtr == nullptr) {
    throwRuntimeExceptionWithStatus("bufferManagerPtr != 0", kSource,
                                    "\"HalvornEngineOutputBufferAdapater::A1\"");
  }
  takeFreeBuffer();
}

bool HalvornEngineOutputBufferAdapter::takeFreeBuffer() {
  current_ = bufferManager_->getFreeBuffer();
  if (current_ == nullptr) {
    data_ = nullptr;
    m_nBufferSize = 0;
    return false;
  }
  // Numbers start at 0 and are used up only when a buffer was really had.
  current_->setSequenceNumber(sequence_++);
  data_ = reinterpret_cast<char*>(current_->getBuffer());
  m_nBufferSize = static_cast<uint32_t>(current_->getBufferSize());
  return true;
}

// The size check comes first: with no buffer held m_nBufferSize is 0, so a size above 0 throws and
// only a size of 0 reaches the false below.
bool HalvornEngineOutputBufferAdapter::releaseData(uint32_t filledAreaSize, bool last) {
  if (!(filledAreaSize <= m_nBufferSize)) {
    throwRuntimeExceptionWithStatus("filledAreaSize <= m_nBufferSize", kSource, "releaseData");
  }
  if (current_ == nullptr) return false;
  current_->setFilledSize(static_cast<int32_t>(filledAreaSize));
  bufferManager_->putFilledBuffer(current_);
  if (!takeFreeBuffer()) return false;
  // Releasing 100 bytes with last set while holding buffer 4 sends buffer 4 with 100 bytes, then
  // buffer 5 with 0 bytes and the mark. Nothing is held afterwards.
  if (last) {
    current_->setFilledSize(0);
    current_->setLastBuffer(true);
    bufferManager_->putFilledBuffer(current_);
    current_ = nullptr;
    data_ = nullptr;
    m_nBufferSize = 0;
  }
  return true;
}
