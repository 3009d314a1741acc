// The environment object of an ODBC or DB2 wrapper library, held for the driver of one kind,
// with its operations checked (a failure becomes an ExceptionWithStatus) and the reading of a
// data source's options from the driver section of the ODBC driver configuration.
//
// The driver owns it from setServiceWrapper on; its connections refer to it. Destroying it hands
// the environment object back through the library's release entry point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/ODBC/CLIObjects.h"

class CLIConnectionWithExceptions;

class CLIEnvironmentWithExceptions {
 public:
  using ReleaseEntryPoint = void (*)(void*);

  // Takes the environment object and the entry point that releases it (null: none is called).
  CLIEnvironmentWithExceptions(CLIEnvironmentObject* environment, ReleaseEntryPoint release);
  CLIEnvironmentWithExceptions(const CLIEnvironmentWithExceptions&) = delete;
  CLIEnvironmentWithExceptions& operator=(const CLIEnvironmentWithExceptions&) = delete;
  ~CLIEnvironmentWithExceptions();

  // Called once, right after the library is loaded.
  void initialize();
  // Every data source the driver manager knows, in its order.
  std::vector<CLIDataSourceEntry> getDataSources();
  // Width in bytes of the driver manager's length and indicator values.
  int32_t getSqlLenSize();
  uint32_t queryEnvironmentValue(int32_t first, int32_t second, int32_t third, int32_t fourth);
  // The catalogue number under which DBMS diagnostics are raised (1163 ODBC, 2185 DB2).
  uint32_t getErrorMessageNumber();
  int32_t queryDriverValue(int32_t first, int32_t second);
  std::vector<CLIDriverSection> getDriverSections();
  // A new connection wrapper over a new connection object; the caller owns it.
  CLIConnectionWithExceptions* createConnection();
  // Gives a connection object back to the environment.
  void deleteConnection(CLIConnectionObject* connection);

  // True when the key has a non-empty value (trimmed) in the data source's driver section. A
  // data source without a matching section throws ExceptionWithStatus 2939.
  bool getDataSourceOption(const CLIDataSourceEntry& entry, const std::string& key,
                           std::string& value);
  // "TLVSQLLEN": 0 without a value, else the width 4-8; another value throws 2938.
  int32_t getSqlLenOption(const CLIDataSourceEntry& entry);
  // "TLVODBCDRIVERMANAGER": false for "NO", "FALSE" or "N" in any case, else true.
  bool useBuiltInDriverManager(const CLIDataSourceEntry& entry);
  // "UnicodeTranslationOption": 0 (none or "utf8"), 1 "utf16", 4 "utf32"; another value throws
  // 2939 as a faulty driver section of the data source.
  int32_t getUnicodeTranslationOption(const CLIDataSourceEntry& entry);

  // The key's value within the lines of one section: the first line whose first "="-token,
  // trimmed, equals the key in any case gives its last token, trimmed.
  static bool findKeyValue(const std::vector<std::string>& lines, const std::string& key,
                           std::string& value);

 private:
  CLIEnvironmentObject* environment_;  // owned through release_
  ReleaseEntryPoint release_;
};
