// A statement whose SQL text is a CREATE TABLE built from a table name and a column list; each
// DBMS layer's create-table statement runs it.
#pragma once

#include <string>

#include "common/DatabaseIo/SimpleSqlStatement.h"

class ColumnList;

class CreateTableSqlStatement : public virtual SimpleSqlStatement {
 public:
  // Builds the CREATE TABLE text and keeps it as the statement's SQL text.
  void setTableAndColumns(const std::string& tableName, const ColumnList& columns);
  // CREATE TABLE, the quoted (qualified) table name, and per column its quoted name, its type
  // text and NOT NULL when it does not accept nulls.
  std::string buildCreateTableText(const std::string& tableName, const ColumnList& columns) const;
};
