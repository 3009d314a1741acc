// A table identified by DBMS, database, schema and table name, each name compared either byte
// for byte or ignoring case. Two accesses name the same table when their identifiers are equal.
#pragma once

#include <cstdint>
#include <string>

class TableID {
 public:
  TableID(const std::string& tableName, bool tableExact, const std::string& schemaName,
          bool schemaExact, const std::string& databaseName, bool databaseExact, int32_t dbmsId)
      : tableName_(tableName),
        schemaName_(schemaName),
        databaseName_(databaseName),
        dbmsId_(dbmsId),
        tableExact_(tableExact),
        schemaExact_(schemaExact),
        databaseExact_(databaseExact) {}

  const std::string& getTableName() const { return tableName_; }
  bool isTableNameExact() const { return tableExact_; }
  const std::string& getSchemaName() const { return schemaName_; }
  bool isSchemaNameExact() const { return schemaExact_; }
  const std::string& getDatabaseName() const { return databaseName_; }
  bool isDatabaseNameExact() const { return databaseExact_; }
  int32_t getDbmsId() const { return dbmsId_; }

  // Same DBMS, then database, schema and table names each compared by their flags; identifiers
  // whose flags for one name differ stop with an internal error.
  bool operator==(const TableID& other) const;

 private:
  std::string tableName_;
  std::string schemaName_;
  std::string databaseName_;
  int32_t dbmsId_;
  bool tableExact_;
  bool schemaExact_;
  bool databaseExact_;
};
