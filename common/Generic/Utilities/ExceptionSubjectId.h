// Where in a task an error lies (the engine's token positions implement it).
#pragma once

#include <string>

class ExceptionSubjectId {
 public:
  virtual ~ExceptionSubjectId() = default;
  // A new copy owned by the caller.
  virtual ExceptionSubjectId* clone() const = 0;
  // Fills name with the subject's name and returns true; a subject that is a place alone fills
  // nothing and returns false.
  virtual bool getSubjectName(std::string& name) const {
    (void)name;
    return false;
  }
};
