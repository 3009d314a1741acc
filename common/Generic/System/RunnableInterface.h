// A piece of work that a thread or a scheduler runs.
#pragma once

class RunnableInterface {
 public:
  virtual ~RunnableInterface() = default;

  // Does the work; handles its own failures.
  virtual void run() = 0;
};
