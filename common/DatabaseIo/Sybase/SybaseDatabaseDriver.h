// The driver of Sybase ASE and IQ servers (driver kind 1): the table of the Sybase wrapper
// libraries the loader tries (Sybase 15, then 12.5), the one wrapper object that all its
// connections share, and new connections, each with a client-library context of its own.
//
// SybaseContext is that context: made on the wrapper for one connection, initialised for client
// version 12.5 (also under the Sybase 15 wrapper) with the date-time and locale settings, and
// released before it is deleted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/DatabaseDriver.h"

class SybaseServiceWrapper;

class SybaseContext {
 public:
  explicit SybaseContext(SybaseServiceWrapper* wrapper) : wrapper_(wrapper) {}
  SybaseContext(const SybaseContext&) = delete;
  SybaseContext& operator=(const SybaseContext&) = delete;
  // Releases the context when release was not called.
  ~SybaseContext() { release(); }

  // Allocates and initialises the context; a failing step throws its message (2164, 2154,
  // 2157, 2162, 2159, 2151, 2165; 2150 for a memory error).
  void initialize();
  // Exits the client library and drops the context (unchecked) when initialised.
  void release();
  void* getContextHandle() const { return handle_; }
  SybaseServiceWrapper* getServiceWrapper() const { return wrapper_; }
  bool isInitialized() const { return initialized_; }
  int32_t getClientVersion() const { return version_; }

 private:
  bool initialized_ = false;
  void* handle_ = nullptr;  // the client's
  int32_t version_ = 12500;
  SybaseServiceWrapper* wrapper_;  // not owned
};

class SybaseDatabaseDriver : public DatabaseDriver {
 public:
  SybaseDatabaseDriver() = default;
  // Deletes the wrapper object.
  ~SybaseDatabaseDriver() override;

  // The wrapper has no release entry point (a given one is an internal error); a new object
  // replaces and deletes the one held, the same object is kept.
  void setServiceWrapper(ServiceWrapperGetEntryPoint getEntry,
                         ServiceWrapperDeleteEntryPoint deleteEntry) override;
  // A new, unconnected SybaseDatabaseConnection with an initialised context of its own.
  DatabaseConnection* createConnection() override;
  DatabaseDriverInformation* createDatabaseDriverInformation() override;
  DatabaseDriverInformation* createDriverInformation() { return createDatabaseDriverInformation(); }
  SybaseServiceWrapper* getWrapper() const { return wrapper_; }

 protected:
  // The Sybase driver lists no data sources.
  void fillDataSourceNames(std::vector<std::string>&) override {}

 private:
  SybaseServiceWrapper* wrapper_ = nullptr;  // owned
};
