// The driver of Oracle databases (driver kind 0): the table of the Oracle wrapper libraries the
// loader tries (newest client first), the one wrapper object that all its connections share,
// new connections over it, and the net service names of the client's tnsnames.ora. It never
// calls OCI itself.
#pragma once

#include <string>
#include <vector>

#include "common/DatabaseIo/DatabaseDriver.h"

class OciServiceWrapper;

class Oci8DatabaseDriver : public DatabaseDriver {
 public:
  Oci8DatabaseDriver() = default;
  // Hands the wrapper object back to its library.
  ~Oci8DatabaseDriver() override;

  // Calls the factory and keeps the object and the delete entry point.
  void setServiceWrapper(ServiceWrapperGetEntryPoint getEntry,
                         ServiceWrapperDeleteEntryPoint deleteEntry) override;
  // A new, unconnected Oci8DatabaseConnection with a service context of its own.
  DatabaseConnection* createConnection() override;
  DatabaseDriverInformation* createDatabaseDriverInformation() override;
  // The driver's Oracle driver information (a new table, owned by the caller).
  DatabaseDriverInformation* createDriverInformation() { return createDatabaseDriverInformation(); }
  OciServiceWrapper* getWrapper() const { return wrapper_; }

 protected:
  void fillDataSourceNames(std::vector<std::string>& names) override;

 private:
  OciServiceWrapper* wrapper_ = nullptr;
  ServiceWrapperDeleteEntryPoint deleteEntry_ = nullptr;
};
