// Catalogue questions about Sybase IQ and ASE tables.
#include "common/DatabaseIo/Sybase/SybaseTableOrganization.h"

#include "common/DatabaseIo/Sybase/SybaseDatabaseConnection.h"
#include "common/DatabaseIo/SqlStatement.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Answers questions about one table by building catalogue queries and running them as text queries
// over the connection. On ASE the yes/no questions go through ask, which turns "a row came back",
// "no row" and "the query failed" into 1, 2 and 0; identity columns on both servers come straight
// from readTexts. Failures do not leave readTexts as status exceptions but are stored in failure_,
// which the object owns and which the next successful query clears. A caller that gets 0, or an
// empty column list, therefore has to look at the kept failure before it asks again.
std::string organizationLiteral(const std::string& text) {
  return SybaseDatabaseConnection::literal(text);
}
}  // namespace

SybaseTableOrganization::SybaseTableOrganization(SybaseDatabaseConnection* connection,
                                                 const std::string& tableName)
    : TableOrganization(connection, tableName, false, true),
      connection_(connection),
      givenName_(tableName) {
  // For "db.owner.table" the first split leaves "db.owner" as qualifier and the second takes
  // "owner" from it; the database part is dropped, though getGivenName still returns the full
  // text.
  std::string qualifier;
  SqlStatement::splitQualifiedName(tableName, qualifier, table_);
  std::string database;
  SqlStatement::splitQualifiedName(qualifier, database, owner_);
  // Without an owner in the name the base's schema name stands in, and if that has dots itself
  // only the part after the last one is kept. identityQuery on both servers compares this owner
  // even when the caller gave none.
  if (owner_.empty()) owner_ = getSchemaName();
  if (owner_.find('.') != std::string::npos) {
    owner_ = owner_.substr(owner_.rfind('.') + 1);
  }
}

SybaseTableOrganization::~SybaseTableOrganization() { delete failure_; }

const StatusMessage* SybaseTableOrganization::getKeptFailure() const { return failure_; }

void SybaseTableOrganization::clearKeptFailure() {
  delete failure_;
  failure_ = nullptr;
}

void SybaseTableOrganization::readTexts(const std::string& query,
                                        std::vector<std::string>& values) {
  // Cleared before the query runs, so that a failure cannot leave the values of an earlier
  // question in the list.
  values.clear();
  try {
    connection_->queryTextColumn(query, values, false);
    clearKeptFailure();
  } catch (const AbstractExceptionWithStatus& failure) {
    // The message is copied because the exception ends with this handler. The first failure
    // becomes the head and later ones are attached to it, so a run of failed queries keeps its
    // whole history until one succeeds or clearKeptFailure is called.
    auto* kept = new StatusMessage(failure.getStatusMessage());
    if (failure_ == nullptr) {
      failure_ = kept;
    } else {
      failure_->addAssociatedMessage(kept);
    }
  }
}

std::string SybaseIQTableOrganization::identityQuery(const std::string& table,
                                                     const std::string& owner) {
  // The table name is compared without regard to case by raising both sides to upper case, while
  // the owner must match as the catalogue spells it.
  return "Select cname from SYS.SYSCOLUMNS where default_value = 'autoincrement' and "
         "upper(tname) = upper('" +
         organizationLiteral(table) + "') and creator ='" + organizationLiteral(owner) + "'";
}

void SybaseIQTableOrganization::getIdentityColumns(std::vector<std::string>& columns,
                                                   MessageWriterInterface&) {
  readTexts(identityQuery(getTable(), getOwner()), columns);
}

int32_t SybaseASETableOrganization::ask(const std::string& query,
                                        MessageWriterInterface& writer) {
  // Asked through the client's text query, as the identity columns are: one row answers 1.
  clearKeptFailure();
  std::vector<std::string> rows;
  readTexts(query, rows);
  // This test works because the kept failure was cleared at the start: what is found here belongs
  // to this query. It must come before the row test, since a failed query may also have no rows
  // and would otherwise read as 2, a plain "no".
  if (getKeptFailure() != nullptr) return 0;
  return rows.empty() ? 2 : 1;
}

