// Write statements over the stand-in DBMS: insert texts and counts, positional columns of an SQL
// target, the update-or-insert checks, the commit rhythm of the commit modes, and the end of a
// cancelled or failed write.
#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/WriteSqlStatement.h"
#include "common/DatabaseIo/tests/KeepingMessageWriter.h"
#include "common/DatabaseIo/tests/StandInDbms.h"

namespace TALVANE_UNITY_ID {

DatabaseConnectionParameters parameters() {
  DatabaseConnectionParameters p;
  p.connectionName = "conn";
  p.databaseName = "db";
  p.userName = "SCOTT";
  return p;
}

// Both texts are keys under which the harness registers results, so they have to match the
// generated statements letter for letter, including the two blanks after the first select.
const char kSourceText[] = "select  * from \"s\".\"src\"";
const char kTargetText[] = "select \"c1\", \"c2\", \"c3\" from \"s\".\"t\"";

// Records of three 4-byte character fields read from the stand-in, and a connection whose table
// s.t has the columns c1, c2 and c3.
class WriteHarness {
 public:
  explicit WriteHarness(int rows, int32_t rowsPerBlock = 10000) {
    int32_t kind = 0;
    connection.connect(parameters(), kind, writer);
    connection.setExecutionEnvironment(run.get());
    standin::Result source{{{"c1", 4, false}, {"c2", 4, false}, {"c3", 4, false}}, {}};
    for (int i = 0; i < rows; ++i) {
      // Row 1 alone has a second value that fills its four characters, which is what the tests of
      // cut values rely on. The row number in the first field fits as long as there are at most
      // 10000 rows.
      source.rows.push_back({std::to_string(i), i == 1 ? "abcd" : "x", "y"});
    }
    connection.results()[kSourceText] = source;
    connection.results()[kTargetText] = {
        {{"c1", 4, false}, {"c2", 4, false}, {"c3", 4, false}}, {}};
    reader.reset(connection.createStatementToRead(false, false));
    reader->setTableName("s.src");
    reader->execute(writer);
    // A record is 3 fields of 4 bytes, so the area holds 10000 records of 12 bytes. Larger sources
    // take several rounds of the loop, which ends at the first read that delivers no record.
    std::vector<unsigned char> area(12 * 10000);
    for (;;) {
      uint32_t bytes = 0;
      uint32_t records = 0;
      reader->readIntoBuffer(area.data(), static_cast<uint32_t>(area.size()), bytes, records,
                             writer);
      if (records == 0) break;
      data.insert(data.end(), area.begin(), area.begin() + bytes);
    }
    // Set after the source has been read, so a small block such as 300 rows shapes the writing
    // under test and not the reading above.
    connection.scripts().maximumRows = rowsPerBlock;
  }
  // A write statement over the records' descriptor and layout.
  std::unique_ptr<standin::WriteStatement> statement(int32_t disposition = 0) {
    auto* made = static_cast<standin::WriteStatement*>(
        connection.createStatementToWrite(0, disposition));
    made->setRecordDescriptor(reader->getRecordDescriptor());
    made->setRecordLayout(reader->getRecordLayout());
    return std::unique_ptr<standin::WriteStatement>(made);
  }
  int commits() const {
    int n = 0;
    // The const_cast lets this const method call executed(). A text counts if it is exactly
    // "commit", so a rollback or a truncate adds nothing.
    for (const auto& text : const_cast<standin::Connection&>(connection).executed()) {
      n += text == "commit";
    }
    return n;
  }

  // Members are destroyed in reverse order: the reader goes before the connection that created it,
  // and the connection before the environment and the writer it was given.
  standin::RunEnvironment run;
  standin::RecordingMessageWriter writer;
  standin::Connection connection{standin::Profile::Oracle};
  std::unique_ptr<ReadSqlStatement> reader;
  std::vector<unsigned char> data;
};

TEST(WriteSqlStatement, WritesRecordsIntoATableAndReportsTheCounts) {
  WriteHarness h(5);
  // Disposition 2 is what makes the truncate of the target appear among the executed texts checked
  // below.
  auto statement = h.statement(2);
  statement->setTableNameAndColumns("s.t", {"c1", "c2", "c3"});
  EXPECT_EQ(statement->getSqlText(), "insert into \"s\".\"t\" (\"c1\", \"c2\", \"c3\") values (?, ?, ?)");
  statement->execute(h.writer);
  statement->setCommitMode(1, 0, 0);
  statement->prepareTarget(h.writer);
  EXPECT_EQ(statement->writeRecords(h.data.data(), static_cast<uint32_t>(h.data.size()), h.writer),
            5u);
  statement->onEndOfInput();
  statement->endWriting(h.writer);
  statement->close();
  statement->reportWriteCounts(h.writer);
  const auto& executed = h.connection.executed();
  EXPECT_NE(std::find(executed.begin(), executed.end(), "truncate table \"s\".\"t\""),
            executed.end());
  EXPECT_EQ(h.commits(), 1);
  const auto rows = h.connection.scripts().tables["s.t"];
  ASSERT_EQ(rows.size(), 5u);
  // Fields have a fixed width, so "1" arrives padded with blanks to four characters, while "abcd"
  // fills its field.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"1   ", "abcd", "y   "}));
  const auto messages = h.writer.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, 2751);
  EXPECT_EQ(messages[0].arguments, (std::vector<std::string>{"5", "db", "s.t", "5", "0"}));
  EXPECT_EQ(messages[0].severity, 0);  // a clean load is no failed run
}

