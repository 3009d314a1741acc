// Teradata dictionary questions about one table.
#include "common/DatabaseIo/Teradata/TeradataTableOrganization.h"

#include "common/DatabaseIo/Teradata/TeradataDatabaseConnection.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Answers questions about one table by querying the Teradata dictionary views. Each question is
// phrased as two texts, for a view and its "x" twin, and passed to runQueries, which keeps the
// failures in the base class's last-failure slot. That slot is the only sign that both texts
// failed, so check and getPrimaryIndexColumns read it before they interpret the rows.
const char kTeradataTableOrganizationSource[] =
    "HalvornEngine/implementation/DatabaseIo/Teradata/TeradataTableOrganization";
}  // namespace

TeradataTableOrganization::TeradataTableOrganization(TeradataDatabaseConnection* connection,
                                                     const std::string& tableName)
    : TableOrganization(connection, tableName, false, true), teradata_(connection) {
  setDrainResults(true);
}

// Only apostrophes change: it's becomes it''s. The enclosing quotes are left to the caller.
std::string TeradataTableOrganization::literal(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    result += c;
    if (c == '\'') result += '\'';
  }
  return result;
}

// Does not throw when all texts fail; callers must ask getLastFailure, as results alone cannot
// tell a failure from an empty answer.
void TeradataTableOrganization::runQueries(const std::string* texts, int32_t count,
                                           std::vector<std::string>& results) {
  if (count < 1) reportInternalError(kTeradataTableOrganizationSource, 87);
  StatusMessage* kept = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    // Drops rows that a failed text may have left, as well as the caller's earlier content.
    results.clear();
    try {
      teradata_->queryTexts(texts[i], results, true);
      delete kept;
      // Also removes the failure of an earlier call, so the slot describes the latest call only.
      replaceLastFailure(nullptr);
      return;
    } catch (const ExceptionWithStatus& exception) {
      auto* failure = new StatusMessage(exception.getStatusMessage());
      if (kept == nullptr) {
        kept = failure;
      } else {
        // Later failures hang below the first one, which owns them from here on; deleting kept
        // after a success removes them all.
        kept->addAssociatedMessage(failure);
      }
    }
  }
  replaceLastFailure(kept);
}

int32_t TeradataTableOrganization::check(const std::string& first, const std::string& second) {
  const std::string texts[] = {first, second};
  std::vector<std::string> results;
  runQueries(texts, 2, results);
  // Must come before the test for rows: after two failures an empty result would otherwise be
  // taken for kAbsent.
  if (getLastFailure() != nullptr) return kUnknown;
  return results.empty() ? kAbsent : kFound;
}

int32_t TeradataTableOrganization::checkTriggers(MessageWriterInterface&) {
  const std::string where =
      "where databasename='" + literal(getSchemaName()) + "' and tablename='" +
      literal(getTableName()) + "'";
  return check("select triggername from dbc.triggers  " + where,
               "select triggername from dbc.triggersx " + where);
}

// The shared text begins inside the database literal, whose opening quote stands in each query's
// own part. Index number 1 is the primary index and is left out.
int32_t TeradataTableOrganization::checkIndexes(MessageWriterInterface&) {
  const std::string rest = literal(getSchemaName()) + "' and tablename='" +
                           literal(getTableName()) + "' and indexnumber <> 1";
  return check("select indextype from dbc.indices  where databasename='" + rest,
               "select indextype from dbc.indicesx where databasename='" + rest);
}

// Excludes only rows that are both of type S and not unique; a unique index of type S and indexes
// of other types still count.
int32_t TeradataTableOrganization::checkUniqueIndexes(MessageWriterInterface&) {
  const std::string rest = literal(getSchemaName()) + "' and tablename='" +
                           literal(getTableName()) +
                           "' and indexnumber <> 1 and not (indextype='S' and uniqueflag='N')";
  return check("select indextype from dbc.indices  where databasename='" + rest,
               "select indextype from dbc.indicesx where databasename='" + rest);
}

// Looks for the table as the child only: foreign keys of other tables that refer to it are not
// found.
int32_t TeradataTableOrganization::checkForeignKeys(MessageWriterInterface&) {
  const std::string where = "where ChildDb='" + literal(getSchemaName()) + "' and ChildTable='" +
                            literal(getTableName()) + "'";
  return check("select childkeycolumn from dbc.all_ri_children " + where,
               "select childkeycolumn from dbc.all_ri_childrenx " + where);
}

void TeradataTableOrganization::getPrimaryIndexColumns(std::vector<std::string>& columns,
                                                       MessageWriterInterface&) {
  const std::string table = literal(getTableName());
  const std::string database = literal(getSchemaName());
  const char* const conditions[] = {"' and indextype='k' and databasename='",
                                    "' and indexnumber=1 and databasename='"};
  // The second condition is tried only when the first query succeeded without rows. A failure
  // throws at once, and if neither condition yields rows the list stays empty without an
  // exception.
  for (const char* condition : conditions) {
    const std::string texts[] = {
        "select columnname from dbc.indices where tablename='" + table + condition + database +
            "'",
        "select columnname from dbc.indicesx where tablename='" + table + condition + database +
            "'"};
    runQueries(texts, 2, columns);
    if (getLastFailure() != nullptr) {
      columns.clear();
      // The exception is built from the failure, which itself stays in the slot.
      throw ExceptionWithStatus(*getLastFailure());
    }
    if (!columns.empty()) break;
  }
  for (std::string& column : columns) column = StringHelper::trimBlanks(column);
}
