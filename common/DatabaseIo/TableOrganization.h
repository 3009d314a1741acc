// One table of one connection as the DBMS layers see it before choosing how to read or load
// it: its name split into schema and table, plain and quoted, and short catalogue queries whose
// only question is whether they return a row. The per-DBMS organisations derive from it and
// bring their own queries; each query runs on a read statement made for it and deleted after
// it.
#pragma once

#include <cstdint>
#include <string>

class DatabaseConnection;
class MessageWriterInterface;
class StatusMessage;

class TableOrganization {
 public:
  // With splitNow the name is split at once (see setQualifiedTableName).
  TableOrganization(DatabaseConnection* connection, const std::string& tableName,
                    bool upperCaseDefaultSchema, bool splitNow);
  TableOrganization(const TableOrganization&) = delete;
  TableOrganization& operator=(const TableOrganization&) = delete;
  ~TableOrganization();

  // Splits at the last ".": without one the schema is the connection's current schema (its user
  // name when that cannot be had), upper-cased when asked; quotes both parts.
  void setQualifiedTableName(const std::string& tableName, bool upperCaseDefaultSchema);
  // Runs the texts in order until one runs: 1 when it returned a row, 2 when it returned none,
  // 0 when every text failed (the failures are kept in getLastFailure).
  int32_t queryReturnsRows(const std::string* sqlTexts, int32_t count,
                           MessageWriterInterface& writer);
  // The failures of the last queryReturnsRows, the first with the others associated; null when
  // it had none. Still owned by the organisation.
  const StatusMessage* getLastFailure() const { return m_lastFailure; }
  std::string getSchemaName() const { return m_schemaName; }
  std::string getTableName() const { return m_tableName; }
  bool hasExplicitSchema() const { return m_hasExplicitSchema; }
  std::string getQuotedSchemaName() const { return m_quotedSchemaName; }
  std::string getQuotedTableName() const { return m_quotedTableName; }
  // Quoted schema, "." and quoted table for an explicit schema; the quoted table alone
  // otherwise; empty without a table.
  std::string getQualifiedQuotedName() const;
  // The text in the connection's identifier quote unless it already is; empty stays empty.
  std::string qualifyName(const std::string& text) const;
  void setDrainResults(bool drain) { m_drainResults = drain; }

 protected:
  // Takes the failure in place of the one kept (the DBMS organisations' own queries).
  void replaceLastFailure(StatusMessage* failure);

 private:
  StatusMessage* m_lastFailure = nullptr;  // owned
  DatabaseConnection* m_connection;        // not owned
  std::string m_schemaName;
  std::string m_tableName;
  std::string m_quotedSchemaName;
  std::string m_quotedTableName;
  bool m_hasExplicitSchema = false;
  bool m_drainResults = false;
};