TEST(WriteSqlStatement, AnSqlTargetBindsPositionalColumnsAndReportsCutValues) {
  WriteHarness h(3);
  // The second parameter takes 2 characters, so "abcd" in row 1 is cut. The padded "x" of the
  // other rows brings no report, and all 3 rows still count as loaded.
  h.connection.scripts().valueLimits[":2"] = 2;
  auto statement = h.statement();
  statement->setSqlText("insert into t values (?, ?, ?)");
  statement->execute(h.writer);
  const ColumnList& columns = statement->getTargetColumns(h.writer);
  ASSERT_EQ(columns.getColumnCount(), 3);
  for (int32_t n = 1; n <= 3; ++n) {
    // The SQL text names no columns, so they are called by position, ":1" to ":3", and carry no
    // description from the DBMS.
    EXPECT_EQ(columns.getColumnInformation(n).getName(), ":" + std::to_string(n));
    EXPECT_FALSE(columns.getColumnInformation(n).isDescribed());
  }
  statement->setCommitMode(1, 0, 0);
  statement->writeRecords(h.data.data(), static_cast<uint32_t>(h.data.size()), h.writer);
  statement->endWriting(h.writer);
  statement->reportWriteCounts(h.writer);
  const auto messages = h.writer.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].id, 2039);
  EXPECT_EQ(messages[0].arguments, (std::vector<std::string>{"insert into t values (?, ?, ?)"}));
  EXPECT_EQ(messages[1].id, 2752);
  EXPECT_EQ(messages[1].arguments,
            (std::vector<std::string>{"3", "3", "0", "insert into t values (?, ?, ?)"}));
}

TEST(WriteSqlStatement, TheValueReportShowsTheFieldValue) {
  WriteHarness h(3);
  h.connection.scripts().valueLimits[":2"] = 2;
  auto statement = h.statement();
  statement->setSqlText("insert into t values (?, ?, ?)");
  statement->execute(h.writer);
  statement->setCommitMode(1, 0, 0);
  // This writer keeps whole messages, so the associated message and the record information can be
  // examined, not just ids and arguments.
  standin::KeepingMessageWriter writer;
  statement->writeRecords(h.data.data(), static_cast<uint32_t>(h.data.size()), writer);
  ASSERT_EQ(writer.kept.size(), 1u);
  ASSERT_EQ(writer.kept[0].getAssociatedMessages().size(), 1u);
  const StatusMessage* value = writer.kept[0].getAssociatedMessages()[0];
  EXPECT_EQ(value->getMessageId(), 2040);
  // The value is shown as the hexadecimal bytes of "abcd" (61 62 63 64), followed by the source
  // field and the target parameter.
  EXPECT_EQ(value->getArguments(), (std::vector<std::string>{"X'61626364'", "c2", ":2"}));
  EXPECT_NE(writer.kept[0].getRecordInformation(), nullptr);
}

