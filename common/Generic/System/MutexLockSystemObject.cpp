// Scoped lock: reports nothing itself; callers check lock and unlock results.
#include "common/Generic/System/MutexLockSystemObject.h"

#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"

// Tracks in held_ whether the mutex must be unlocked when this object goes out of scope; pass held
// as true only for a mutex the thread has already locked.
MutexLockSystemObject::MutexLockSystemObject(MutexSystemObject* mutex, bool held)
    : mutex_(mutex), held_(held) {
  if (mutex == nullptr) reportInternalError("MutexLockSystemObject", 47);
}

MutexLockSystemObject::~MutexLockSystemObject() {
  if (held_) mutex_->unlock();
}

bool MutexLockSystemObject::lock() {
  held_ = mutex_->lock();
  return held_;
}

bool MutexLockSystemObject::unlock() {
  bool result = mutex_->unlock();
  // A failed unlock leaves held_ true, so the destructor tries once more.
  held_ = !result;
  return result;
}

int MutexLockSystemObject::getLastError(std::string& text, int& number) const {
  return mutex_->getLastError(text, number);
}
