// A non-recursive, process-private mutex as a system object.
#pragma once

#include "common/Generic/System/SystemObject.h"

class MutexSystemObject : public virtual SystemObject {
 public:
  // A new mutex; when initialise is set, init runs at once (its result is not looked at, so a
  // user that must not go on with a broken mutex initialises it itself).
  static MutexSystemObject* create(bool initialise);

  // Initialises the native mutex with default attributes.
  virtual bool init() = 0;

  // Lock and unlock; valid only after a successful init. Only the holder unlocks.
  virtual bool lock() = 0;
  virtual bool unlock() = 0;
};
