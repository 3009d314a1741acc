// Dictionary queries of the Oracle readers.
#include "common/DatabaseIo/Oracle/OracleTableOrganization.h"

#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/SqlStatement.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
const char kSource[] = "HalvornEngine/implementation/DatabaseIo/Oracle/OracleTableOrganization";
}

OracleTableOrganization::OracleTableOrganization(DatabaseConnection* connection,
                                                 const std::string& tableName)
    : connection_(dynamic_cast<Oci8DatabaseConnection*>(connection)) {
  if (connection_ == nullptr) reportInternalError(kSource, 16);
  SqlStatement::splitQualifiedName(tableName, schema_, table_);
  if (schema_.empty()) schema_ = connection_->getCurrentSchema();
}

std::string OracleTableOrganization::literal(const std::string& name) {
  std::string text = name;
  StringHelper::replaceAll(text, "'", "''");
  return text;
}

void OracleTableOrganization::getPartitionNames(std::vector<std::string>& names,
                                                MessageWriterInterface&) {
  std::vector<std::string> found;
  connection_->queryTextColumn(
      "select partition_name from all_tab_partitions where         table_name = '" +
          literal(table_) + "' and table_owner = '" + literal(schema_) + "'",
      found, true);
  names.insert(names.end(), found.begin(), found.end());
}

std::string OracleTableOrganization::getPrimaryKeyConstraintName(MessageWriterInterface&) {
  std::vector<std::string> found;
  connection_->queryTextColumn("select CONSTRAINT_NAME from ALL_CONSTRAINTS where TABLE_NAME='" +
                                   literal(table_) + "' AND OWNER='" + literal(schema_) +
                                   "' and CONSTRAINT_TYPE='P'",
                               found, false);
  if (found.size() > 1) {
    throwRuntimeExceptionWithStatus("primaryKeyConstraints <= 1", kSource,
                                    "OracleTableOrganization::getPrimaryKeyConstraintName");
  }
  return found.empty() ? std::string() : found.front();
}

void OracleTableOrganization::getPrimaryKeyColumns(std::vector<std::string>& names,
                                                   MessageWriterInterface& writer) {
  const std::string constraint = getPrimaryKeyConstraintName(writer);
  if (constraint.empty()) return;
  std::vector<std::string> found;
  connection_->queryTextColumn("select COLUMN_NAME from ALL_IND_COLUMNS where TABLE_NAME='" +
                                   literal(table_) + "' AND TABLE_OWNER='" + literal(schema_) +
                                   "' and INDEX_NAME='" + literal(constraint) + "'",
                               found, false);
  names.insert(names.end(), found.begin(), found.end());
}
