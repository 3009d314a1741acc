// Mutexes whose failures are exceptions, and the rule that makes them.
#include "common/StageController/VerifiedMutexSystemObject.h"

#include <exception>

#include "common/MessageFormatting/StatusMessage.h"

namespace {
constexpr int kMsgMutexInitializing = 1853;  // MUTEX_INITIALIZING_ERROR
constexpr int kMsgMutexLocking = 1925;       // MUTEX_LOCKING_ERROR
constexpr int kMsgMutexUnlocking = 1863;     // MUTEX_UNLOCKING_ERROR
}  // namespace

// Shared by mutexes and semaphores. It must directly follow the failed call on the same object,
// since it reads that object's last error.
void throwSystemObjectFailure(bool succeeded, const SystemObject& object, int messageNumber) {
  if (succeeded) return;
  std::string text;
  int number = 0;
  object.getLastError(text, number);
  throw ExceptionWithStatus(StatusMessage(messageNumber, text, 2));
}

VerifiedMutexSystemObject::VerifiedMutexSystemObject()
    : VerifiedMutexSystemObject(MutexSystemObject::create(false)) {}

VerifiedMutexSystemObject::VerifiedMutexSystemObject(MutexSystemObject* wrapped)
    : wrapped_(wrapped) {
  // The destructor does not run if init throws, so the wrapped mutex is deleted here. A caller
  // that passed one in must not delete it, even after an exception.
  try {
    init();
  } catch (...) {
    delete wrapped_;
    throw;
  }
}

VerifiedMutexSystemObject::~VerifiedMutexSystemObject() { delete wrapped_; }

int VerifiedMutexSystemObject::getLastError(std::string& text, int& number) const {
  return wrapped_->getLastError(text, number);
}

// Failure leaves by exception, so the answer is true whenever there is one; the same holds for
// lock and unlock.
bool VerifiedMutexSystemObject::init() {
  throwSystemObjectFailure(wrapped_->init(), *wrapped_, kMsgMutexInitializing);
  return true;
}

bool VerifiedMutexSystemObject::lock() {
  throwSystemObjectFailure(wrapped_->lock(), *wrapped_, kMsgMutexLocking);
  return true;
}

bool VerifiedMutexSystemObject::unlock() {
  throwSystemObjectFailure(wrapped_->unlock(), *wrapped_, kMsgMutexUnlocking);
  return true;
}

VerifiedMutexHold::~VerifiedMutexHold() noexcept(false) {
  // A second exception during unwinding would end the program, so a failed unlock is swallowed
  // then. On a normal scope exit it reaches the caller as 1863.
  if (std::uncaught_exceptions() > 0) {
    try {
      mutex_.unlock();
    } catch (...) {
    }
    return;
  }
  mutex_.unlock();
}
