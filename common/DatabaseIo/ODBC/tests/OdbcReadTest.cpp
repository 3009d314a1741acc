// Reading tables and queries of PostgreSQL through the ODBC read statement, with psql as the
// oracle: every row and value of a generated table, NULLs as indicator byte 0 and blanks, the
// select text the server receives, row-count estimates, and describe failures.
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "common/DatabaseIo/DBDriverManager.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/ODBC/OdbcReadSqlStatement.h"
#include "common/DatabaseIo/ODBC/tests/PostgresServer.h"
#include "common/DatabaseIo/ODBC/tests/ItemRecords.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

using namespace odbctest;

using OdbcRead = PostgresTest;

TEST_F(OdbcRead, ATableReadGivesEveryRowAsPsqlDoes) {
  // Past any 16-bit count of rows or fetches.
  fillItems(server(), 70000);
  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> connection = connect(manager);
  std::unique_ptr<ReadSqlStatement> statement(connection->createStatementToRead(false, true));
  statement->setTableName("public.items");
  statement->setRecordLayout(itemsLayout());
  SilentMessageWriter writer;
  statement->execute(writer);
  EXPECT_GT(statement->getBindingBufferRecordCount(), 1000);

  std::vector<std::string> nullCities;
  std::vector<std::string> lines = readAll(*statement, statement->getRecordLayout(), &nullCities);
  std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    return std::stol(a) < std::stol(b);
  });
  const std::vector<std::string> expected = linesOf(server().psql(itemsOracle("id")));
  ASSERT_EQ(lines.size(), 70000u);
  EXPECT_EQ(lines, expected);
  // A null city: indicator byte 0 and twelve blanks.
  ASSERT_EQ(nullCities.size(), 700u);
  EXPECT_EQ(nullCities[0], std::string(1, '\0') + std::string(12, ' '));
  // The server received the select text of the table.
  EXPECT_NE(PostgresServer::read(server().dir + "/server.log")
                .find("select  * from \"public\".\"items\""),
            std::string::npos);
}

TEST_F(OdbcRead, RowsPerFetchFollowTheTestSettingAndTheBuffer) {
  fillItems(server(), 2500);
  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> connection = connect(manager);
  const struct {
    const char* setting;  // ODBC_BINDING_BUFFER_RECORD_COUNT_FOR_VH_TEST
    int32_t rows;         // rows per binding buffer; 0: the buffer's own
  } cases[] = {{"10", 10}, {"7x", 7}, {"0", 0}, {"x", 0}, {nullptr, 0}};
  for (const auto& c : cases) {
    if (c.setting != nullptr) {
      setenv("ODBC_BINDING_BUFFER_RECORD_COUNT_FOR_VH_TEST", c.setting, 1);
    } else {
      unsetenv("ODBC_BINDING_BUFFER_RECORD_COUNT_FOR_VH_TEST");
    }
    std::unique_ptr<ReadSqlStatement> statement(connection->createStatementToRead(false, true));
    statement->setSqlText("select id, name from items where id <= 2345");
    SilentMessageWriter writer;
    statement->execute(writer);
    unsetenv("ODBC_BINDING_BUFFER_RECORD_COUNT_FOR_VH_TEST");
    if (c.rows > 0) {
      EXPECT_EQ(statement->getBindingBufferRecordCount(), c.rows) << c.setting;
    } else {
      EXPECT_GT(statement->getBindingBufferRecordCount(), 2345) << (c.setting ? c.setting : "-");
    }
    // The last buffer is filled in part and the fetch after it ends the read.
    EXPECT_EQ(readAll(*statement, statement->getRecordLayout()).size(), 2345u);
  }
}

TEST_F(OdbcRead, EstimatesAndFailures) {
  fillItems(server(), 1000);
  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> connection = connect(manager);
  SilentMessageWriter writer;
  std::unique_ptr<ReadSqlStatement> statement(connection->createStatementToRead(false, true));
  statement->setTableName("public.items");
  // psqlODBC gives no table statistics row: the count is not known then; a driver that gives
  // one must give the catalogue's count.
  int64_t rows = -1;
  if (statement->getEstimatedRowCount(rows, writer)) {
    EXPECT_EQ(rows, 1000);
  } else {
    EXPECT_EQ(rows, 0);
  }
  std::unique_ptr<ReadSqlStatement> query(connection->createStatementToRead(false, true));
  query->setSqlText("select * from items");
  EXPECT_FALSE(query->getEstimatedRowCount(rows, writer));

  std::unique_ptr<ReadSqlStatement> missing(connection->createStatementToRead(false, true));
  missing->setTableName("public.nosuch");
  try {
    missing->describeColumns(writer);
    FAIL() << "described";
  } catch (const ExceptionWithStatus& e) {
    const StatusMessage message = e.getStatusMessage();
    EXPECT_EQ(message.getMessageId(), 1163);
    EXPECT_NE(message.getArguments().at(0).find("relation \"public.nosuch\" does not exist"),
              std::string::npos)
        << message.getArguments().at(0);
  }
}

TEST_F(OdbcRead, TheCatalogueQueriesOfTheConnectionReadThroughIt) {
  fillItems(server(), 10);
  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> connection = connect(manager);
  std::vector<std::string> names;
  connection->queryTextColumn("select name from items where id <= 3 order by id", names, true);
  EXPECT_EQ(names, (std::vector<std::string>{"n0000009", "n0000008", "n0000007"}));
}

TEST_F(OdbcRead, AColumnOfAnUnsupportedTypeIsReportedNotFatal) {
  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> connection = connect(manager);
  std::unique_ptr<ReadSqlStatement> statement(connection->createStatementToRead(false, true));
  // psqlODBC describes a uuid as SQL_GUID, a type that binds no value format.
  statement->setSqlText("select '00000000-0000-0000-0000-000000000001'::uuid as u");
  RecordLayout layout;
  for (const char* name : {"u"}) {
    std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
    creator->designateFixedChar(36, static_cast<EncodingEnum>(7));
    std::unique_ptr<ValueFormat> format(creator->getValueFormat());
    FieldInformation field;
    field.setValueId(ColumnValueId(name));
    field.setColumnName(name);
    field.setValueFormat(*format);
    layout.addField(field);
  }
  statement->setRecordLayout(layout);
  SilentMessageWriter writer;
  try {
    statement->execute(writer);
    FAIL() << "executed";
  } catch (const AbstractExceptionWithStatus& e) {
    const StatusMessage message = e.getStatusMessage();
    EXPECT_EQ(message.getMessageId(), 2107) << message.getArguments().at(0) << " "
                                            << message.getArguments().at(1);
    EXPECT_EQ(message.getArguments().at(0), "u");
  }
}

}  // namespace TALVANE_UNITY_ID
