// The Oracle driver.
#include "common/DatabaseIo/Oracle/Oci8DatabaseDriver.h"

#include "common/DatabaseIo/DatabaseDriverInformation.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/Oracle/OciServiceContext.h"
#include "common/DatabaseIo/Oracle/TnsNamesParser.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
// Implements the Oracle driver around one shared wrapper object. setServiceWrapper obtains it and
// stores the entry point that gives it back, createConnection builds each connection's service
// context over it, and the destructor returns it through that entry point.
const char kOci8DatabaseDriverSource[] =
    "HalvornEngine/implementation/DatabaseIo/Oracle/Oci8DatabaseDriver";
}

Oci8DatabaseDriver::~Oci8DatabaseDriver() {
  if (deleteEntry_ != nullptr) deleteEntry_(wrapper_);
}

void Oci8DatabaseDriver::setServiceWrapper(ServiceWrapperGetEntryPoint getEntry,
                                           ServiceWrapperDeleteEntryPoint deleteEntry) {
  wrapper_ = static_cast<OciServiceWrapper*>(getEntry());
  deleteEntry_ = deleteEntry;
}

DatabaseConnection* Oci8DatabaseDriver::createConnection() {
  // setServiceWrapper must have run, and its factory must have returned an object, before a
  // connection can be made.
  if (wrapper_ == nullptr) reportInternalError(kOci8DatabaseDriverSource, 71);
  return new Oci8DatabaseConnection(new OciServiceContext(wrapper_));
}

DatabaseDriverInformation* Oci8DatabaseDriver::createDatabaseDriverInformation() {
  return newDatabaseDriverInformationOfKind(0);
}

void Oci8DatabaseDriver::fillDataSourceNames(std::vector<std::string>& names) {
  TnsNamesParser parser;
  std::vector<std::string> found;
  parser.getDataSourceNames(found);
  // Appends, so names the caller already put in the list stay in front.
  names.insert(names.end(), found.begin(), found.end());
}
