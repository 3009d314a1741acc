// The checked environment of an ODBC or DB2 wrapper, and the data-source options of the ODBC
// driver configuration.
#include "common/DatabaseIo/ODBC/CLIEnvironmentWithExceptions.h"

#include <list>
#include <memory>

#include "common/DatabaseIo/ODBC/CLIConnectionWithExceptions.h"
#include "common/DatabaseIo/ODBC/CLIErrorReporterWithExceptions.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Turns calls on the wrapper library's environment into values or exceptions, and reads the
// settings of a data source from the driver configuration. The three option readers go through
// getDataSourceOption, which fetches the sections, picks the one for the entry's driver and lets
// findKeyValue search its lines. Nothing is cached, so each option read asks the wrapper for the
// sections again. Connections made here call back into deleteConnection when destroyed, so they
// must be gone before this object is.
constexpr int kMsgInvalidSqlLen = 2938;        // ITOF
constexpr int kMsgInvalidDriverOption = 2939;  // IODBCDRV
}  // namespace

CLIEnvironmentWithExceptions::CLIEnvironmentWithExceptions(CLIEnvironmentObject* environment,
                                                           ReleaseEntryPoint release)
    : environment_(environment), release_(release) {}

CLIEnvironmentWithExceptions::~CLIEnvironmentWithExceptions() {
  if (release_ != nullptr && environment_ != nullptr) release_(environment_);
}

void CLIEnvironmentWithExceptions::initialize() {
  CLIErrorReporterWithExceptions::checkResult(environment_->initialize());
}

std::vector<CLIDataSourceEntry> CLIEnvironmentWithExceptions::getDataSources() {
  std::vector<CLIDataSourceEntry> entries;
  CLIErrorReporterWithExceptions::checkResult(environment_->getDataSources(entries));
  return entries;
}

int32_t CLIEnvironmentWithExceptions::getSqlLenSize() {
  int32_t size = 0;
  CLIErrorReporterWithExceptions::checkResult(environment_->getSqlLenSize(size));
  return size;
}

uint32_t CLIEnvironmentWithExceptions::queryEnvironmentValue(int32_t first, int32_t second,
                                                             int32_t third, int32_t fourth) {
  uint32_t value = 0;
  CLIErrorReporterWithExceptions::checkResult(
      environment_->queryEnvironmentValue(value, first, second, third, fourth));
  return value;
}

uint32_t CLIEnvironmentWithExceptions::getErrorMessageNumber() {
  return environment_->getErrorMessageNumber();
}

int32_t CLIEnvironmentWithExceptions::queryDriverValue(int32_t first, int32_t second) {
  int32_t value = 0;
  CLIErrorReporterWithExceptions::checkResult(environment_->queryDriverValue(value, first, second));
  return value;
}

std::vector<CLIDriverSection> CLIEnvironmentWithExceptions::getDriverSections() {
  std::vector<CLIDriverSection> sections;
  CLIErrorReporterWithExceptions::checkResult(environment_->getDriverSections(sections));
  return sections;
}

CLIConnectionWithExceptions* CLIEnvironmentWithExceptions::createConnection() {
  // The new wrapper is given this environment so that its destructor can return the connection
  // object through deleteConnection.
  return new CLIConnectionWithExceptions(this, environment_->createConnection());
}

void CLIEnvironmentWithExceptions::deleteConnection(CLIConnectionObject* connection) {
  environment_->deleteConnection(connection);
}

