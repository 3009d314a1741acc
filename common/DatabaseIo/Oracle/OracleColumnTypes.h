// The column types an Oracle server offers for new tables: one fixed table for Oracle 8 servers
// (13 types) and one for every later server (21 types), made once per process and shared by
// every connection.
#pragma once

#include <vector>

#include "common/DatabaseIo/ColumnTypeDescription.h"

// The table for a server of the major version (decimal text): "8" gives the Oracle 8 table,
// every other text the later one.
const std::vector<ColumnTypeDescription>& oracleColumnTypes(const std::string& majorVersion);
// The row of the table with the type name; null when the table has none.
const ColumnTypeDescription* findOracleColumnType(const std::vector<ColumnTypeDescription>& types,
                                                  const std::string& typeName);
