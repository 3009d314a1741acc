// The driver of SAP systems (driver kind 7): the SAP environment that the wrapper library's
// entry point makes, new connections over it, and the SAP systems (DEST entries) that the SAP
// connection configuration file in the RFC_INI directory defines.
#pragma once

#include <string>
#include <vector>

#include "common/DatabaseIo/DatabaseDriver.h"

class HalvornEngineExecutionEnvironment;
class SapCLIEnvironmentWithExceptions;

class SapSystemDriver : public DatabaseDriver {
 public:
  // The run's environment (not owned; may be null outside a run).
  explicit SapSystemDriver(HalvornEngineExecutionEnvironment* environment)
      : environment_(environment) {}
  ~SapSystemDriver() override;

  // Starts the library's environment, wraps it and makes its text converters (2749).
  void setServiceWrapper(ServiceWrapperGetEntryPoint getEntry,
                         ServiceWrapperDeleteEntryPoint deleteEntry) override;
  // A new, unconnected SapSystemConnection; owned by the caller.
  DatabaseConnection* createConnection() override;
  DatabaseDriverInformation* createDatabaseDriverInformation() override;
  SapCLIEnvironmentWithExceptions* getSapEnvironment() const { return sapEnvironment_; }

 protected:
  // The values of the lines whose key is exactly "DEST", in file order; nothing without
  // RFC_INI or a readable file.
  void fillDataSourceNames(std::vector<std::string>& names) override;

 private:
  HalvornEngineExecutionEnvironment* environment_;            // not owned
  SapCLIEnvironmentWithExceptions* sapEnvironment_ = nullptr;  // owned
};
