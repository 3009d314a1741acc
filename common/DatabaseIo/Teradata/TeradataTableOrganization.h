// What the Teradata data dictionary says about one table: triggers, secondary, join or hash
// indexes (unique ones among them), foreign keys, and its primary key or primary index
// columns. Every question goes first to a dictionary view and, when that fails, to the view of
// the same name with "x" at its end (the views restricted to what the user may see).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/TableOrganization.h"

class TeradataDatabaseConnection;

class TeradataTableOrganization : public TableOrganization {
 public:
  // Answers of the checks.
  static constexpr int32_t kUnknown = 0;  // every query failed: getLastFailure tells why
  static constexpr int32_t kFound = 1;
  static constexpr int32_t kAbsent = 2;

  // Splits the name at its last "."; without a database part the session's current database.
  TeradataTableOrganization(TeradataDatabaseConnection* connection, const std::string& tableName);

  int32_t checkTriggers(MessageWriterInterface& writer);
  // Any index but the primary one.
  int32_t checkIndexes(MessageWriterInterface& writer);
  // Like checkIndexes without the non-unique secondary indexes.
  int32_t checkUniqueIndexes(MessageWriterInterface& writer);
  int32_t checkForeignKeys(MessageWriterInterface& writer);
  // The primary key columns, or the primary index columns of a table without primary key,
  // trimmed; a failure of both views throws the kept failure.
  void getPrimaryIndexColumns(std::vector<std::string>& columns, MessageWriterInterface& writer);
  bool wasNameQualified() const { return hasExplicitSchema(); }

  // Runs the texts in order until one succeeds, its rows into results; the failures of the
  // texts before are kept (the first leading) until a text succeeds.
  void runQueries(const std::string* texts, int32_t count, std::vector<std::string>& results);

  // The text as a literal's content: apostrophes doubled.
  static std::string literal(const std::string& text);

 private:
  int32_t check(const std::string& first, const std::string& second);

  TeradataDatabaseConnection* teradata_;  // not owned
};
