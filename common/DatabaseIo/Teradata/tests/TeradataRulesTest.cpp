// The Teradata access over a scripted in-process wrapper: the 32-rule choice of the load
// utility as one table, the logon checks, the catalogue lists with their fall-back views, the
// dictionary questions of the table organisation, the row estimate and the truncation text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/ColumnTypeDescription.h"
#include "common/DatabaseIo/DatabaseDataType.h"
#include "common/DatabaseIo/SchemaListSqlStatement.h"
#include "common/DatabaseIo/TableListForSchemaAndTableTypeSqlStatement.h"
#include "common/DatabaseIo/Teradata/TeradataDatabaseConnection.h"
#include "common/DatabaseIo/Teradata/TeradataDatabaseDriver.h"
#include "common/DatabaseIo/Teradata/TeradataReadSqlStatement.h"
#include "common/DatabaseIo/Teradata/TeradataTableOrganization.h"
#include "common/DatabaseIo/Teradata/TeradataValidation.h"
#include "common/DatabaseIo/Teradata/TeradataWriteSqlStatement.h"
#include "common/DatabaseIo/Teradata/tests/FakeTeradata.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

using namespace fakeTeradata;

// A message as the tests compare it: number, severity and the numbers associated.
struct Written {
  int number;
  int severity;
  std::vector<int> associated;
  // The order of the associated numbers counts: {2134, 9002} differs from {9002, 2134}.
  bool operator==(const Written& other) const {
    return number == other.number && severity == other.severity &&
           associated == other.associated;
  }
};

// Reduces messages to their numbers so that a case can state them in one line. Texts and arguments
// are dropped, and only the first level of associated messages is followed.
std::vector<Written> summary(const std::vector<StatusMessage>& messages) {
  std::vector<Written> result;
  for (const StatusMessage& message : messages) {
    Written written{message.getMessageId(), message.getSeverity(), {}};
    for (const StatusMessage* associated : message.getAssociatedMessages()) {
      written.associated.push_back(associated->getMessageId());
    }
    result.push_back(written);
  }
  return result;
}

// Makes a failed comparison readable: message 2089 of severity 0 with 2134 and 9002 attached
// becomes "2089/0{2134 9002 } ".
std::string describe(const std::vector<Written>& messages) {
  std::string text;
  for (const Written& m : messages) {
    text += std::to_string(m.number) + "/" + std::to_string(m.severity) + "{";
    for (int a : m.associated) text += std::to_string(a) + " ";
    text += "} ";
  }
  return text;
}

// The dictionary of one table as the scripted session answers it.
struct TableState {
  // A text, because the session answers rows as text and the code under test has to parse the
  // count.
  const char* rows = "0";
  bool trigger = false;
  bool nonUniqueIndex = false;
  bool uniqueIndex = false;
  bool foreignKey = false;
  // Takes precedence over trigger: script() then answers a failure and no rows.
  bool triggersUnreadable = false;
};

// Replaces the answers of the script with those for one table. A default TableState means a table
// with no rows, triggers, secondary indexes or foreign keys. The list of asked texts is left as it
// was.
void script(Script& s, const TableState& t) {
  s.answers.clear();
  if (t.triggersUnreadable) {
    // This text is also part of "dbc.triggersx", so the view and its restricted twin both fail and
    // the answer stays unknown.
    s.answers.push_back({"dbc.triggers", {}, 2});
  } else {
    s.answers.push_back({"dbc.triggers", t.trigger ? std::vector<std::string>{"tr"}
                                                   : std::vector<std::string>{}});
  }
  // The unique test's text contains the index test's: it must be answered first.
  s.answers.push_back({"and not (indextype='S' and uniqueflag='N')",
                       t.uniqueIndex ? std::vector<std::string>{"U"} : std::vector<std::string>{}});
  // A unique secondary index is an index too, so it must answer this question as well as the
  // unique one above.
  s.answers.push_back({"indexnumber <> 1", t.uniqueIndex || t.nonUniqueIndex
                                               ? std::vector<std::string>{"S"}
                                               : std::vector<std::string>{}});
  s.answers.push_back({"dbc.all_ri_children", t.foreignKey ? std::vector<std::string>{"c"}
                                                           : std::vector<std::string>{}});
  s.answers.push_back({"select count(*) from", {t.rows}});
  // The current database, needed when a table name comes without one.
  s.answers.push_back({"select database", {"sales"}});
}

