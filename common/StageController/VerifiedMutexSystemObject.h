// A mutex whose failures are thrown instead of answered: initialise, lock and unlock throw
// ExceptionWithStatus 1853, 1925 or 1863 with the operating system's error text, and answer
// true otherwise. It guards exactly what the wrapped mutex guards; no locking of its own.
// throwSystemObjectFailure is the rule by which a failed system-object call becomes such an
// exception.
#pragma once

#include <string>

#include "common/Generic/System/MutexSystemObject.h"

class SystemObject;

// Nothing when succeeded; otherwise throws ExceptionWithStatus(messageNumber, the object's last
// error text, severity 2).
void throwSystemObjectFailure(bool succeeded, const SystemObject& object, int messageNumber);

class VerifiedMutexSystemObject : public MutexSystemObject {
 public:
  // Makes a mutex and initialises it at once (1853 when that fails).
  VerifiedMutexSystemObject();
  // Takes ownership of a mutex not initialised yet, and initialises it.
  explicit VerifiedMutexSystemObject(MutexSystemObject* wrapped);
  ~VerifiedMutexSystemObject() override;
  VerifiedMutexSystemObject(const VerifiedMutexSystemObject&) = delete;
  VerifiedMutexSystemObject& operator=(const VerifiedMutexSystemObject&) = delete;

  // The wrapped mutex's last error.
  int getLastError(std::string& text, int& number) const override;
  bool init() override;
  bool lock() override;
  bool unlock() override;

 private:
  MutexSystemObject* wrapped_;  // owned
};

// Holds a verified mutex for a scope; the unlock at the end of the scope never throws out of
// a destructor while another exception unwinds (the lock is then given back quietly).
class VerifiedMutexHold {
 public:
  explicit VerifiedMutexHold(VerifiedMutexSystemObject& mutex) : mutex_(mutex) { mutex_.lock(); }
  ~VerifiedMutexHold() noexcept(false);
  VerifiedMutexHold(const VerifiedMutexHold&) = delete;
  VerifiedMutexHold& operator=(const VerifiedMutexHold&) = delete;

 private:
  VerifiedMutexSystemObject& mutex_;
};
