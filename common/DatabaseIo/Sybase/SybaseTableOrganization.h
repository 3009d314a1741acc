// The catalogue questions about one Sybase table that the readers and writers ask: indexes,
// constraints, triggers, the insert trigger and the identity columns. SybaseIQTableOrganization
// answers the property questions without asking (2: no) and reads auto-increment columns from
// SYS.SYSCOLUMNS; SybaseASETableOrganization asks sysindexes, sysobjects, sysconstraints and
// syscolumns. A failed query is kept as the organisation's failure; nothing is thrown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/TableOrganization.h"

class SybaseDatabaseConnection;

class SybaseTableOrganization : public TableOrganization {
 public:
  // Splits at the last "."; of "db.owner.table" the schema is "owner". Without an owner the
  // schema is the connection's user name.
  SybaseTableOrganization(SybaseDatabaseConnection* connection, const std::string& tableName);
  virtual ~SybaseTableOrganization();

  // 1 yes, 2 no, 0 the question failed (getKeptFailure says why).
  virtual int32_t hasIndexes(MessageWriterInterface& writer) = 0;
  virtual int32_t hasConstraints(MessageWriterInterface& writer) = 0;
  virtual int32_t hasEnabledTriggers(MessageWriterInterface& writer) = 0;
  virtual int32_t hasEnabledInsertTrigger(MessageWriterInterface& writer) = 0;
  // The identity columns; a failure leaves what was read and is kept.
  virtual void getIdentityColumns(std::vector<std::string>& columns,
                                  MessageWriterInterface& writer) = 0;

  const std::string& getGivenName() const { return givenName_; }
  const std::string& getOwner() const { return owner_; }
  const std::string& getTable() const { return table_; }
  // The failure of the last question, or null.
  const StatusMessage* getKeptFailure() const;

 protected:
  // Runs a text query for the first column of every row; a failure is kept (appended).
  void readTexts(const std::string& query, std::vector<std::string>& values);
  // Clears the kept failure of the text queries.
  void clearKeptFailure();

  SybaseDatabaseConnection* connection_;  // not owned

 private:
  std::string givenName_;
  std::string owner_;
  std::string table_;
  StatusMessage* failure_ = nullptr;  // owned
};

class SybaseIQTableOrganization : public SybaseTableOrganization {
 public:
  using SybaseTableOrganization::SybaseTableOrganization;
  int32_t hasIndexes(MessageWriterInterface&) override { return 2; }
  int32_t hasConstraints(MessageWriterInterface&) override { return 2; }
  int32_t hasEnabledTriggers(MessageWriterInterface&) override { return 2; }
  int32_t hasEnabledInsertTrigger(MessageWriterInterface&) override { return 2; }
  void getIdentityColumns(std::vector<std::string>& columns,
                          MessageWriterInterface& writer) override;
  static std::string identityQuery(const std::string& table, const std::string& owner);
};

class SybaseASETableOrganization : public SybaseTableOrganization {
 public:
  using SybaseTableOrganization::SybaseTableOrganization;
  int32_t hasIndexes(MessageWriterInterface& writer) override;
  int32_t hasConstraints(MessageWriterInterface& writer) override;
  int32_t hasEnabledTriggers(MessageWriterInterface& writer) override;
  int32_t hasEnabledInsertTrigger(MessageWriterInterface& writer) override;
  void getIdentityColumns(std::vector<std::string>& columns,
                          MessageWriterInterface& writer) override;

  // The queries (exposed for their tests).
  std::string indexQuery() const;
  std::string constraintQuery() const;
  std::string triggerQuery(bool insertOnly) const;
  std::string identityQuery() const;

 private:
  int32_t ask(const std::string& query, MessageWriterInterface& writer);
  // The trigger queries' condition on the table: its name part, and its owner when given.
  std::string tableCondition() const;
};
