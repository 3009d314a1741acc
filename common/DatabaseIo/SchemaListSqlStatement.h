// Lists the schemas of a database's catalogue. A DBMS subclass puts one or more SQL texts into
// the candidate list in its constructor; execute runs them in order until one works, reading
// the one fixed-length result column of every row as a name, 100 rows at a time.
#pragma once

#include <string>
#include <vector>

#include "common/DatabaseIo/SqlStatement.h"

class SchemaListSqlStatement : public virtual SqlStatement {
 public:
  // The statement runs on the connection (a null one is an internal error).
  explicit SchemaListSqlStatement(DatabaseConnection* connection);
  ~SchemaListSqlStatement() override = default;
  // Appends the names found after what names holds.
  void getSchemaNames(std::vector<std::string>& names) const;

 protected:
  void doExecute(MessageWriterInterface& writer) override;

  std::vector<std::string> m_names;
  std::vector<std::string> m_candidateSqlTexts;
};

// Runs the candidate texts on read statements of further connections of the connection, in
// order, until one succeeds, appending the names of its rows (trailing blanks removed) to
// names. A failing candidate is passed over while another remains; the last one's failure is
// thrown. source and the two lines name the internal errors of a result that is not one
// fixed-length column.
void readCatalogueNames(DatabaseConnection* connection, const std::vector<std::string>& texts,
                        std::vector<std::string>& names, MessageWriterInterface& writer,
                        const char* source, int oneColumnLine, int fixedLengthLine);
