// Partitioned reads over the stand-in DBMS: the concurrency level from the environment, the
// limit on running partitions, the one empty last buffer, and a failing partition.
#include "common/DatabaseIo/PartitionedReadSqlStatement.h"
#include "common/DatabaseIo/tests/KeepingMessageWriter.h"
#include "common/DatabaseIo/tests/StandInDbms.h"

namespace TALVANE_UNITY_ID {

// Reads a table split into partitions and checks how many run at once, in what order rows arrive,
// how the end is marked and what a failing partition leaves behind. The concurrency level comes
// from the process environment, so a test that needs a certain level sets it before it creates a
// statement. Executing the statement settles whether the read is partitioned. A consumer is
// started before the read so that buffers are emptied while others are filled, and it is joined
// before the buffers and marks are examined.
class ScopedLevel {
 public:
  explicit ScopedLevel(const char* value) {
    if (value == nullptr) {
      unsetenv("TLV_DBIO_PARTITIONED_READ_CONCURRENCY_LEVEL");
    } else {
      setenv("TLV_DBIO_PARTITIONED_READ_CONCURRENCY_LEVEL", value, 1);
    }
  }
  // Unsets the variable whatever it held before, so the next test starts from the default level.
  ~ScopedLevel() { unsetenv("TLV_DBIO_PARTITIONED_READ_CONCURRENCY_LEVEL"); }
};

// Only a whole positive number that fits an int32_t counts; anything else gives the default 3.
// "4x" is not read as 4, and 2147483648 is one more than the largest int32_t.
TEST(PartitionedReadSqlStatement, TakesItsConcurrencyLevelFromTheEnvironment) {
  const struct {
    const char* value;
    int32_t level;
  } cases[] = {{nullptr, 3}, {"5", 5},  {"0", 3},          {"-2", 3},
               {"abc", 3},   {"4x", 3}, {"2147483648", 3}, {"1", 1}};
  for (const auto& c : cases) {
    ScopedLevel level(c.value);
    standin::Connection connection(standin::Profile::Oracle);
    standin::PartitionedStatement statement(&connection, false);
    EXPECT_EQ(statement.getConcurrencyLevel(), c.level) << (c.value ? c.value : "(unset)");
  }
}

// A table of partitions P1..Pn of 20 rows each (partition p's rows "p-i").
struct PartitionedTable {
  // Partitions count from 1, so the default 0 for the failing one matches none.
  PartitionedTable(int partitions, int failing = 0) {
    DatabaseConnectionParameters p;
    p.connectionName = "conn";
    p.databaseName = "db";
    int32_t kind = 0;
    connection.connect(p, kind, writer);
    connection.setExecutionEnvironment(run.get());
    connection.scripts().partitionedReads = true;
    // Makes each partition last a while, so that several really overlap and the limit is put to
    // the test.
    connection.scripts().partitionDelay = 20;
    std::vector<std::string> texts;
    // Has the column but no rows, so any row a test receives must have come from a partition's own
    // query.
    standin::Result whole{{{"V", 6, false}}, {}};
    for (int part = 1; part <= partitions; ++part) {
      const std::string text = "select * from t partition (P" + std::to_string(part) + ")";
      texts.push_back(text);
      standin::Result result{{{"V", 6, false}}, {}};
      for (int i = 0; i < 20; ++i) {
        result.rows.push_back({std::to_string(part) + "-" + std::to_string(i)});
      }
      // The failing partition is still listed but gets no stored result, so its query fails when
      // it is run.
      if (part != failing) connection.results()[text] = result;
    }
    // The text must match the statement's own to the letter, both blanks after select included,
    // because results are found by it.
    connection.results()["select  * from \"t\""] = whole;
    connection.scripts().partitions["select  * from \"t\""] = texts;
  }
  // The environment and the writer are declared before the connection, so they are destroyed after
  // it.
  standin::RunEnvironment run;
  standin::RecordingMessageWriter writer;
  standin::Connection connection{standin::Profile::Oracle};
};

TEST(PartitionedReadSqlStatement, ReadsAtMostTheLevelOfPartitionsAtOnce) {
  ScopedLevel level("3");
  PartitionedTable table(8);
  std::unique_ptr<ReadSqlStatement> statement(
      table.connection.createStatementToRead(false, false));
  statement->setTableName("t");
  statement->setTableNameForMessages("T");
  statement->execute(table.writer);
  ASSERT_TRUE(statement->isPartitionedRead());
  standin::StageBuffers stage(4, 600);
  stage.startConsumer();
  statement->read(stage.manager(), table.writer);
  stage.join();
  const auto& scripts = table.connection.scripts();
  // Only an upper bound, since the timing may let fewer partitions overlap.
  EXPECT_LE(scripts.mostRunning.load(), 3);
  // Nothing may still be running once the read has returned.
  EXPECT_EQ(scripts.running.load(), 0);
  // Partition 4 starts only after one of the first three ended.
  const auto& events = scripts.events;
  const auto fourth = std::find(events.begin(), events.end(), "start 4");
  ASSERT_NE(fourth, events.end());
  // The search stops at "start 4" and returns that position when no end comes before it, so being
  // unequal means that at least one partition had ended by then.
  EXPECT_NE(std::find_if(events.begin(), fourth, [](const std::string& e) { return e.rfind("end ", 0) == 0; }),
            fourth);
  // Every partition's rows, each partition in its own order, then one empty last buffer.
  const std::vector<std::string> records = standin::fixedRecords(stage.filled, 6);
  // Eight partitions of 20 rows each.
  EXPECT_EQ(records.size(), 160u);
  // Partitions may interleave, so each has its own counter, kept under the record's first
  // character. That works because the numbers have one digit: the third record of partition 2 must
  // be "2-2".
  std::map<char, int> next;
  for (const std::string& record : records) {
    const char part = record[0];
    std::string expected = std::string(1, part) + "-" + std::to_string(next[part]++);
    // Records have the column's fixed width of 6, so "2-2" is compared with three blanks after it.
    expected.resize(6, ' ');
    EXPECT_EQ(record, expected);
  }
  ASSERT_FALSE(stage.filled.empty());
  EXPECT_TRUE(stage.filled.back().empty());
  EXPECT_EQ(stage.lastMarks, 1);
  EXPECT_TRUE(table.writer.messages().empty());
  EXPECT_EQ(table.run.controller.aborts.load(), 0);
}

// With level 1 the partitions run one after another, so partition 2 fails before 3 could start. A
// higher level could have started 3 already, and the check for no "start 3" would depend on
// timing.
TEST(PartitionedReadSqlStatement, AFailingPartitionStopsTheStartsAndAbortsTheRun) {
  ScopedLevel level("1");
  PartitionedTable table(8, 2);
  std::unique_ptr<ReadSqlStatement> statement(
      table.connection.createStatementToRead(false, false));
  statement->setTableName("t");
  statement->setTableNameForMessages("T");
  statement->execute(table.writer);
  standin::StageBuffers stage(4, 600);
  stage.startConsumer();
  statement->read(stage.manager(), table.writer);
  stage.join();
  const auto messages = table.writer.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, 2255);
  EXPECT_EQ(messages[0].arguments, (std::vector<std::string>{"T", "conn"}));
  const auto& events = table.connection.scripts().events;
  EXPECT_EQ(std::count(events.begin(), events.end(), "start 3"), 0);
  EXPECT_EQ(table.run.controller.aborts.load(), 1);
  // Even a failed read marks its last buffer, once, so the consumer learns that nothing more will
  // come.
  EXPECT_EQ(stage.lastMarks, 1);
}

