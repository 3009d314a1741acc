// One SQL text without a result, run once on the connection's session (the session settings of
// the Oracle connection).
#pragma once

#include "common/DatabaseIo/Oracle/OracleSqlStatement.h"
#include "common/DatabaseIo/SimpleSqlStatement.h"

class Oci8SimpleSqlStatement : public virtual SimpleSqlStatement, public Oci8SqlStatement {
 public:
  Oci8SimpleSqlStatement(DatabaseConnection* connection, bool ownsConnection);

 protected:
  // Prepares and executes the text once.
  void doExecute(MessageWriterInterface& writer) override;
};
