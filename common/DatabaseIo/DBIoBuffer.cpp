// Record areas of the read statements.
#include "common/DatabaseIo/DBIoBuffer.h"

#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/Utilities/SystemCallHelper.h"
#include "common/StageController/DataBuffer.h"

DBIoBuffer::DBIoBuffer(DataBuffer* dataBuffer)
    : dataBuffer_(dataBuffer),
      position_(dataBuffer->getBuffer()),
      freeLength_(static_cast<uint32_t>(dataBuffer->getBufferSize())),
      threshold_(static_cast<uint32_t>(dataBuffer->getBufferSize()) / 2) {
  makeLock();
}

DBIoBuffer::DBIoBuffer(unsigned char* memory, uint32_t length)
    : dataBuffer_(nullptr), position_(memory), freeLength_(length), threshold_(length / 2) {
  makeLock();
}

DBIoBuffer::~DBIoBuffer() { delete lock_; }

void DBIoBuffer::makeLock() {
  lock_ = MutexSystemObject::create(false);
  SystemCallHelper::assertSucceeded(lock_->init());
}

void DBIoBuffer::setRegion(unsigned char* position, uint32_t freeLength) {
  position_ = position;
  freeLength_ = freeLength;
  // Only this buffer's filling thread sets the flag, so it may read it without the lock: the
  // lock is taken once, when the flag is set, not for every record after.
  if (freeLength < threshold_ && !halfUsed_) {
    SystemCallHelper::assertSucceeded(lock_->lock());
    halfUsed_ = true;
    SystemCallHelper::assertSucceeded(lock_->unlock());
  }
}

bool DBIoBuffer::isHalfUsed() const {
  SystemCallHelper::assertSucceeded(lock_->lock());
  const bool halfUsed = halfUsed_;
  SystemCallHelper::assertSucceeded(lock_->unlock());
  return halfUsed;
}

DBInBuffer::DBInBuffer(DataBuffer* dataBuffer) : DBIoBuffer(dataBuffer) { setByteCount(0); }

DBInBuffer::DBInBuffer(unsigned char* memory, uint32_t length) : DBIoBuffer(memory, length) {
  setByteCount(0);
}

void DBInBuffer::setByteCount(int32_t bytes) {
  byteCount_ = bytes;
  if (getDataBuffer() != nullptr) getDataBuffer()->setFilledSize(bytes);
}

void DBInBuffer::markLast() {
  if (getDataBuffer() == nullptr) return;
  getDataBuffer()->setEndOfData(true);
  getDataBuffer()->setLastBuffer(true);
}
