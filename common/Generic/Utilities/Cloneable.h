// Root of the code base's copyable classes.
#pragma once

class Cloneable {
 public:
  // A new copy owned by the caller; the caller casts it back to the interface it needs.
  virtual Cloneable* clone() const = 0;
  virtual ~Cloneable() = default;
};
