// The driver of Teradata databases (driver kind 6): the table of the Teradata wrapper library,
// the call-level environment that the library's entry point makes and that all the driver's
// connections share, and new connections over it. Teradata offers no list of data sources.
#pragma once

#include <string>
#include <vector>

#include "common/DatabaseIo/DatabaseDriver.h"
#include "common/DatabaseIo/Teradata/TeradataCLIEnvironmentWithExceptions.h"

class TeradataDatabaseDriver : public DatabaseDriver {
 public:
  TeradataDatabaseDriver() = default;
  // Deletes the environment holder (the environment first).
  ~TeradataDatabaseDriver() override;

  // Keeps the environment the entry point makes; a delete entry point is an internal error.
  void setServiceWrapper(ServiceWrapperGetEntryPoint getEntry,
                         ServiceWrapperDeleteEntryPoint deleteEntry) override;
  // A new, unconnected TeradataDatabaseConnection over the driver's environment holder.
  DatabaseConnection* createConnection() override;
  DatabaseDriverInformation* createDatabaseDriverInformation() override;
  DatabaseDriverInformation* createDriverInformation() { return createDatabaseDriverInformation(); }
  // The holder the connections refer to (the same cell for the driver's whole life).
  TeradataEnvironmentHolder** getEnvironmentHolder() { return &environment_; }

 protected:
  void fillDataSourceNames(std::vector<std::string>&) override {}

 private:
  TeradataEnvironmentHolder* environment_ = nullptr;  // owned
};
