// The SAP driver.
#include "common/DatabaseIo/SAP/SapSystemDriver.h"

#include "common/DatabaseIo/DatabaseDriverInformation.h"
#include "common/DatabaseIo/SAP/SapCLIEnvironmentWithExceptions.h"
#include "common/DatabaseIo/SAP/SapSystemConnection.h"
#include "common/Generic/Utilities/ConfigurationFileReader.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
const char kSapSystemDriverSource[] = "HalvornEngine/implementation/DatabaseIo/SAP/SapSystemDriver";
constexpr int32_t kSapDriverKind = 7;
}  // namespace

SapSystemDriver::~SapSystemDriver() { delete sapEnvironment_; }

void SapSystemDriver::setServiceWrapper(ServiceWrapperGetEntryPoint getEntry,
                                        ServiceWrapperDeleteEntryPoint deleteEntry) {
  if (getEntry == nullptr) reportInternalError(kSapSystemDriverSource, 71);
  auto* outside = static_cast<SapCLIEnvironment*>(getEntry());
  if (outside == nullptr) reportInternalError(kSapSystemDriverSource, 73);
  outside->startEnvironment();
  auto* environment = new SapCLIEnvironmentWithExceptions(outside, deleteEntry);
  // The new wrapper exists before the old one is deleted, and it becomes the member before
  // initialize runs, so after a throw from initialize the destructor still frees it.
  delete sapEnvironment_;
  sapEnvironment_ = environment;
  sapEnvironment_->initialize(environment_);
}

DatabaseConnection* SapSystemDriver::createConnection() {
  // A connection cannot be made without the environment, so its absence is an error here, while
  // the listing below just finds no names.
  if (sapEnvironment_ == nullptr) reportInternalError(kSapSystemDriverSource, 84);
  // The connection keeps a bare pointer to sapEnvironment_, so it must be gone before the driver
  // is deleted or given another wrapper.
  auto* connection = new SapSystemConnection(sapEnvironment_);
  connection->setExecutionEnvironment(environment_);
  return connection;
}

DatabaseDriverInformation* SapSystemDriver::createDatabaseDriverInformation() {
  return newDatabaseDriverInformationOfKind(kSapDriverKind);
}

void SapSystemDriver::fillDataSourceNames(std::vector<std::string>& names) {
  if (sapEnvironment_ == nullptr) return;
  std::string path;
  // The early returns leave names as it was; a missing setting or file is no failure here.
  if (!sap_configuration_file_path(*sapEnvironment_, path)) return;
  ConfigurationFileReader reader(path);
  if (!reader.open()) return;
  std::string key;
  std::string value;
  // Listing compares the key exactly, unlike the logon diagnosis.
  while (reader.readEntry(key, value)) {
    // DEST = PRD, DEST=QAS and dest=X yield PRD and QAS, as the lower-case key does not match.
    if (key == "DEST") names.push_back(value);
  }
  reader.close();
}
