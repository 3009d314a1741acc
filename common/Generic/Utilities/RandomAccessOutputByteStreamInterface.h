// A byte target that can also be reopened to append to what it holds.
#pragma once

#include "common/Generic/Utilities/OutputByteStreamInterface.h"

class RandomAccessOutputByteStreamInterface : public OutputByteStreamInterface {
 public:
  // Opens the existing target positioned at its last whole transfer unit.
  virtual bool openForAppend() = 0;
  // The bytes of the target's last partial transfer unit (length 0 when it ends on a unit
  // boundary); they are written again before anything new.
  virtual bool getTailBlock(const unsigned char*& data, int& length) = 0;
};
