// Where in a task an error lies (the engine's token positions implement it).
#pragma once

class ExceptionSubjectId {
 public:
  virtual ~ExceptionSubjectId() = default;
  // A new copy owned by the caller.
  virtual ExceptionSubjectId* clone() const = 0;
};