std::string SybaseASETableOrganization::indexQuery() const {
  // The server resolves the full given name through object_id. Rows with indid 0 or 255 lie
  // outside the bounds, so a table that has no other rows in sysindexes answers 2.
  return "select RES=1 from sysindexes where id = object_id('" +
         organizationLiteral(getGivenName()) + "') and indid > 0 and indid < 255";
}

std::string SybaseASETableOrganization::constraintQuery() const {
  const std::string n = organizationLiteral(getGivenName());
  return "select RES = 1 from sysobjects where type = 'U' and                                       "
         "id = object_id('" +
         n + "') and " +
         "((sysstat2 & 2) != 0          /* No foreign key constraints */                            "
         "or (select count(*) from sysconstraints, sysobjects where                                   "
         "sysobjects.type = 'R' and sysconstraints.tableid = object_id ('" +
         n +
         "')) != 0                                                                            "
         "/* No tbl/col check constraints */                          )";
}

std::string SybaseASETableOrganization::tableCondition() const {
  // sysobjects.name holds the table part alone; the owner is compared through sysusers.
  std::string condition = "name = ('" + organizationLiteral(getTable()) + "')";
  // Without an explicit schema the name alone decides, so a table of that name under another owner
  // can match as well.
  if (hasExplicitSchema()) {
    condition += " and uid = (select uid from sysusers where name = '" +
                 organizationLiteral(getOwner()) + "')";
  }
  return condition;
}

std::string SybaseASETableOrganization::triggerQuery(bool insertOnly) const {
  const std::string head = "select RES = 1 from sysobjects where type = 'U' and " +
                           tableCondition() + " and ";
  if (insertOnly) {
    // Two things must hold for a row: instrig is above 0, and bit 1048576 of sysstat2 is not set.
    // With a trigger present and the bit set the query returns nothing and ask answers 2.
    return head +
           "( (instrig > 0 and     /* insert trigger present */                        "
           "(sysstat2 & 1048576 != 1048576)/* and enabled */                        ))";
  }
  // The insert, delete and update triggers have a bit of their own each, and the three tests are
  // joined by "or". If the insert trigger is disabled but an enabled update trigger exists, the
  // row still comes back and the answer is 1.
  return head +
         "( (instrig > 0 and     /* insert trigger present */                            "
         "(sysstat2 & 1048576 != 1048576)/* and enabled */                            ) OR      "
         "                                                                   "
         "(deltrig > 0 and     /* delete trigger present */                            "
         "(sysstat2 & 2097152 != 2097152)/* and enabled */                            ) OR      "
         "                                                                   "
         "(updtrig > 0 and     /* update trigger present */                            "
         "(sysstat2 & 4194304 != 4194304)/* and enabled */                            ) )";
}

std::string SybaseASETableOrganization::identityQuery() const {
  // Bit 0x80 of the column status selects the identity columns. Views are accepted beside user
  // tables, and the owner is compared in each case, which pins the inner select to one owner's
  // object.
  return "SELECT name FROM syscolumns WHERE (status & 0x80) = 0x80 and id = (select id from "
         "sysobjects where name ='" +
         organizationLiteral(getTable()) +
         "' and (type='U' or type = 'V') and uid = (select uid from sysusers "
         "where name = '" +
         organizationLiteral(getOwner()) + "'))";
}

int32_t SybaseASETableOrganization::hasIndexes(MessageWriterInterface& writer) {
  return ask(indexQuery(), writer);
}

int32_t SybaseASETableOrganization::hasConstraints(MessageWriterInterface& writer) {
  return ask(constraintQuery(), writer);
}

int32_t SybaseASETableOrganization::hasEnabledTriggers(MessageWriterInterface& writer) {
  return ask(triggerQuery(false), writer);
}

int32_t SybaseASETableOrganization::hasEnabledInsertTrigger(MessageWriterInterface& writer) {
  return ask(triggerQuery(true), writer);
}

void SybaseASETableOrganization::getIdentityColumns(std::vector<std::string>& columns,
                                                    MessageWriterInterface&) {
  // Nothing is cleared beforehand here, unlike in ask: success drops an older kept failure, and a
  // new failure is attached to it.
  readTexts(identityQuery(), columns);
}
