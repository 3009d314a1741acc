// Owner of objects of any type that live as long as an invocation or an allocator. A registered
// object belongs to the collector: it is deleted when taken back with destroy or when the
// collector is destroyed (lowest address first), unless it was taken back with release.
// Safe from any number of threads; objects are destroyed outside the collector's lock.
#pragma once

class MutexSystemObject;
class ObjectCollectorRegisterEntry;

class ObjectCollector {
 public:
  ObjectCollector();
  // Destroys every object still registered, then the collector.
  virtual ~ObjectCollector();

  ObjectCollector(const ObjectCollector&) = delete;
  ObjectCollector& operator=(const ObjectCollector&) = delete;

  // Registers an object; the collector owns it from now on. Null is ignored; registering an
  // address twice is an internal error.
  template <typename T>
  void add(T* object);

  // Takes an object back without deleting it; the caller owns it again.
  void release(void* object);

  // Takes an object back and deletes it at once (outside the lock, so its destructor may use
  // this collector).
  void destroy(void* object);

 private:
  struct Registry;

  // Deletes the registered objects one at a time, lowest address first; objects registered by
  // those destructors are destroyed in later rounds.
  void destroyAll();
  // Inserts under the lock; false when the address is already registered.
  bool insert(const void* address, ObjectCollectorRegisterEntry* holder);

  Registry* registry_;       // owned; address -> owned holder
  MutexSystemObject* mutex_;  // owned; guards the registry, not recursive
  bool destroying_;          // set once destroyAll starts: unknown objects are then accepted
};

// The collector of the current invocation, for objects the code base makes for it. The engine
// installs the routine that finds it when the library loads.
using CurrentObjectCollector = ObjectCollector* (*)();
void objectcollector_install_current(CurrentObjectCollector current);
// The current invocation's collector; null without an installed routine or a running invocation.
ObjectCollector* objectcollector_current();

#include "common/Generic/Utilities/ObjectCollector.inl"