TEST(WriteSqlStatement, ChecksTheUpdateAndInsertLists) {
  const struct {
    bool caseSensitive;
    std::vector<std::string> keys;
    std::vector<std::string> mapped;
    std::vector<std::string> update;
    std::vector<std::string> insert;
    std::vector<int> ids;
    // Key columns are dropped from the update list and the rest follows the order of the mapped
    // columns: with keys k and j, {"b", "k", "a"} becomes {"a", "b"}. If only keys were listed,
    // nothing remains and 2688 is reported. A column mapped three times gives 2697 twice, once per
    // repetition.
    std::vector<std::string> remainingUpdate;
  } cases[] = {
      {true, {"k"}, {"k", "a"}, {"k"}, {"k", "a"}, {2688}, {}},
      {true, {"k"}, {"k", "a", "a"}, {"a"}, {}, {2697}, {"a"}},
      {true, {"k"}, {"k", "a", "a", "a"}, {"a"}, {}, {2697, 2697}, {"a"}},
      {true, {}, {"k", "a"}, {"a"}, {}, {2689}, {"a"}},
      {true, {"k"}, {"a"}, {"a"}, {"a"}, {2691}, {"a"}},
      {true, {"k"}, {"k"}, {"b"}, {}, {2690}, {"b"}},
      {true, {"k"}, {"k"}, {}, {}, {2693}, {}},
      {false, {"NAME"}, {"NAME", "b"}, {"name"}, {}, {2688}, {}},
      {true, {"NAME"}, {"NAME", "name"}, {"name"}, {}, {}, {"name"}},
      {true, {"k", "j"}, {"k", "j", "a", "b"}, {"b", "k", "a"}, {}, {}, {"a", "b"}},
  };
  for (const auto& c : cases) {
    WriteHarness h(0);
    // Case sensitivity decides whether "name" is the key "NAME": if names are not case sensitive
    // it is dropped as a key, otherwise it stays as a column of its own.
    h.connection.setNamesCaseSensitive(c.caseSensitive);
    h.connection.scripts().keyColumns["s.t"] = c.keys;
    auto statement = h.statement();
    statement->setTableNameAndColumns("s.t", c.mapped);
    // The keys have to be scripted before this call and found before the validation, which
    // compares the lists with them.
    statement->findKeyColumns(h.writer);
    std::vector<std::string> update = c.update;
    std::vector<StatusMessage> messages;
    statement->validateUpsertColumns(update, c.insert, messages);
    std::vector<int> ids;
    for (const auto& m : messages) ids.push_back(m.getMessageId());
    EXPECT_EQ(ids, c.ids) << c.mapped.size() << " " << c.update.size();
    EXPECT_EQ(update, c.remainingUpdate);
  }
}

TEST(WriteSqlStatement, AllFindingsComeInOneError) {
  WriteHarness h(0);
  h.connection.setNamesCaseSensitive(true);
  h.connection.scripts().keyColumns["s.t"] = {"c1"};
  // The repeated c2 changes the select text, so the result registered by the harness would not be
  // found for it.
  h.connection.results()["select \"c2\", \"c2\", \"c3\" from \"s\".\"t\""] = {
      {{"c2", 4, false}, {"c2", 4, false}, {"c3", 4, false}}, {}};
  auto statement = h.statement();
  try {
    statement->setTableNameAndColumnLists("s.t", {"c2", "c2", "c3"}, {"c1"}, {}, h.writer);
    FAIL() << "the lists were taken";
  } catch (const ExceptionWithStatus& e) {
    const StatusMessage message = e.getStatusMessage();
    // The first finding is the message thrown and the other two hang on it: c2 is mapped twice,
    // the update list holds just the key c1, and that key is not mapped.
    EXPECT_EQ(message.getMessageId(), 2697);
    ASSERT_EQ(message.getAssociatedMessages().size(), 2u);
    EXPECT_EQ(message.getAssociatedMessages()[0]->getMessageId(), 2688);
    EXPECT_EQ(message.getAssociatedMessages()[1]->getMessageId(), 2691);
  }
  auto good = h.statement();
  good->setTableNameAndColumnLists("s.t", {"c1", "c2", "c3"}, {"c3", "c2"}, {"c1"}, h.writer);
  EXPECT_EQ(good->getUpdateColumns(), (std::vector<std::string>{"c2", "c3"}));
  EXPECT_EQ(good->getSqlText(), "upsert \"s\".\"t\" update \"c2\" \"c3\" insert \"c1\"");
}

TEST(WriteSqlStatement, CommitsByItsMode) {
  // With an interval of 1000 the fourth block is cut to 100 rows so that the commit falls exactly
  // on row 1000 (300 + 300 + 300 + 100). The last 200 rows are committed at the end, which makes
  // 2. With an interval of 300 the last block already ends on a commit, so the end adds none to
  // the 4.
  const struct {
    int32_t mode;
    uint64_t interval;
    // Separates the two cases of mode 0: with 1 every block is committed, with 0 the statement
    // sends no commit at all.
    int32_t option;
    std::vector<uint32_t> chunks;
    int commits;
  } cases[] = {
      // Blocks of 300 rows, 1200 rows in all.
      {2, 1000, 0, {300, 300, 300, 100, 200}, 2},
      {2, 300, 0, {300, 300, 300, 300}, 4},
      {0, 0, 1, {300, 300, 300, 300}, 4},
      {0, 0, 0, {300, 300, 300, 300}, 0},
      {1, 0, 0, {300, 300, 300, 300}, 1},
  };
  for (const auto& c : cases) {
    WriteHarness h(1200, 300);
    auto statement = h.statement();
    statement->setTableNameAndColumns("s.t", {"c1", "c2", "c3"});
    statement->execute(h.writer);
    statement->setCommitMode(c.mode, c.interval, c.option);
    EXPECT_EQ(statement->commitsOnlyAtEnd(), c.mode == 1);
    EXPECT_EQ(statement->writeRecords(h.data.data(), static_cast<uint32_t>(h.data.size()),
                                      h.writer),
              1200u);
    statement->endWriting(h.writer);
    EXPECT_EQ(statement->chunks(), c.chunks) << c.mode << " " << c.interval;
    EXPECT_EQ(h.commits(), c.commits) << c.mode << " " << c.interval << " " << c.option;
    EXPECT_EQ(statement->getLoadedRowCount(), 1200u);
  }
}

