// The ODBC and DB2 driver: its environment, data-source list, connections, and the data-source
// tests of the driver-manager choice.
#include "common/DatabaseIo/ODBC/OdbcDatabaseDriver.h"

#include "common/DatabaseIo/DatabaseDriverInformation.h"
#include "common/DatabaseIo/ODBC/CLIEnvironmentWithExceptions.h"
#include "common/DatabaseIo/ODBC/DB2FastLoadQuotaManager.h"
#include "common/DatabaseIo/ODBC/OdbcDatabaseConnection.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
const char kOdbcDatabaseDriverSource[] =
    "HalvornEngine/implementation/DatabaseIo/ODBC/OdbcDatabaseDriver";
constexpr int kMsgInvalidSqlLenOption = 2938;  // ITOF
}  // namespace

OdbcDatabaseDriver::~OdbcDatabaseDriver() {
  delete quotaManager_;
  delete environment_;
}

void OdbcDatabaseDriver::setServiceWrapper(ServiceWrapperGetEntryPoint getEntry,
                                           ServiceWrapperDeleteEntryPoint deleteEntry) {
  // Clearing the pointer before the entry point is called means that, if the call throws, the
  // destructor does not delete the old environment twice and later calls meet the null checks.
  // Connections made earlier still hold the old environment and quota manager, so they must be
  // gone by now.
  delete environment_;
  environment_ = nullptr;
  // The cast is unchecked: the entry point must hand out a CLIEnvironmentObject.
  auto* object = static_cast<CLIEnvironmentObject*>(getEntry());
  if (object == nullptr) reportInternalError(kOdbcDatabaseDriverSource, 88);
  environment_ = new CLIEnvironmentWithExceptions(object, deleteEntry);
  environment_->initialize();
  delete quotaManager_;
  quotaManager_ = kind_ == 5 ? new DB2FastLoadQuotaManager() : nullptr;
}

DatabaseConnection* OdbcDatabaseDriver::createConnection() {
  // The environment stays null until setServiceWrapper has run. The connection borrows both
  // pointers, so the driver must outlive it.
  if (environment_ == nullptr) reportInternalError(kOdbcDatabaseDriverSource, 101);
  return new OdbcDatabaseConnection(environment_, quotaManager_);
}

DatabaseDriverInformation* OdbcDatabaseDriver::createDatabaseDriverInformation() {
  if (kind_ < 2 || kind_ > 5) reportInternalError(kOdbcDatabaseDriverSource, 112);
  return newDatabaseDriverInformationOfKind(kind_);
}

const std::vector<std::string>& OdbcDatabaseDriver::getDataSourceNames(
    const std::string& filter) {
  // The filter travels through a member because fillDataSourceNames takes only the list. It goes
  // back to "*" afterwards so that a later unfiltered listing is complete.
  filter_ = filter;
  const std::vector<std::string>& names = DatabaseDriver::getDataSourceNames();
  filter_ = "*";
  return names;
}

void OdbcDatabaseDriver::fillDataSourceNames(std::vector<std::string>& names) {
  if (environment_ == nullptr) reportInternalError(kOdbcDatabaseDriverSource, 126);
  for (const CLIDataSourceEntry& entry : environment_->getDataSources()) {
    // The substring test is case-sensitive. "SQL Native Client" needs its own case because it does
    // not contain "SQL Server".
    const bool taken = filter_ == "*" ||
                       entry.driverDescription.find(filter_) != std::string::npos ||
                       (entry.driverDescription == "SQL Native Client" && filter_ == "SQL Server");
    if (taken) names.push_back(entry.name);
  }
}

bool OdbcDatabaseDriver::findDataSource(const std::string& dataSource, CLIDataSourceEntry& entry) {
  if (environment_ == nullptr) reportInternalError(kOdbcDatabaseDriverSource, 137);
  for (const CLIDataSourceEntry& listed : environment_->getDataSources()) {
    // The first entry with exactly this name wins; without one, the caller's entry stays
    // untouched.
    if (listed.name == dataSource) {
      entry = listed;
      return true;
    }
  }
  return false;
}

bool OdbcDatabaseDriver::findDataSourceKey(const std::string& dataSource, const std::string& key,
                                           bool& found, std::string& value) {
  CLIDataSourceEntry entry;
  // For an unlisted source, found and value are left as they were, so callers must read them only
  // after a true result.
  if (!findDataSource(dataSource, entry)) return false;
  found = environment_->getDataSourceOption(entry, key, value);
  return true;
}

bool OdbcDatabaseDriver::requiresSystemDriverManager(const std::string& dataSource) {
  if (dataSource.empty()) return false;
  bool found = false;
  std::string value;
  if (!findDataSourceKey(dataSource, "TLVODBCDRIVERMANAGER", found, value) || !found) {
    return false;
  }
  // Only the three negative words count: "no" becomes "NO" and gives true, while "0" or "YES"
  // gives false.
  const std::string answer = StringHelper::toUpperCase(StringHelper::trimBlanks(value));
  return answer == "NO" || answer == "FALSE" || answer == "N";
}

bool OdbcDatabaseDriver::requiresLongSqlLen(const std::string& dataSource) {
  if (dataSource.empty()) return false;
  bool found = false;
  std::string value;
  if (!findDataSourceKey(dataSource, "TLVSQLLEN", found, value)) return true;
  // A missing key gets the same answer as an unlisted source: long lengths are the default.
  if (!found) return true;
  long length = 0;
  // Only 4 to 8 is accepted: "4" gives false, "6" and "8" give true, and "16" throws.
  if (!StringHelper::parseLong(StringHelper::trimBlanks(value), length, 4, 8)) {
    throw ExceptionWithStatus(StatusMessage(kMsgInvalidSqlLenOption, dataSource, 2));
  }
  return length != 4;
}
