// The producer side of a one-slot pipe of items between two threads of one invocation.
#pragma once

template <class Item>
class PipedItemOutputInterface {
 public:
  virtual ~PipedItemOutputInterface() = default;
  // Hands the item to the consumer and waits (timeout milliseconds, 0 for none) until it is
  // released: 0 taken, 1 the consumer has stopped, 2 to 4 failures (3 also after a time-out).
  virtual int putItem(int timeout, Item* item) = 0;
  // Closes the producer side with the code (0 is stored as 1); answers 0.
  virtual int close(int code) = 0;
};
