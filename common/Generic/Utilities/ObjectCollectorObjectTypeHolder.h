// The holder of a registered object of type T: deletes it through T, so its destructor runs.
#pragma once

#include "common/Generic/Utilities/ObjectCollectorRegisterEntry.h"

template <typename T>
class ObjectCollectorObjectTypeHolder : public ObjectCollectorRegisterEntry {
 public:
  explicit ObjectCollectorObjectTypeHolder(T* object) : object_(object) {}

  ObjectCollectorObjectTypeHolder(const ObjectCollectorObjectTypeHolder&) = delete;
  ObjectCollectorObjectTypeHolder& operator=(const ObjectCollectorObjectTypeHolder&) = delete;

  void destroyObject() override {
    T* object = object_;
    object_ = nullptr;
    delete object;
  }

 private:
  T* object_;  // owned through the collector; null after destroyObject
};
