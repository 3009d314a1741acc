// Scoped lock over a MutexSystemObject; never owns the mutex. Belongs to the thread that made it.
#pragma once

#include "common/Generic/System/SystemObject.h"

class MutexSystemObject;

class MutexLockSystemObject : public SystemObject {
 public:
  // Stores the mutex and the held flag without locking; a null mutex stops the process.
  MutexLockSystemObject(MutexSystemObject* mutex, bool held);
  // Unlocks the mutex when this lock holds it.
  ~MutexLockSystemObject() override;

  MutexLockSystemObject(const MutexLockSystemObject&) = delete;
  MutexLockSystemObject& operator=(const MutexLockSystemObject&) = delete;

  // Locks the mutex; the result becomes the held flag.
  bool lock();
  // Unlocks the mutex; held becomes the negation of the result.
  bool unlock();

  // The mutex's last error.
  int getLastError(std::string& text, int& number) const override;

 private:
  MutexSystemObject* mutex_;  // not owned
  bool held_;
};
