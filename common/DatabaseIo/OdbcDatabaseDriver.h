// The ODBC and DB2 driver's part that the driver manager relies on: the driver kind (2 and 3
// the maker's own driver manager with 4- and 8-byte lengths, 4 the system's "libodbc.so", 5 DB2
// CLI), its library table, and the two data-source tests that choose among kinds 2, 3 and 4.
// The ODBC layer supplies the data-source list (findDataSourceKey) and everything else.
#pragma once

#include <cstdint>
#include <string>

#include "common/DatabaseIo/DatabaseDriver.h"

class OdbcDatabaseDriver : public DatabaseDriver {
 public:
  explicit OdbcDatabaseDriver(int32_t kind) : kind_(kind) {}

  int32_t getKind() const { return kind_; }
  // The table of this driver's kind.
  DatabaseDriverInformation* createDatabaseDriverInformation() override;

  // True when the listed data source's key "TLVODBCDRIVERMANAGER", trimmed of blanks and tabs,
  // is "NO", "FALSE" or "N" in any case; false for an empty name or an unlisted source.
  bool refusesMakersDriverManager(const std::string& dataSource);
  // False for an empty name; true for an unlisted source; else true unless the source's key
  // "TLVSQLLEN" is 4. A key that is not a decimal 4-8 throws ExceptionWithStatus 2938.
  bool usesLongLengths(const std::string& dataSource);

 protected:
  // Finds the data source by its exact name in the ODBC data-source list: false when it is not
  // listed; else true, with found telling whether it has the key and value its text.
  virtual bool findDataSourceKey(const std::string& dataSource, const std::string& key,
                                 bool& found, std::string& value) = 0;

 private:
  int32_t kind_;
};
