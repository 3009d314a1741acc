// Holder of one object registered with an ObjectCollector; knows how to delete it.
#pragma once

class ObjectCollectorRegisterEntry {
 public:
  // Does not delete the object.
  virtual ~ObjectCollectorRegisterEntry() = default;
  // Deletes the object with its own type's destructor (once).
  virtual void destroyObject() = 0;
};
