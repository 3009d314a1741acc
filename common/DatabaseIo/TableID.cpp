// Equality of table identifiers.
#include "common/DatabaseIo/TableID.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"

namespace {

// Compares two identifiers from the DBMS id down to the table name and stops at the first
// difference, so the flags of a later name are looked at only when everything before it matched.
const char kTableIDSource[] = "HalvornEngine/implementation/DatabaseIo/TableID";

bool sameName(const std::string& a, bool aExact, const std::string& b, bool bExact, int line) {
  // The line passed in (133, 156 or 179) shows in the report which of the three names had
  // differing flags.
  if (aExact != bExact) reportInternalError(kTableIDSource, line);
  return aExact ? a == b : StringHelper::compareIgnoringCase(a, b) == 0;
}

}  // namespace

bool TableID::operator==(const TableID& other) const {
  return dbmsId_ == other.dbmsId_ &&
         sameName(databaseName_, databaseExact_, other.databaseName_, other.databaseExact_, 133) &&
         sameName(schemaName_, schemaExact_, other.schemaName_, other.schemaExact_, 156) &&
         sameName(tableName_, tableExact_, other.tableName_, other.tableExact_, 179);
}