bool CLIEnvironmentWithExceptions::findKeyValue(const std::vector<std::string>& lines,
                                                const std::string& key, std::string& value) {
  for (const std::string& line : lines) {
    const std::list<std::string> tokens = StringHelper::tokenize(line, "=");
    // An empty token list has no front() to read, so such a line must be skipped before the
    // comparison.
    if (tokens.empty()) continue;
    if (StringHelper::compareIgnoringCase(StringHelper::trimBlanks(tokens.front()), key) != 0) {
      continue;
    }
    // "KEY =" sets the key to nothing; a line that is only a key gives the key itself.
    value = tokens.size() == 1 && line.find('=') != std::string::npos
                ? std::string()
                : StringHelper::trimBlanks(tokens.back());
    // The first line with the key decides, even when its value is empty; later lines with the same
    // key are not looked at.
    return true;
  }
  // The caller's value is left as it was when no line has the key.
  return false;
}

bool CLIEnvironmentWithExceptions::getDataSourceOption(const CLIDataSourceEntry& entry,
                                                       const std::string& key,
                                                       std::string& value) {
  // match points into this local vector, so the vector must stay unchanged and in scope for as
  // long as match is used.
  const std::vector<CLIDriverSection> sections = getDriverSections();
  const std::string description = StringHelper::trimBlanks(entry.driverDescription);
  const CLIDriverSection* match = nullptr;
  // All section names are tried before any "Driver" line, so a name that equals the description in
  // any case wins even over an earlier section whose "Driver" line would fit.
  for (const CLIDriverSection& section : sections) {
    if (StringHelper::compareIgnoringCase(section.name, description) == 0) {
      match = &section;
      break;
    }
  }
  if (match == nullptr) {
    for (const CLIDriverSection& section : sections) {
      std::string driver;
      // Unlike the name comparison, this one is exact: a section with "Driver = abc" fits the
      // description "abc" but not "ABC".
      if (findKeyValue(section.lines, "Driver", driver) && driver == description) {
        match = &section;
        break;
      }
    }
  }
  if (match == nullptr) {
    throw ExceptionWithStatus(StatusMessage(kMsgInvalidDriverOption, entry.name, 2));
  }
  std::string found;
  // A missing key leaves the caller's value untouched, while a key without a value sets it to
  // empty below; both answer false.
  if (!findKeyValue(match->lines, key, found)) return false;
  value = StringHelper::trimBlanks(found);
  return !value.empty();
}

int32_t CLIEnvironmentWithExceptions::getSqlLenOption(const CLIDataSourceEntry& entry) {
  std::string value;
  if (!getDataSourceOption(entry, "TLVSQLLEN", value)) return 0;
  long width = 0;
  // The bounds 4 and 8 are the limits of the width: "8" gives 8, "16" throws. The message carries
  // the driver description, where 2939 carries the data source's name.
  if (!StringHelper::parseLong(value, width, 4, 8)) {
    throw ExceptionWithStatus(StatusMessage(kMsgInvalidSqlLen, entry.driverDescription, 2));
  }
  return static_cast<int32_t>(width);
}

bool CLIEnvironmentWithExceptions::useBuiltInDriverManager(const CLIDataSourceEntry& entry) {
  std::string value;
  // The answer can be dropped because a missing key leaves value empty, which is none of the three
  // refusals below and so gives true. A data source without a matching section still throws here.
  getDataSourceOption(entry, "TLVODBCDRIVERMANAGER", value);
  value = StringHelper::toUpperCase(StringHelper::trimBlanks(value));
  return !(value == "NO" || value == "FALSE" || value == "N");
}

int32_t CLIEnvironmentWithExceptions::getUnicodeTranslationOption(
    const CLIDataSourceEntry& entry) {
  std::string value;
  if (!getDataSourceOption(entry, "UnicodeTranslationOption", value)) return 0;
  if (StringHelper::compareIgnoringCase(value, "utf8") == 0) return 0;
  if (StringHelper::compareIgnoringCase(value, "utf16") == 0) return 1;
  if (StringHelper::compareIgnoringCase(value, "utf32") == 0) return 4;
  // Whole values are compared, so "UTF16" gives 1 above, while "utf-16" ends here.
  throw ExceptionWithStatus(StatusMessage(kMsgInvalidDriverOption, entry.name, 2));
}