TEST(WriteSqlStatement, ACancelWithAutocommitOffRollsBackToTheLastCommit) {
  WriteHarness h(1200, 300);
  auto statement = h.statement();
  statement->setTableNameAndColumns("s.t", {"c1", "c2", "c3"});
  statement->execute(h.writer);
  statement->setCommitMode(2, 500, 0);
  const uint32_t half = 600 * 12;
  // These 600 rows go out as 300, 200 and 100, with a commit after row 500. The cancel leaves the
  // last 100 uncommitted, so endWriting rolls them back and the report says 500, not 600.
  statement->writeRecords(h.data.data(), half, h.writer);
  statement->finish(0);
  EXPECT_EQ(statement->writeRecords(h.data.data() + half, half, h.writer), 0u);
  statement->endWriting(h.writer);
  statement->reportWriteCounts(h.writer);
  EXPECT_EQ(h.connection.executed().back(), "rollback");
  EXPECT_EQ(h.commits(), 1);
  const auto messages = h.writer.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].arguments, (std::vector<std::string>{"500", "db", "s.t", "500", "0"}));
}

TEST(WriteSqlStatement, AFailedExecutionEndsTheWriting) {
  WriteHarness h(1200, 300);
  // Two blocks of 300 succeed and, in this mode, are committed at once. The third execution fails
  // and the fourth block is not tried, so 600 rows remain and the failure is reported before the
  // counts.
  h.connection.scripts().failingExecution = 3;
  auto statement = h.statement();
  statement->setTableNameAndColumns("s.t", {"c1", "c2", "c3"});
  statement->execute(h.writer);
  statement->setCommitMode(0, 0, 1);
  statement->writeRecords(h.data.data(), static_cast<uint32_t>(h.data.size()), h.writer);
  EXPECT_TRUE(statement->isFinished());
  EXPECT_EQ(statement->chunks().size(), 2u);
  statement->endWriting(h.writer);
  statement->reportWriteCounts(h.writer);
  const auto messages = h.writer.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].id, 9995);
  EXPECT_EQ(messages[1].arguments, (std::vector<std::string>{"600", "db", "s.t", "600", "0"}));
}

TEST(WriteSqlStatement, RefusesWhatWouldNeverEnd) {
  WriteHarness h(2);
  auto statement = h.statement();
  statement->setTableNameAndColumns("s.t", {"c1", "c2", "c3"});
  statement->execute(h.writer);
  // An interval of 0 would never be reached.
  try {
    statement->setCommitMode(2, 0, 0);
    FAIL() << "an interval of 0 was taken";
  } catch (const ExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getMessageId(), 2841);
  }
  // The refused mode leaves the statement usable, so a valid one can still be set.
  statement->setCommitMode(1, 0, 0);
  // A record the binding cannot take (here: cut short) ends the writing instead of looping.
  EXPECT_EQ(statement->writeRecords(h.data.data(), 5, h.writer), 0u);
  EXPECT_TRUE(statement->isFinished());
  const auto messages = h.writer.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, 2520);
  EXPECT_EQ(messages[0].arguments, (std::vector<std::string>{"db", "s.t"}));
  EXPECT_EQ(statement->writeRecords(h.data.data(), 0, h.writer), 0u);
}

TEST(WriteSqlStatement, RefusesOperationsItDoesNotHave) {
  WriteHarness h(0);
  auto statement = h.statement();
  // A write statement needs its columns along with the table, so the plain setter that the reader
  // uses dies here. EXPECT_DEATH runs the call in a child process, which leaves the statement
  // intact for the next check.
  EXPECT_DEATH(statement->setTableName("t"), "191 in HalvornEngine");
  EXPECT_DEATH(statement->setCommitMode(3, 0, 0), "973 in HalvornEngine");
}

}  // namespace TALVANE_UNITY_ID
