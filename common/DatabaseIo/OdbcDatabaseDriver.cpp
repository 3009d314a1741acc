// The ODBC driver's data-source tests, over the data-source list of the ODBC layer.
#include "common/DatabaseIo/OdbcDatabaseDriver.h"

#include "common/DatabaseIo/DatabaseDriverInformation.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
constexpr int kMsgInvalidSqlLenOption = 2938;  // ITOF
}

DatabaseDriverInformation* OdbcDatabaseDriver::createDatabaseDriverInformation() {
  return newDatabaseDriverInformationOfKind(kind_);
}

bool OdbcDatabaseDriver::refusesMakersDriverManager(const std::string& dataSource) {
  if (dataSource.empty()) return false;
  bool found = false;
  std::string value;
  // An unlisted source and a listed one without the key end alike: no refusal.
  if (!findDataSourceKey(dataSource, "TLVODBCDRIVERMANAGER", found, value) || !found) {
    return false;
  }
  const std::string answer = StringHelper::toUpperCase(StringHelper::trimBlanks(value));
  // Other texts, such as "0" or "OFF", count as no refusal and raise no error, unlike a bad
  // TLVSQLLEN below.
  return answer == "NO" || answer == "FALSE" || answer == "N";
}

bool OdbcDatabaseDriver::usesLongLengths(const std::string& dataSource) {
  if (dataSource.empty()) return false;
  bool found = false;
  std::string value;
  if (!findDataSourceKey(dataSource, "TLVSQLLEN", found, value)) return true;
  if (!found) return true;
  long length = 0;
  // The limits are inclusive: "3", "9" and "abc" throw, while "5" to "7" pass and select long
  // lengths just as "8" does.
  if (!StringHelper::parseLong(value, length, 4, 8)) {
    throw ExceptionWithStatus(StatusMessage(kMsgInvalidSqlLenOption, dataSource, 2));
  }
  // Only an explicit 4 selects the short lengths.
  return length != 4;
}