// Each case gives a request and a table state and expects either a utility with or without the
// sequence column, or a refusal. The messages are checked in both outcomes: a case that proceeds
// may still write 2089 at severity 0 with its reason attached, while the refusals here write one
// message of severity 2.
TEST(TeradataValidation, TheRuleTableChoosesTheUtilityOrRefuses) {
  const TableState clean;
  TableState populated;
  populated.rows = "5";
  TableState huge;
  // 2 to the power of 32: its low 32 bits are zero, so a count cut to 32 bits would make this full
  // table look empty.
  huge.rows = "4294967296";
  TableState trigger;
  trigger.trigger = true;
  TableState populatedTrigger = populated;
  populatedTrigger.trigger = true;
  TableState secondary;
  secondary.nonUniqueIndex = true;
  TableState unreadable;
  unreadable.triggersUnreadable = true;
  TableState foreign;
  foreign.foreignKey = true;
  const struct Case {
    const char* name;
    // An empty text leaves the choice to the validation. The upper and mixed case names in the
    // table check that case is ignored, as "MLOAD" must come out as "mload".
    const char* utility;
    // As the cases use it: 1 appends, 2 inserts, 3 updates.
    int32_t disposition;
    // 0 commits every chunk and 1 at the end of the task; 2 is refused with 2840.
    int32_t commit;
    bool updateEmpty;
    // Decides the update at the end of the task: refused with 3076 on 11, done by fastload with
    // the sequence column on 12.
    int32_t version;
    TableState table;
    bool proceed;
    // Compared, like the sequence flag, only when the case proceeds; refused cases fill in "" and
    // false.
    const char* chosen;
    bool sequence;
    std::vector<Written> messages;
  } cases[] = {
      {"mload insert clean", "MLOAD", 2, 0, false, 13, clean, true, "mload", false,
       {{2089, 0, {3055}}}},
      {"none append populated", "", 1, 0, false, 13, populated, true, "fastload", true, {}},
      {"none append 2^32 rows", "", 1, 1, false, 13, huge, true, "fastload", true, {}},
      {"none append clean", "", 1, 0, false, 13, clean, true, "fastload", false, {}},
      {"none append trigger", "", 1, 0, false, 13, trigger, true, "fastload", true,
       {{2089, 0, {2120}}}},
      {"none insert foreign key", "", 2, 1, false, 13, foreign, true, "fastload", true,
       {{2089, 0, {2805}}}},
      {"none append triggers unreadable", "", 1, 0, false, 13, unreadable, true, "fastload", true,
       {{2089, 0, {2134, 9002}}}},
      {"fastload append populated trigger", "fastload", 1, 0, false, 13, populatedTrigger, false,
       "", false, {{3068, 2, {2120}}}},
      {"FastLoad insert secondary index", "FastLoad", 2, 0, false, 13, secondary, false, "",
       false, {{2809, 2, {}}}},
      {"fastload update", "fastload", 3, 1, false, 13, clean, false, "", false, {{3069, 2, {}}}},
      {"tpump end of task", "tpump", 1, 1, false, 13, clean, false, "", false, {{3085, 2, {}}}},
      {"tpump every chunk", "tpump", 2, 0, false, 13, populatedTrigger, true, "tpump", false, {}},
      {"tpump update without columns", "tpump", 3, 0, true, 13, clean, false, "", false,
       {{3063, 2, {}}}},
      {"none update end of task on 11", "", 3, 1, false, 11, clean, false, "", false,
       {{3076, 2, {}}}},
      {"none update end of task on 12", "", 3, 1, false, 12, clean, true, "fastload", true, {}},
      {"none update every chunk", "", 3, 0, false, 13, clean, true, "mload", false, {}},
      {"none update trigger", "", 3, 0, false, 13, trigger, false, "", false, {{2120, 2, {}}}},
      {"none update without columns", "", 3, 1, true, 13, clean, false, "", false,
       {{3063, 2, {}}}},
      {"mload append non-unique index", "mload", 1, 0, false, 13, secondary, true, "mload", false,
       {}},
      {"mload append end of task populated", "mload", 1, 1, false, 13, populated, false, "",
       false, {{3068, 2, {}}}},
      {"mload update every chunk", "mload", 3, 0, false, 13, clean, true, "mload", false, {}},
      {"commit every n records", "", 1, 2, false, 13, clean, false, "", false, {{2840, 2, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each case, so no answer or asked text carries over from the one before.
    Harness harness;
    harness.connect();
    script(harness.script, c.table);
    KeepingWriter writer;
    // A disposition, a commit kind and a version are all plain integers here, so a swapped pair
    // would compile; keep the order in step with the constructor.
    TeradataValidation validation(&harness.connection, c.disposition, "sales.items", c.utility,
                                  c.commit, c.version, c.updateEmpty);
    const TeradataValidation::Outcome& outcome = validation.validate(writer);
    EXPECT_EQ(outcome.proceed, c.proceed);
    if (c.proceed) {
      // Compares the characters; the utility is a C string, and comparing pointers would prove
      // nothing.
      EXPECT_STREQ(outcome.utility, c.chosen);
      EXPECT_EQ(outcome.sequenceColumn, c.sequence);
    }
    const std::vector<Written> written = summary(writer.messages);
    // The list is compared as a whole, so a missing, extra or reordered message fails the case.
    // The actual list is printed, since a false alone would not show which number differs.
    EXPECT_TRUE(written == c.messages) << describe(written);
  }
}

// The two kinds of question treat the name differently: the row count uses "items" as given, while
// the dictionary query needs a database name and takes "sales" from the answer to "select
// database".
TEST(TeradataValidation, ATableNameWithoutDatabaseIsCountedInTheCurrentOne) {
  Harness harness;
  harness.connect();
  TableState populated;
  populated.rows = "3";
  script(harness.script, populated);
  KeepingWriter writer;
  TeradataValidation validation(&harness.connection, 1, "items", "fastload", 0, 13, false);
  // Three rows are enough to refuse an append by an explicitly named fastload.
  EXPECT_FALSE(validation.validate(writer).proceed);
  bool counted = false;
  for (const std::string& text : harness.script.asked) {
    counted = counted || text == "select count(*) from items";
    // The blank after the name selects the first view; "dbc.triggersx" does not match.
    if (text.find("dbc.triggers ") != std::string::npos) {
      EXPECT_NE(text.find("databasename='sales' and tablename='items'"), std::string::npos)
          << text;
    }
  }
  EXPECT_TRUE(counted);
}

// Both values are blank in the first block, and 2399 for the user name must win over 2398 for the
// password. The later blocks let the logon itself answer, first with a warning and then with an
// error.
TEST(TeradataConnection, LogonChecksUserNameThenPassword) {
  {
    Harness harness(" \t ", "   ");
    try {
      harness.connect();
      // Reached only if connect returns normally. It records a failure, without which a missing
      // exception would pass unnoticed.
      ADD_FAILURE() << "no failure";
    } catch (const ExceptionWithStatus& e) {
      EXPECT_EQ(e.getStatusMessage().getMessageId(), 2399);
    }
    // The check comes before any session is created, so none is left behind.
    EXPECT_EQ(harness.connection.getSession(), nullptr);
  }
  {
    Harness harness("u", " \t");
    try {
      harness.connect();
      ADD_FAILURE() << "no failure";
    } catch (const ExceptionWithStatus& e) {
      EXPECT_EQ(e.getStatusMessage().getMessageId(), 2398);
    }
  }
  {
    // A warning from the logon passes silently; the password goes untrimmed.
    Harness harness("u", " secret ");
    // Set between construction and connect, since the session reads the severity at logon.
    harness.script.logonSeverity = 1;
    harness.connect();
    EXPECT_TRUE(harness.connection.isConnected());
    // Shows that the scrambled password is restored exactly, with both blanks, before it reaches
    // the session. Blanks are disregarded only in deciding whether a password was given.
    EXPECT_EQ(harness.script.loggedOnPassword, " secret ");
    EXPECT_TRUE(harness.writer.messages.empty());
  }
  {
    Harness harness;
    harness.script.logonSeverity = 2;
    try {
      harness.connect();
      ADD_FAILURE() << "no failure";
    } catch (const ExceptionWithStatus& e) {
      // The status of the session reaches the caller with its own number, not wrapped in another
      // message.
      EXPECT_EQ(e.getStatusMessage().getMessageId(), 9000);
    }
    EXPECT_FALSE(harness.connection.isConnected());
  }
}

TEST(TeradataConnection, AnswersItsTypesSchemaAndColumnProposals) {
  Harness harness;
  harness.connect();
  // Blanks and tabs around the name must be removed, or it would not match names in later queries.
  harness.script.answers = {{"select database", {"  SALES \t"}}};
  EXPECT_EQ(harness.connection.getCurrentSchema(), "SALES");
  // Two rows for a question with one answer are an error, 1958; the first row is not silently
  // taken.
  harness.script.answers = {{"select database", {"a", "b"}}};
  try {
    harness.connection.getCurrentSchema();
    ADD_FAILURE() << "no failure";
  } catch (const ExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getMessageId(), 1958);
  }
  std::vector<ColumnTypeDescription> types;
  harness.connection.getColumnTypeDescription(types);
  // An assertion, because the fixed positions 9 and 6 are read next and a shorter list would be
  // read past its end.
  ASSERT_EQ(types.size(), 15u);
  EXPECT_EQ(types[9].getTypeName(), "LONG VARCHAR");
  EXPECT_EQ(types[9].getLengthValue(), 4000);
  EXPECT_EQ(types[6].getTypeName(), "DECIMAL");
  EXPECT_FALSE(types[6].omitsPrecision());

  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateFixedChar(8, 7);
  std::unique_ptr<ValueFormat> text(creator->getValueFormat());
  ColumnInformation column("c");
  // A fixed character value is proposed as VARCHAR of 32000, not as a column of the value's own
  // length.
  harness.connection.getColumnInformation("c", *text, 1, column);
  ASSERT_NE(column.getColumnFormat(), nullptr);
  EXPECT_EQ(column.getColumnFormat()->getDataType()->getTypeName(), "VARCHAR");
  EXPECT_EQ(column.getColumnFormat()->getLength(), 32000);
  EXPECT_TRUE(column.isNullable());
  creator->designateBit(3);
  std::unique_ptr<ValueFormat> bit(creator->getValueFormat());
  // The column object still holds the VARCHAR proposal from above, so the null format shows that
  // an unsupported value type clears the old proposal and does not leave it in place.
  harness.connection.getColumnInformation("b", *bit, 0, column);
  EXPECT_EQ(column.getColumnFormat(), nullptr);

  TeradataDatabaseDriver driver;
  EXPECT_TRUE(driver.getDataSourceNames().empty());
}

// A refused list query is repeated on the view whose name ends in x. Only when that fails too does
// the caller see an error.
TEST(TeradataCatalogue, ListsFallBackToTheRestrictedViews) {
  Harness harness;
  harness.connect();
  // The x entry has to come first, because "dbc.databases" is contained in its text and would
  // refuse both queries.
  harness.script.answers = {{"dbc.databasesx", {" SALES ", "dbc"}}, {"dbc.databases", {}, 2}};
  std::unique_ptr<SchemaListSqlStatement> schemas(
      harness.connection.createSchemaListSqlStatement());
  KeepingWriter writer;
  schemas->execute(writer);
  std::vector<std::string> names;
  schemas->getSchemaNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"SALES", "dbc"}));
  // The first refusal was made good by the second view, so nothing is reported about it.
  EXPECT_TRUE(writer.messages.empty());

  harness.script.answers = {{"dbc.databasesx", {}, 2}, {"dbc.databases", {}, 2}};
  std::unique_ptr<SchemaListSqlStatement> failing(
      harness.connection.createSchemaListSqlStatement());
  try {
    failing->execute(writer);
    ADD_FAILURE() << "no failure";
  } catch (const ExceptionWithStatus& e) {
    // The failure of the last view tried is the one thrown. The table organisation does it the
    // other way round and leads with the first.
    EXPECT_EQ(e.getStatusMessage().getArguments().at(0),
              "failed: select Databasename from dbc.databasesx");
  }

  const struct {
    int32_t type;
    // Type 1 asks for tables and 2 for views; 3 matches neither and gives an empty literal, so the
    // query stays valid.
    const char* kind;
  } kinds[] = {{1, "'T'"}, {2, "'V'"}, {3, "''"}};
  for (const auto& k : kinds) {
    harness.script.asked.clear();
    harness.script.answers = {{"dbc.tables ", {"  items "}}};
    std::unique_ptr<TableListForSchemaAndTableTypeSqlStatement> tables(
        harness.connection.createTableListForSchemaAndTableTypeSqlStatement("O'NEIL", k.type));
    tables->execute(writer);
    names.clear();
    tables->getTableNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"items"});
    // One query only: when the first view answers, the restricted one is not asked.
    ASSERT_EQ(harness.script.asked.size(), 1u);
    // The apostrophe in O'NEIL is doubled, as SQL requires inside a literal; undoubled it would
    // end the literal early.
    EXPECT_EQ(harness.script.asked[0],
              std::string("select tablename from dbc.tables where databasename='O''NEIL' and "
                          "tablekind=") + k.kind);
  }
}

