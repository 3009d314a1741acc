// Schema and table lists over the stand-in DBMS: reads of 100 rows, trimmed names appended
// after the caller's, and the fall-back from a failing candidate text.
#include "common/DatabaseIo/SchemaListSqlStatement.h"
#include "common/DatabaseIo/TableListForSchemaAndTableTypeSqlStatement.h"
#include "common/DatabaseIo/tests/StandInDbms.h"

namespace TALVANE_UNITY_ID {

// Members are built in the order declared and destroyed in reverse, so the connection, which is
// handed the writer and the run environment, goes first while both still exist. Keep it declared
// last.
struct Catalogue {
  Catalogue() {
    DatabaseConnectionParameters p;
    p.databaseName = "db";
    int32_t kind = 0;
    connection.connect(p, kind, writer);
    connection.setExecutionEnvironment(run.get());
  }
  standin::RunEnvironment run;
  standin::RecordingMessageWriter writer;
  standin::Connection connection{standin::Profile::Oracle};
};

TEST(SchemaListSqlStatement, ReadsTheNamesAHundredAtATime) {
  Catalogue c;
  // The one column is 8 characters wide, and row 7 is all blanks: it must come back as an empty
  // name and still count as a row.
  standin::Result schemas{{{"NAME", 8, false}}, {}};
  for (int i = 0; i < 250; ++i) schemas.rows.push_back({"S" + std::to_string(i)});
  schemas.rows[7] = {"        "};
  c.connection.results()["select schemas"] = schemas;
  c.connection.scripts().schemaTexts = {"select schemas"};
  std::unique_ptr<SchemaListSqlStatement> statement(c.connection.createSchemaListSqlStatement());
  statement->execute(c.writer);
  // The list starts with an entry to show that names are appended. Row i therefore lands at index
  // i + 1: row 7 at 8, row 249 at 250, 251 entries in all.
  std::vector<std::string> names{"before"};
  statement->getSchemaNames(names);
  ASSERT_EQ(names.size(), 251u);
  EXPECT_EQ(names[0], "before");
  EXPECT_EQ(names[1], "S0");
  EXPECT_EQ(names[8], "");
  EXPECT_EQ(names[250], "S249");
  // The short read of 50 does not end the loop; one more fetch, returning 0 rows, does.
  EXPECT_EQ(c.connection.scripts().fetchedRows, (std::vector<int32_t>{100, 100, 50, 0}));
}

TEST(SchemaListSqlStatement, FallsBackToTheNextCandidate) {
  const struct {
    std::vector<std::string> texts;
    std::vector<std::string> names;
    const char* failure;  // the text of the error that reaches the caller, or null
  } cases[] = {
      {{"select bad", "select good"}, {"abc"}, nullptr},
      {{"select bad", "select worse"}, {}, "select worse"},
      {{}, {}, nullptr},
  };
  for (const auto& c : cases) {
    Catalogue catalogue;
    // Only "select good" has a result, so the other texts fail when run. The value fills its
    // 6-character column and must lose its three trailing blanks.
    catalogue.connection.results()["select good"] = {{{"N", 6, false}}, {{"abc   "}}};
    catalogue.connection.scripts().tableTexts = c.texts;
    std::unique_ptr<TableListForSchemaAndTableTypeSqlStatement> statement(
        catalogue.connection.createTableListForSchemaAndTableTypeSqlStatement("S", 1));
    std::vector<std::string> names;
    if (c.failure == nullptr) {
      statement->execute(catalogue.writer);
    } else {
      try {
        statement->execute(catalogue.writer);
        FAIL() << "no candidate ran, yet no error came";
      } catch (const ExceptionWithStatus& e) {
        EXPECT_EQ(e.getStatusMessage().getArguments()[0], c.failure);
      }
    }
    // The names are read after a failed execute too, where the list must stay empty.
    statement->getTableNames(names);
    EXPECT_EQ(names, c.names);
    // A candidate that fails must not leave a message with the writer, whether or not a later one
    // succeeds.
    EXPECT_TRUE(catalogue.writer.messages().empty());
  }
}

}  // namespace TALVANE_UNITY_ID
