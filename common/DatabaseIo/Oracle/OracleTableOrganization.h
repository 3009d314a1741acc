// What the Oracle readers ask of a table's dictionary entries: its owner and name, and its
// partition names. Names are split at the last "." (a missing owner is the connection's
// current schema); quotes in them are doubled inside the query literals.
#pragma once

#include <string>
#include <vector>

class DatabaseConnection;
class MessageWriterInterface;
class Oci8DatabaseConnection;

class OracleTableOrganization {
 public:
  OracleTableOrganization(DatabaseConnection* connection, const std::string& tableName);

  const std::string& getSchemaName() const { return schema_; }
  const std::string& getTableName() const { return table_; }
  // Appends the table's partition names in the order the dictionary gives them.
  void getPartitionNames(std::vector<std::string>& names, MessageWriterInterface& writer);
  // The name of the table's primary-key constraint; empty when it has none. Two constraint
  // rows are a dictionary the table cannot be keyed by: RuntimeExceptionWithStatus.
  std::string getPrimaryKeyConstraintName(MessageWriterInterface& writer);
  // Appends the primary key's columns in the order the dictionary gives them.
  void getPrimaryKeyColumns(std::vector<std::string>& names, MessageWriterInterface& writer);
  // A name as the inside of a query's string literal.
  static std::string literal(const std::string& name);

 private:
  Oci8DatabaseConnection* connection_;  // not owned
  std::string schema_;
  std::string table_;
};