// A check has three results, found, absent and unknown, and a refused dictionary must not be taken
// for an absent trigger or index. The same objects are asked again under changing scripts, so the
// test also shows that results are not kept from one call to the next.
TEST(TeradataTableOrganization, AsksTheViewThenItsRestrictedTwin) {
  Harness harness;
  harness.connect();
  KeepingWriter writer;
  // The first view refused, the restricted one answers: no failure is kept.
  harness.script.answers = {{"dbc.triggersx", {"t"}}, {"dbc.triggers ", {}, 2}};
  TeradataTableOrganization organization(&harness.connection, "sales.items");
  EXPECT_EQ(organization.checkTriggers(writer), TeradataTableOrganization::kFound);
  // The refusal of the first view must be forgotten once the second has answered, or a caller
  // would report a failure that did no harm.
  EXPECT_EQ(organization.getLastFailure(), nullptr);
  // Both refused: unknown, the first failure leads with the second attached.
  harness.script.answers = {{"dbc.triggers", {}, 2}};
  EXPECT_EQ(organization.checkTriggers(writer), TeradataTableOrganization::kUnknown);
  ASSERT_NE(organization.getLastFailure(), nullptr);
  // The text is compared exactly, with the two blanks before "where": this is the plain view's
  // query.
  EXPECT_EQ(organization.getLastFailure()->getArguments().at(0),
            "failed: select triggername from dbc.triggers  where databasename='sales' and "
            "tablename='items'");
  ASSERT_EQ(organization.getLastFailure()->getAssociatedMessages().size(), 1u);
  // A non-unique secondary index is an index but not a unique one.
  harness.script.answers = {{"uniqueflag", {}}, {"indexnumber <> 1", {"S"}}};
  EXPECT_EQ(organization.checkIndexes(writer), TeradataTableOrganization::kFound);
  EXPECT_EQ(organization.checkUniqueIndexes(writer), TeradataTableOrganization::kAbsent);
  // Primary key first, the primary index when there is none; names trimmed.
  std::vector<std::string> columns;
  harness.script.answers = {{"indextype='k'", {" id ", "day"}}};
  organization.getPrimaryIndexColumns(columns, writer);
  EXPECT_EQ(columns, (std::vector<std::string>{"id", "day"}));
  harness.script.answers = {{"indextype='k'", {}}, {"indexnumber=1", {"code  "}}};
  // The vector still holds "id" and "day" from the call before; the result must be "code" alone,
  // so the method replaces its contents.
  organization.getPrimaryIndexColumns(columns, writer);
  EXPECT_EQ(columns, std::vector<std::string>{"code"});
  harness.script.answers = {{"dbc.indices", {}, 2}};
  // Unlike the checks, this method has no unknown result to return and throws when the dictionary
  // cannot be read. The output is emptied even then, so "code" does not survive as a stale answer.
  EXPECT_THROW(organization.getPrimaryIndexColumns(columns, writer), ExceptionWithStatus);
  EXPECT_TRUE(columns.empty());
  // Apostrophes in names are doubled in the literals.
  harness.script.asked.clear();
  // No entries means that queries succeed without rows, and the first text asked is all that
  // matters here.
  harness.script.answers.clear();
  TeradataTableOrganization quoted(&harness.connection, "o'db.it'em");
  quoted.checkForeignKeys(writer);
  ASSERT_FALSE(harness.script.asked.empty());
  EXPECT_EQ(harness.script.asked[0],
            "select childkeycolumn from dbc.all_ri_children where ChildDb='o''db' and "
            "ChildTable='it''em'");
}