// The cause travels with the partition's report.
TEST(PartitionedReadSqlStatement, TheFailureCarriesItsCause) {
  ScopedLevel level("3");
  PartitionedTable table(4, 2);
  std::unique_ptr<ReadSqlStatement> statement(
      table.connection.createStatementToRead(false, false));
  statement->setTableName("t");
  statement->execute(table.writer);
  // Used for the read because the table's own writer is checked only by ids and inserts, while
  // this one keeps whole messages with their causes.
  standin::KeepingMessageWriter writer;
  standin::StageBuffers stage(4, 600);
  stage.startConsumer();
  statement->read(stage.manager(), writer);
  stage.join();
  ASSERT_EQ(writer.kept.size(), 1u);
  ASSERT_EQ(writer.kept[0].getAssociatedMessages().size(), 1u);
  EXPECT_EQ(writer.kept[0].getAssociatedMessages()[0]->getMessageId(), 9997);
}

TEST(PartitionedReadSqlStatement, OnePartitionIsReadPlainly) {
  PartitionedTable table(1);
  // Gives the whole-table query rows of its own. Getting "a" and "b" and not "1-0" shows that this
  // query was read and the partition's was not.
  table.connection.results()["select  * from \"t\""].rows = {{"a"}, {"b"}};
  std::unique_ptr<ReadSqlStatement> statement(
      table.connection.createStatementToRead(false, false));
  statement->setTableName("t");
  statement->execute(table.writer);
  EXPECT_FALSE(statement->isPartitionedRead());
  standin::StageBuffers stage(2, 600);
  stage.startConsumer();
  statement->read(stage.manager(), table.writer);
  stage.join();
  EXPECT_EQ(standin::fixedRecords(stage.filled, 6),
            (std::vector<std::string>{"a     ", "b     "}));
  // Starts and ends are recorded for partitions only, so no events means that none was run.
  EXPECT_TRUE(table.connection.scripts().events.empty());
}

}  // namespace TALVANE_UNITY_ID
