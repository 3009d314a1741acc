// The Teradata driver.
#include "common/DatabaseIo/Teradata/TeradataDatabaseDriver.h"

#include "common/DatabaseIo/DatabaseDriverInformation.h"
#include "common/DatabaseIo/Teradata/TeradataDatabaseConnection.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
const char kTeradataDatabaseDriverSource[] =
    "HalvornEngine/implementation/DatabaseIo/Teradata/TeradataDatabaseDriver";
constexpr int32_t kTeradataDriverKind = 6;
}  // namespace

// Connections made by createConnection keep the address of environment_, so they must be gone
// before the driver is.
TeradataDatabaseDriver::~TeradataDatabaseDriver() { delete environment_; }

void TeradataDatabaseDriver::setServiceWrapper(ServiceWrapperGetEntryPoint getEntry,
                                               ServiceWrapperDeleteEntryPoint deleteEntry) {
  if (deleteEntry != nullptr) reportInternalError(kTeradataDatabaseDriverSource, 71);
  // The cast is unchecked, so the entry point has to return a TeradataCLIEnvironment.
  auto* environment = static_cast<TeradataCLIEnvironment*>(getEntry());
  auto* holder = new TeradataEnvironmentHolder(environment);
  // The old holder goes only once its replacement exists, so an exception while making the new one
  // leaves environment_ as it was.
  delete environment_;
  environment_ = holder;
}

DatabaseConnection* TeradataDatabaseDriver::createConnection() {
  // Passing the member's address lets a connection see a holder set later.
  return new TeradataDatabaseConnection(&environment_);
}

DatabaseDriverInformation* TeradataDatabaseDriver::createDatabaseDriverInformation() {
  return newDatabaseDriverInformationOfKind(kTeradataDriverKind);
}