TEST(TeradataStatements, EstimatesRowsInSixtyFourBitsAndTruncatesByDelete) {
  Harness harness;
  harness.connect();
  KeepingWriter writer;
  std::unique_ptr<ReadSqlStatement> reading(harness.connection.createStatementToRead(false, true));
  // Starts at -1 to show that a call that returns false still sets the output to 0.
  int64_t rows = -1;
  EXPECT_FALSE(reading->getEstimatedRowCount(rows, writer));
  EXPECT_EQ(rows, 0);
  // Without a table name there is nothing to count, so no query may be sent.
  EXPECT_TRUE(harness.script.asked.empty());
  reading->setTableName("sales.items");
  // Each part of the name is quoted by itself, since quoting "sales.items" as a whole would name
  // one object with a dot in it. The blanks around the number must not prevent its parsing.
  harness.script.answers = {{"select count(*) from \"sales\".\"items\"", {" 4294967296 "}}};
  EXPECT_TRUE(reading->getEstimatedRowCount(rows, writer));
  EXPECT_EQ(rows, 4294967296LL);
  harness.script.answers = {{"select count(*)", {"many"}}};
  // A text that is no number gives no estimate, and the 4294967296 from the call before is reset
  // to 0.
  EXPECT_FALSE(reading->getEstimatedRowCount(rows, writer));
  EXPECT_EQ(rows, 0);

  std::unique_ptr<WriteSqlStatement> writing(harness.connection.createStatementToWrite(0, 2));
  writing->setTableNameAndColumns("sales.items", {"id"});
  // Cleared so that the comparison below sees only what truncateTable sends.
  harness.script.asked.clear();
  harness.script.answers.clear();
  writing->truncateTable(writer);
  // No blank follows "from"; the opening quote separates the words. A script entry must therefore
  // end at "from", as the next one does.
  EXPECT_EQ(harness.script.asked, std::vector<std::string>{"delete from\"sales\".\"items\""});
  harness.script.answers = {{"delete from", {}, 2}};
  try {
    writing->truncateTable(writer);
    ADD_FAILURE() << "no failure";
  } catch (const ExceptionWithStatus& e) {
    const StatusMessage message = e.getStatusMessage();
    EXPECT_EQ(message.getMessageId(), 2337);
    ASSERT_EQ(message.getAssociatedMessages().size(), 1u);
    // 9001 comes from the request's execute, which shows that the truncation runs through a
    // request. Its status is attached to 2337, so the cause stays available.
    EXPECT_EQ(message.getAssociatedMessages()[0]->getMessageId(), 9001);
  }
}

}  // namespace TALVANE_UNITY_ID
