// Read statements over the stand-in DBMS: select texts and the final-semicolon rule, the
// description and binding checks, buffers and rows per binding buffer, and the reading of rows
// into stage buffers (pipelined and serial) with the value and record messages.
#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/DatabaseIo/BindBufferManager.h"
#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/TableID.h"
#include "common/DatabaseIo/tests/KeepingMessageWriter.h"
#include "common/DatabaseIo/tests/StandInDbms.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/RecordIterator.h"
#include "common/Generic/System/ActivityID.h"
#include "common/Generic/System/IntegratedActivityScheduler.h"
#include "common/Generic/Utilities/MemoryDescriptor.h"
#include "common/Generic/Utilities/RecordInformation.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

class ScopedBindingBufferSize {
 public:
  explicit ScopedBindingBufferSize(const std::string& value) {
    setenv("VARNHOLT_DBIO_BINDING_BUFFER_SIZE", value.c_str(), 1);
  }
  ~ScopedBindingBufferSize() { unsetenv("VARNHOLT_DBIO_BINDING_BUFFER_SIZE"); }
};

DatabaseConnectionParameters parameters() {
  DatabaseConnectionParameters p;
  p.connectionName = "conn";
  p.databaseName = "db";
  p.userName = "SCOTT";
  return p;
}

// A connected stand-in connection of the profile within a run environment.
struct Harness {
  explicit Harness(standin::Profile profile = standin::Profile::Oracle) : connection(profile) {
    int32_t kind = 0;
    connection.connect(parameters(), kind, writer);
    connection.setExecutionEnvironment(run.get());
  }
  std::unique_ptr<ReadSqlStatement> reader() {
    return std::unique_ptr<ReadSqlStatement>(connection.createStatementToRead(false, false));
  }
  standin::RunEnvironment run;
  standin::RecordingMessageWriter writer;
  standin::Connection connection;
};

std::unique_ptr<ValueFormat> fixedChar(uint32_t length) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateFixedChar(length, kEncodingDefaultAscii);
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

std::unique_ptr<ValueFormat> variableChar(uint32_t length) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateVariableChar(length, kEncodingDefaultAscii);
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

FieldInformation field(const std::string& column, const ValueFormat& format) {
  FieldInformation f;
  f.setValueId(ColumnValueId(column));
  f.setColumnName(column);
  f.setFieldName("character");
  f.setValueFormat(format);
  f.clearNullIndicator();
  return f;
}

// A read statement that reads serially, as one with a large-object column does.
class SerialReader : public standin::ReadStatement {
 public:
  explicit SerialReader(standin::Connection* connection) : ReadStatement(connection, false) {
    setExecutionEnvironment(connection->getExecutionEnvironment());
  }

 protected:
  bool usesPipelinedRead() override { return false; }
};

// A read statement of table s.t, executed: pipelined, or serial.
std::unique_ptr<ReadSqlStatement> executedTableReader(Harness& h, bool pipelined) {
  std::unique_ptr<ReadSqlStatement> statement =
      pipelined ? h.reader() : std::make_unique<SerialReader>(&h.connection);
  statement->setTableName("s.t");
  statement->execute(h.writer);
  return statement;
}

// Reads every row into the stage buffers and waits for their consumer.
void readAll(ReadSqlStatement& statement, Harness& h, standin::StageBuffers& stage) {
  stage.startConsumer();
  statement.read(stage.manager(), h.writer);
  stage.join();
}

std::string idText(int i) {
  char text[8];
  snprintf(text, sizeof text, "%06d", i);
  return text;
}

// 10,000 rows of ID (6, not nullable) and NAME (5, nullable; every seventh row null).
void addNumberedRows(standin::Connection& connection, const std::string& sql, int rows) {
  standin::Result result{{{"ID", 6, false}, {"NAME", 5, true}}, {}};
  for (int i = 0; i < rows; ++i) {
    result.rows.push_back({idText(i), i % 7 == 3 ? standin::kNull : "n" + std::to_string(i % 100)});
  }
  connection.results()[sql] = result;
}

std::string expectedRecord(int i) {
  std::string name = i % 7 == 3 ? "" : "n" + std::to_string(i % 100);
  std::string record = idText(i) + (i % 7 == 3 ? '\0' : '\1') + name;
  record.resize(12, ' ');
  return record;
}

TEST(ReadSqlStatement, BuildsSelectTexts) {
  Harness h;
  auto statement = h.reader();
  statement->setTableName("s.t");
  EXPECT_EQ(statement->getSqlText(), "select  * from \"s\".\"t\"");
  statement->setTableNameAndColumns("t", {"a", "b"});
  EXPECT_EQ(statement->getSqlText(), "select \"a\", \"b\" from \"t\"");
  EXPECT_EQ(statement->getTableName(), "t");
  try {
    statement->setTableNameAndColumns("t", {});
    FAIL() << "an empty column list was taken";
  } catch (const RuntimeExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getArguments()[0], "columnNames.size() > 0");
  }
}

TEST(ReadSqlStatement, PreparesTheTextByTheFinalSemicolonRule) {
  const struct {
    bool forbidden;
    const char* text;
    const char* prepared;
  } cases[] = {
      {true, "select 1 ;  ", "select 1 "},
      {true, "\t select 1;", "select 1"},
      {true, "select ';' from t", "select ';' from t"},
      {true, "select 1;;", "select 1;"},
      {true, "  select 1  ", "  select 1  "},
      {false, "select 1 ;  ", "select 1 ;  "},
  };
  for (const auto& c : cases) {
    Harness h;
    h.connection.setTrailingSemicolonForbidden(c.forbidden);
    auto statement = h.reader();
    statement->setSqlText(c.text);
    EXPECT_EQ(statement->getSqlText(), c.text);
    EXPECT_EQ(statement->getPreparedSqlText(), c.prepared) << c.text;
  }
  // The DBMS receives the prepared text.
  Harness h;
  h.connection.setTrailingSemicolonForbidden(true);
  h.connection.results()["select 1 "] = {{{"X", 1, false}}, {{"1"}}};
  auto statement = h.reader();
  statement->setSqlText("select 1 ;  ");
  statement->execute(h.writer);
  EXPECT_EQ(h.connection.executed().back(), "select 1 ");
}

TEST(ReadSqlStatement, RefusesWhatCannotBeRead) {
  Harness h;
  h.connection.results()["select nothing"] = {{}, {}};
  h.connection.results()["select a, b"] = {{{"A", 2, false}, {"B", 2, false}}, {}};
  auto empty = h.reader();
  try {
    empty->getColumnDescriptions();
    FAIL();
  } catch (const RuntimeExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getArguments()[0], "m_columnDescriptions.size() > 0");
  }
  empty->setSqlText("select nothing");
  try {
    empty->execute(h.writer);
    FAIL() << "a result without columns was read";
  } catch (const ExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getMessageId(), 1958);
  }
  EXPECT_FALSE(empty->isPrepared());

  auto three = h.reader();
  RecordLayout layout;
  for (const char* name : {"A", "B", "C"}) layout.addField(field(name, *fixedChar(2)));
  three->setRecordLayout(layout);
  three->setSqlText("select a, b");
  try {
    three->execute(h.writer);
    FAIL() << "three fields were bound to two columns";
  } catch (const ExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getMessageId(), 2072);
    EXPECT_EQ(e.getStatusMessage().getArguments(), (std::vector<std::string>{"2", "3"}));
  }
}

TEST(ReadSqlStatement, PreparesOnce) {
  Harness h;
  h.connection.results()["select a"] = {{{"A", 2, true}}, {{"x"}}};
  auto statement = h.reader();
  statement->setSqlText("select a");
  statement->execute(h.writer);
  ASSERT_TRUE(statement->isPrepared());
  const BindFieldInformation* bound = statement->getBindFieldInformation()[1];
  statement->prepare(h.writer);
  EXPECT_EQ(statement->getBindFieldInformation()[1], bound);
  EXPECT_EQ(statement->getBindFieldInformation().size(), 2u);
  EXPECT_EQ(statement->getBindFieldInformation()[0], nullptr);
}

TEST(IOSqlStatement, SplitsTheTableNameAndMakesItsIdentifier) {
  const struct {
    const char* name;
    const char* schema;
    const char* table;
  } cases[] = {{"a.b.c", "a.b", "c"}, {"t", "SCOTT", "t"}, {".t", "SCOTT", "t"}};
  for (bool sensitive : {true, false}) {
    for (const auto& c : cases) {
      Harness h;
      h.connection.setNamesCaseSensitive(sensitive);
      auto statement = h.reader();
      statement->setTableName(c.name);
      std::unique_ptr<TableID> id(statement->createTableID(h.writer));
      EXPECT_EQ(id->getSchemaName(), c.schema) << c.name;
      EXPECT_EQ(id->getTableName(), c.table) << c.name;
      EXPECT_EQ(id->isSchemaNameExact(), sensitive);
      EXPECT_EQ(id->isTableNameExact(), sensitive);
      EXPECT_EQ(id->getDatabaseName(), "db");
      EXPECT_FALSE(id->isDatabaseNameExact());
      EXPECT_EQ(id->getDbmsId(), kDbmsOracle);
    }
  }
}

TEST(IOSqlStatement, KeepsBindingBuffersToAnAnnouncedCount) {
  Harness h;
  standin::Result result{{{"A", 4, false}}, {}};
  for (int i = 0; i < 7; ++i) result.rows.push_back({std::to_string(i)});
  h.connection.results()["select a"] = result;
  // Announced before the DBMS computes its rows: the limit still holds.
  auto statement = h.reader();
  statement->limitBindingBufferRecordCount(2);
  statement->setSqlText("select a");
  statement->execute(h.writer);
  EXPECT_EQ(statement->getBindingBufferRecordCount(), 2);
  std::vector<unsigned char> area(100);
  uint32_t bytes = 0;
  uint32_t records = 0;
  std::vector<uint32_t> counts;
  do {
    statement->readIntoBuffer(area.data(), 100, bytes, records, h.writer);
    counts.push_back(records);
  } while (records != 0);
  EXPECT_EQ(counts, (std::vector<uint32_t>{2, 2, 2, 1, 0}));
  EXPECT_EQ(bytes, 0u);
  // After the count is known, a smaller announcement lowers it and a larger one does not.
  statement->limitBindingBufferRecordCount(1);
  EXPECT_EQ(statement->getBindingBufferRecordCount(), 1);
  statement->setBindingBufferRecordCount(100);
  EXPECT_EQ(statement->getBindingBufferRecordCount(), 1);
  auto other = h.reader();
  other->setBindingBufferRecordCount(100);
  other->limitBindingBufferRecordCount(500);
  EXPECT_EQ(other->getBindingBufferRecordCount(), 100);
  EXPECT_EQ(other->getExpectedRecordCount(), 500);
  EXPECT_DEATH(other->setBindingBufferRecordCount(0), "664 in HalvornEngine");
}

TEST(IOSqlStatement, MakesItsBuffers) {
  Harness h;
  h.connection.results()["select a"] = {{{"A", 4, false}}, {{"x"}}};
  auto statement = h.reader();
  statement->setBufferCount(5);
  statement->allocateBuffers(64);
  unsigned char* first = statement->getNextBuffer();
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(statement->getNextBuffer(), first);
  EXPECT_DEATH(statement->allocateBuffers(64), "714 in HalvornEngine");
  statement->setSqlText("select a");
  statement->execute(h.writer);
  // Three bind buffers whatever the count said.
  EXPECT_EQ(statement->getBufferCount(), 3);
  int taken = 0;
  while (statement->getBindBufferManager()->hasEmptyBuffer()) {
    EXPECT_NE(statement->getNextBuffer(), nullptr);
    ++taken;
  }
  EXPECT_EQ(taken, 3);
  statement->finish(0);
  EXPECT_TRUE(statement->isFinished());
  EXPECT_EQ(statement->getNextBuffer(), nullptr);
}

TEST(IOSqlStatement, ClosesOnlyAnExecutedStatement) {
  Harness h;
  h.connection.results()["select a"] = {{{"A", 4, false}}, {{"x"}}};
  standin::ReadStatement statement(&h.connection, false);
  statement.close();
  EXPECT_EQ(statement.closes(), 0);
  statement.setSqlText("select a");
  statement.execute(h.writer);
  statement.close();
  statement.close();
  EXPECT_EQ(statement.closes(), 1);
}

TEST(ReadSqlStatement, ReadsEveryRowInOrderThroughThreeBindBuffers) {
  // Bind rows of two 2-byte indicators and 6 + 5 data bytes, rounded to 16: 37 rows a buffer.
  ScopedBindingBufferSize size(std::to_string(37 * 16));
  for (bool pipelined : {true, false}) {
    Harness h;
    addNumberedRows(h.connection, "select  * from \"s\".\"t\"", 10000);
    std::unique_ptr<ReadSqlStatement> statement = executedTableReader(h, pipelined);
    EXPECT_EQ(statement->getBindingBufferRecordCount(), 37);
    uint32_t bufferBytes = 0, area = 0, recordLength = 0, a = 0, b = 0;
    statement->getBufferSizes(bufferBytes, area, recordLength, a, b);
    EXPECT_EQ(recordLength, 12u);
    EXPECT_EQ(bufferBytes, 12u * 37);
    standin::StageBuffers stage(3, 1000);
    readAll(*statement, h, stage);
    const std::vector<std::string> records = standin::fixedRecords(stage.filled, 12);
    ASSERT_EQ(records.size(), 10000u) << pipelined;
    for (int i = 0; i < 10000; ++i) {
      ASSERT_EQ(records[i], expectedRecord(i)) << "row " << i << (pipelined ? " pipelined" : "");
    }
    EXPECT_EQ(stage.lastMarks, 1);
    EXPECT_TRUE(stage.lastWasLast);
    EXPECT_TRUE(h.writer.messages().empty());
    for (const auto& buffer : stage.filled) EXPECT_EQ(buffer.size() % 12, 0u);
  }
}

TEST(ReadSqlStatement, RowsAreWrittenIntoTheirRecordsByTheColumnsPlan) {
  // Columns copied as they are lie side by side (A B, then D E) and are copied a run at a time
  // when their values fill their slots; short values (the rest of a slot is not blanks), empty
  // values and nulls among them, and the nullable column between the runs, take their own
  // ways, in the slots of each profile (lengths or none, indicators of two or eight bytes).
  const std::vector<std::vector<std::string>> rows = {
      {"abc", "de", "fghi", "j", "kl"},
      {"a", "d", standin::kNull, "j", ""},
      {standin::kNull, "de", "f", standin::kNull, "k"},
      {"xyz", "uv", "wxyz", "t", "rs"},
  };
  const std::string expected[] = {
      std::string("abcde\1fghijkl", 13), std::string("a  d \0    j  ", 13),
      std::string("   de\1f    k ", 13), std::string("xyzuv\1wxyztrs", 13)};
  for (standin::Profile profile : {standin::Profile::Oracle, standin::Profile::Odbc,
                                   standin::Profile::Sybase}) {
    Harness h(profile);
    h.connection.results()["select  * from \"s\".\"t\""] = {
        {{"A", 3, false}, {"B", 2, false}, {"C", 4, true}, {"D", 1, false}, {"E", 2, false}},
        rows};
    auto statement = h.reader();
    statement->setTableName("s.t");
    statement->execute(h.writer);
    std::vector<unsigned char> area(200, '#');
    uint32_t bytes = 0;
    uint32_t records = 0;
    statement->readIntoBuffer(area.data(), 200, bytes, records, h.writer);
    ASSERT_EQ(records, rows.size()) << static_cast<int>(profile);
    ASSERT_EQ(bytes, 13u * rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(area.data()) + 13 * i, 13), expected[i])
          << "row " << i << " profile " << static_cast<int>(profile);
    }
    EXPECT_TRUE(h.writer.messages().empty());
  }
}

TEST(ReadSqlStatement, RowsOfFilledColumnsAreCopiedInBlocksUpToTheFirstOtherRow) {
  // Columns without indicators, all copied as they are: the rows whose values fill their slots
  // go into the stage buffer a block at a time; a short, empty or null value stops the block and
  // its row takes the value-by-value way (blanks behind it or for it), and a block ends where
  // the stage buffer or the bind buffer ends. Stage buffers of 40 bytes take six 6-byte
  // records, bind buffers 8 rows. The ODBC profile's rows hold one slot a column for the length
  // or the null indicator.
  const int kRows = 60;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> expected;
  for (int i = 0; i < kRows; ++i) {
    std::string a = std::string(1, static_cast<char>('a' + i % 26)) + "bc";
    std::string b = std::to_string(10 + i % 90);
    std::string c = std::string(1, static_cast<char>('A' + i % 26));
    if (i % 7 == 3) a = "q";
    if (i % 11 == 5) c = "";
    if (i == kRows - 1) b = "z";
    rows.push_back({a, b, c});
    expected.push_back((a + "   ").substr(0, 3) + (b + " ").substr(0, 2) + (c + " ").substr(0, 1));
    if (i % 13 == 9) {
      rows.back()[1] = standin::kNull;
      expected.back().replace(3, 2, "  ");
    }
  }
  for (standin::Profile profile : {standin::Profile::Oracle, standin::Profile::Odbc,
                                   standin::Profile::Sybase}) {
    for (bool pipelined : {true, false}) {
      Harness h(profile);
      h.connection.scripts().maximumRows = 8;
      h.connection.results()["select  * from \"s\".\"t\""] = {
          {{"A", 3, false}, {"B", 2, false}, {"C", 1, false}}, rows};
      std::unique_ptr<ReadSqlStatement> statement = executedTableReader(h, pipelined);
      standin::StageBuffers stage(3, 40);
      readAll(*statement, h, stage);
      const std::vector<std::string> records = standin::fixedRecords(stage.filled, 6);
      ASSERT_EQ(records.size(), expected.size()) << static_cast<int>(profile) << pipelined;
      for (int i = 0; i < kRows; ++i) {
        EXPECT_EQ(records[i], expected[i])
            << "row " << i << " profile " << static_cast<int>(profile) << " " << pipelined;
      }
      for (const auto& buffer : stage.filled) EXPECT_EQ(buffer.size() % 6, 0u);
      EXPECT_TRUE(h.writer.messages().empty());
    }
  }
}

TEST(ReadSqlStatement, PackedRowsArriveWholeThroughRefilledBindBuffers) {
  // Rows cut from a block of packed values (as the read benchmark reads them) through bind
  // buffers of 37 rows, each filled again and again and the last fill short: each record is its
  // row's bytes, in order, in every profile's slots, pipelined and serial.
  const size_t kCycle = 23;
  const size_t kRows = 37 * 27 + 5;
  const size_t kWidth = 9;
  std::vector<unsigned char> packed(kCycle * kWidth);
  for (size_t i = 0; i < packed.size(); ++i) packed[i] = static_cast<unsigned char>('!' + i % 90);
  for (standin::Profile profile : {standin::Profile::Oracle, standin::Profile::Odbc,
                                   standin::Profile::Sybase}) {
    for (bool pipelined : {true, false}) {
      Harness h(profile);
      h.connection.scripts().maximumRows = 37;
      standin::Result result{{{"A", 3, false}, {"B", 2, false}, {"C", 4, false}}, {}};
      result.packed = packed.data();
      result.packedCycle = kCycle;
      result.packedRows = kRows;
      h.connection.results()["select  * from \"s\".\"t\""] = result;
      std::unique_ptr<ReadSqlStatement> statement = executedTableReader(h, pipelined);
      standin::StageBuffers stage(3, 4000);
      readAll(*statement, h, stage);
      const std::vector<std::string> records = standin::fixedRecords(stage.filled, kWidth);
      ASSERT_EQ(records.size(), kRows) << static_cast<int>(profile) << pipelined;
      for (size_t i = 0; i < kRows; ++i) {
        const char* row = reinterpret_cast<const char*>(packed.data()) + (i % kCycle) * kWidth;
        ASSERT_EQ(records[i], std::string(row, kWidth))
            << "row " << i << " profile " << static_cast<int>(profile) << " " << pipelined;
      }
      EXPECT_TRUE(h.writer.messages().empty());
    }
  }
}

TEST(ReadSqlStatement, NullableColumnsCompletedFromTheResultTakeNoIndicatorBytes) {
  // Layouts completed from columns give a nullable column an indicator id without a format:
  // its record holds the value alone.
  Harness h;
  h.connection.scripts().indicatorFormats = false;
  h.connection.results()["select a, b"] = {{{"A", 3, true}, {"B", 2, true}},
                                          {{"x", standin::kNull}, {standin::kNull, "yz"}}};
  auto statement = h.reader();
  statement->setSqlText("select a, b");
  statement->execute(h.writer);
  EXPECT_TRUE(statement->getRecordLayout().getField(1).hasNullIndicatorId());
  EXPECT_FALSE(statement->getRecordLayout().getField(1).hasNullIndicatorFormat());
  std::vector<unsigned char> area(50);
  uint32_t bytes = 0;
  uint32_t records = 0;
  statement->readIntoBuffer(area.data(), 50, bytes, records, h.writer);
  ASSERT_EQ(records, 2u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area.data()), bytes), "x       yz");
  // The one-column query takes the value where the record has it.
  h.connection.results()["select b"] = {{{"B", 2, true}}, {{standin::kNull}, {"yz"}}};
  std::vector<std::string> values;
  h.connection.queryTextColumn("select b", values, false);
  EXPECT_EQ(values, (std::vector<std::string>{"", "yz"}));
}

TEST(ReadSqlStatement, ReportsTruncatedValuesAndGoesOn) {
  const struct {
    bool table;
    int summary;
    const char* insert;
  } cases[] = {{true, 2044, "s.t"}, {false, 2036, "select a, b from s.t"}};
  for (const auto& c : cases) {
    Harness h;
    standin::Result result{{{"a", 2, false}, {"b", 2, false}},
                           {{"\x41\x0A", "ok"}, {"z", "ok"}, {"\x42\x0B", "ok"}}};
    h.connection.results()["select  * from \"s\".\"t\""] = result;
    h.connection.results()["select a, b from s.t"] = result;
    auto statement = h.reader();
    RecordLayout layout;
    layout.addField(field("a", *fixedChar(1)));
    layout.addField(field("b", *fixedChar(2)));
    statement->setRecordLayout(layout);
    if (c.table) {
      statement->setTableName("s.t");
    } else {
      statement->setSqlText(c.insert);
    }
    statement->execute(h.writer);
    std::vector<unsigned char> area(100);
    uint32_t bytes = 0;
    uint32_t records = 0;
    statement->readIntoBuffer(area.data(), 100, bytes, records, h.writer);
    EXPECT_EQ(records, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area.data()), bytes), "AokzokBok");
    const auto messages = h.writer.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].id, c.summary);
    EXPECT_EQ(messages[0].arguments, (std::vector<std::string>{c.insert}));
    EXPECT_EQ(messages[0].severity, 2);
  }
}

TEST(ReadSqlStatement, TheValueMessageShowsTheRawValueAndTheFieldStart) {
  Harness h;
  h.connection.results()["select  * from \"s\".\"t\""] = {{{"b", 3, false}, {"a", 2, false}},
                                                        {{"xyz", "\x41\x0A"}}};
  auto statement = h.reader();
  RecordLayout layout;
  layout.addField(field("b", *fixedChar(3)));
  layout.addField(field("a", *fixedChar(1)));
  statement->setRecordLayout(layout);
  statement->setTableName("s.t");
  statement->execute(h.writer);
  standin::KeepingMessageWriter writer;
  std::vector<unsigned char> area(100);
  uint32_t bytes = 0;
  uint32_t records = 0;
  statement->readIntoBuffer(area.data(), 100, bytes, records, writer);
  // The area is reused before the message is looked at: the message keeps its own record.
  std::fill(area.begin(), area.end(), '#');
  ASSERT_EQ(writer.kept.size(), 1u);
  const StatusMessage& summary = writer.kept[0];
  EXPECT_EQ(summary.getMessageId(), 2044);
  ASSERT_EQ(summary.getAssociatedMessages().size(), 1u);
  const StatusMessage* value = summary.getAssociatedMessages()[0];
  EXPECT_EQ(value->getMessageId(), 2037);
  EXPECT_EQ(value->getArguments(), (std::vector<std::string>{"X'410A'", "a", "4"}));
  ASSERT_NE(summary.getRecordInformation(), nullptr);
  MemoryDescriptor shown;
  summary.getRecordInformation()->getRecord(shown, nullptr, 0);
  EXPECT_EQ(std::string(static_cast<char*>(shown.address), shown.length), "xyzA");
}

TEST(ReadSqlStatement, ValueMessagesOfRowsWithNullIndicatorsShowTheFieldsAlone) {
  // Rows are written into their records in place; a row with a value problem is reported with
  // its raw value, column and field start, and the record shown without its indicator bytes.
  Harness h;
  h.connection.results()["select  * from \"s\".\"t\""] = {
      {{"n", 3, true}, {"a", 2, false}},
      {{standin::kNull, "\x41\x0A"}, {"abc", "B"}, {"de", "\x43\x0C"}}};
  auto statement = h.reader();
  RecordLayout layout;
  FieldInformation nullable = field("n", *fixedChar(3));
  nullable.setNullIndicatorId(ColumnValueNullIndicatorId(ColumnValueId("n")));
  nullable.setNullIndicatorFormat(*fixedChar(1));
  layout.addField(nullable);
  layout.addField(field("a", *fixedChar(1)));
  statement->setRecordLayout(layout);
  statement->setTableName("s.t");
  statement->execute(h.writer);
  standin::KeepingMessageWriter writer;
  std::vector<unsigned char> area(100, '#');
  uint32_t bytes = 0;
  uint32_t records = 0;
  statement->readIntoBuffer(area.data(), 100, bytes, records, writer);
  ASSERT_EQ(records, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area.data()), bytes),
            std::string("\0   A\1abcB\1de C", 15));
  ASSERT_EQ(writer.kept.size(), 2u);
  const struct {
    const char* raw;
    const char* record;
  } expected[] = {{"X'410A'", "   A"}, {"X'430C'", "de C"}};
  for (size_t i = 0; i < 2; ++i) {
    const StatusMessage& summary = writer.kept[i];
    EXPECT_EQ(summary.getMessageId(), 2044);
    ASSERT_EQ(summary.getAssociatedMessages().size(), 1u);
    EXPECT_EQ(summary.getAssociatedMessages()[0]->getArguments(),
              (std::vector<std::string>{expected[i].raw, "a", "4"}));
    ASSERT_NE(summary.getRecordInformation(), nullptr);
    MemoryDescriptor shown;
    summary.getRecordInformation()->getRecord(shown, nullptr, 0);
    EXPECT_EQ(std::string(static_cast<char*>(shown.address), shown.length), expected[i].record);
  }
}

TEST(ReadSqlStatement, ReportsRecordsCutTo65535Bytes) {
  ScopedBindingBufferSize size("0");
  const struct {
    bool table;
    int id;
    std::vector<std::string> arguments;
  } cases[] = {{true, 2047, {"s.t", "65535"}},
               {false, 2043, {"65535", "select a, b from s.t"}}};
  for (const auto& c : cases) {
    Harness h;
    standin::Result result{{{"a", 40000, false}, {"b", 30000, false}},
                           {{std::string(40000, 'a'), std::string(30000, 'b')}, {"x", "y"}}};
    h.connection.results()["select  * from \"s\".\"t\""] = result;
    h.connection.results()["select a, b from s.t"] = result;
    auto statement = h.reader();
    RecordLayout layout;
    layout.addField(field("a", *fixedChar(40000)));
    layout.addField(field("b", *variableChar(30000)));
    statement->setRecordLayout(layout);
    if (c.table) {
      statement->setTableName("s.t");
    } else {
      statement->setSqlText("select a, b from s.t");
    }
    statement->execute(h.writer);
    standin::StageBuffers stage(2, 200000);
    stage.startConsumer();
    statement->read(stage.manager(), h.writer);
    stage.join();
    const auto messages = h.writer.messages();
    // Both rows are longer than 65535 bytes; each is reported and the read goes on.
    ASSERT_EQ(messages.size(), 2u);
    for (const auto& m : messages) EXPECT_EQ(m.id, c.id);
    EXPECT_EQ(messages[0].arguments, c.arguments);
    // Reading went on: the second row came too.
    size_t bytes = 0;
    for (const auto& buffer : stage.filled) bytes += buffer.size();
    EXPECT_GT(bytes, 65535u + 40004u);
  }
}

TEST(ReadSqlStatement, ACutRecordEndsWhereTheNextOneStarts) {
  ScopedBindingBufferSize size("0");
  // Walking the stage buffer by the records' own lengths must land on the next row.
  const struct {
    const char* name;
    bool variable;
  } cases[] = {{"fixed and varying", true}, {"fixed only", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    standin::Result result =
        c.variable ? standin::Result{{{"a", 40000, false}, {"b", 30000, false}},
                                     {{std::string(40000, 'a'), std::string(30000, 'b')},
                                      {"x", "y"}}}
                   : standin::Result{{{"a", 70000, false}}, {{std::string(70000, 'a')}, {"x"}}};
    h.connection.results()["select  * from \"s\".\"t\""] = result;
    auto statement = h.reader();
    RecordLayout layout;
    if (c.variable) {
      layout.addField(field("a", *fixedChar(40000)));
      layout.addField(field("b", *variableChar(30000)));
    } else {
      layout.addField(field("a", *fixedChar(70000)));
    }
    statement->setRecordLayout(layout);
    statement->setTableName("s.t");
    statement->execute(h.writer);
    standin::StageBuffers stage(2, 300000);
    stage.startConsumer();
    statement->read(stage.manager(), h.writer);
    stage.join();
    ASSERT_FALSE(h.writer.messages().empty());
    EXPECT_EQ(h.writer.messages()[0].id, 2047);
    std::vector<unsigned char> bytes;
    for (const auto& buffer : stage.filled) bytes.insert(bytes.end(), buffer.begin(), buffer.end());
    RecordDescriptor* descriptor = statement->getRecordDescriptor();
    std::vector<std::string> starts;
    size_t at = 0;
    while (at < bytes.size()) {
      uint32_t length = 0;
      ASSERT_TRUE(descriptor->getRecordLength(bytes.data() + at, &length));
      ASSERT_LE(at + length, bytes.size()) << "a record reaches past the bytes handed on";
      const size_t prefix = c.variable ? 4 : 0;
      starts.emplace_back(reinterpret_cast<const char*>(bytes.data() + at + prefix), 1);
      if (starts.size() == 1) EXPECT_EQ(length, 65535u);
      at += length;
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"a", "x"}));
    // The record iterator (used to find a record for a message) steps the same way.
    std::unique_ptr<RecordIterator> records(descriptor->newRecordIterator());
    records->start(bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::vector<uint32_t> lengths;
    for (; records->getCurrentRecord() != nullptr; records->next()) {
      lengths.push_back(records->getCurrentLength());
    }
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_EQ(lengths[0], 65535u);
    EXPECT_EQ(size_t{lengths[0]} + lengths[1], bytes.size());
  }
}

TEST(ReadSqlStatement, ARecordThatDoesNotFitGoesWholeIntoTheNextStageBuffer) {
  ScopedBindingBufferSize size(std::to_string(10 * 16));
  Harness h;
  addNumberedRows(h.connection, "select  * from \"s\".\"t\"", 100);
  auto statement = h.reader();
  statement->setTableName("s.t");
  statement->execute(h.writer);
  // 40 bytes: three records of 12, the fourth goes into the next buffer.
  standin::StageBuffers stage(3, 40);
  stage.startConsumer();
  statement->read(stage.manager(), h.writer);
  stage.join();
  size_t records = 0;
  for (const auto& buffer : stage.filled) {
    EXPECT_LE(buffer.size(), 36u);
    EXPECT_EQ(buffer.size() % 12, 0u);
    records += buffer.size() / 12;
  }
  EXPECT_EQ(records, 100u);
  const auto all = standin::fixedRecords(stage.filled, 12);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(all[i], expectedRecord(i));
}

TEST(ReadSqlStatement, ARecordLongerThanAnEmptyStageBufferEndsTheReadWithAMessage) {
  for (bool pipelined : {true, false}) {
    Harness h;
    addNumberedRows(h.connection, "select  * from \"s\".\"t\"", 10);
    std::unique_ptr<ReadSqlStatement> statement = executedTableReader(h, pipelined);
    standin::StageBuffers stage(3, 10);
    readAll(*statement, h, stage);
    const auto messages = h.writer.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, 2269);
    EXPECT_TRUE(statement->isFinished());
  }
}

TEST(ReadSqlStatement, AConsumerThatCancelsEndsTheReadQuietly) {
  ScopedBindingBufferSize size(std::to_string(37 * 16));
  for (bool pipelined : {true, false}) {
    Harness h;
    addNumberedRows(h.connection, "select  * from \"s\".\"t\"", 10000);
    std::unique_ptr<ReadSqlStatement> statement = executedTableReader(h, pipelined);
    standin::StageBuffers stage(3, 120);
    stage.startConsumer(4);
    EXPECT_NO_THROW(statement->read(stage.manager(), h.writer));
    stage.join();
    EXPECT_EQ(stage.filled.size(), 4u);
    EXPECT_TRUE(statement->isFinished());
    EXPECT_TRUE(h.writer.messages().empty());
  }
}

TEST(ReadSqlStatement, AFetchFailurePassesToTheReader) {
  Harness h;
  addNumberedRows(h.connection, "select  * from \"s\".\"t\"", 100);
  h.connection.results()["select  * from \"s\".\"t\""].failingFetch = 2;
  auto statement = h.reader();
  statement->setTableName("s.t");
  statement->execute(h.writer);
  standin::StageBuffers stage(3, 1000);
  stage.startConsumer();
  try {
    statement->read(stage.manager(), h.writer);
    FAIL() << "the fetch failure was lost";
  } catch (const ExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getMessageId(), 9996);
  }
}

// Column B's direct conversion of the reader below: a value whose text fits its place is copied
// and blank-padded, as the converter writes it; a longer one goes back to the converter (which
// reports the cut). A value "w" waits up to 5 s for another thread to be converting at the
// same time, and "boom" throws 9990.
struct ConversionWatch {
  std::mutex mutex;
  std::condition_variable entered;
  int inside = 0;
  bool overlapped = false;
  int failures = 0;
};

ConversionWatch* watch = nullptr;

bool convertWatched(ValueFormatConversionInfo*, const unsigned char* value, uint32_t length,
                    unsigned char* place, uint32_t placeLength) {
  // The values come blank-padded to their column's length.
  std::string text(reinterpret_cast<const char*>(value), length);
  text.erase(text.find_last_not_of(' ') + 1);
  {
    std::unique_lock<std::mutex> lock(watch->mutex);
    if (++watch->inside >= 2) {
      watch->overlapped = true;
      watch->entered.notify_all();
    }
    if (text == "w") {
      watch->entered.wait_for(lock, std::chrono::seconds(5), [] { return watch->overlapped; });
    }
    --watch->inside;
    if (text == "boom") {
      ++watch->failures;
      throw ExceptionWithStatus(StatusMessage(9990, 2));
    }
  }
  if (text.size() > placeLength) return false;
  std::memcpy(place, text.data(), text.size());
  std::memset(place + text.size(), ' ', placeLength - text.size());
  return true;
}

// A stand-in read statement whose converted columns convert by convertWatched.
class WatchedReader : public standin::ReadStatement {
 public:
  explicit WatchedReader(standin::Connection* connection) : ReadStatement(connection, false) {
    setExecutionEnvironment(connection->getExecutionEnvironment());
  }

 protected:
  bool findDirectConversion(ValueFormatConverter*, DirectConversion& conversion) override {
    conversion.function = &convertWatched;
    return true;
  }
};

// Rows of A (3 bytes, copied as it is; every 50th value short) and B (6 bytes, converted into
// 4; every 97th value too long, every 41st empty), with texts of their own at some rows, and
// their records.
struct WatchedRows {
  explicit WatchedRows(int count, const std::map<int, std::string>& special = {}) {
    for (int i = 0; i < count; ++i) {
      std::string a = i % 50 == 7 ? "x" : idText(i).substr(3);
      std::string b = i % 97 == 11 ? "toolong" : i % 41 == 5 ? "" : std::to_string(i % 1000);
      const auto it = special.find(i);
      if (it != special.end()) b = it->second;
      rows.push_back({a, b});
      records.push_back((a + "   ").substr(0, 3) + (b + "    ").substr(0, 4));
    }
  }
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> records;
};

std::unique_ptr<ReadSqlStatement> watchedReader(Harness& h, const WatchedRows& rows) {
  h.connection.scripts().maximumRows = 37;
  h.connection.results()["select  * from \"s\".\"t\""] = {{{"A", 3, false}, {"B", 6, false}},
                                                          rows.rows};
  auto statement = std::make_unique<WatchedReader>(&h.connection);
  RecordLayout layout;
  layout.addField(field("A", *fixedChar(3)));
  layout.addField(field("B", *fixedChar(4)));
  statement->setRecordLayout(layout);
  statement->setTableName("s.t");
  statement->execute(h.writer);
  return statement;
}

// The messages of a read of the rows: one 2044 with one 2037 for each too long value of B,
// showing its record, in row order, and nothing else.
void expectCutValuesInRowOrder(const standin::KeepingMessageWriter& writer,
                               const WatchedRows& rows) {
  std::vector<std::string> cut;
  for (const StatusMessage& message : writer.kept) {
    ASSERT_EQ(message.getMessageId(), 2044);
    ASSERT_EQ(message.getAssociatedMessages().size(), 1u);
    const StatusMessage* value = message.getAssociatedMessages()[0];
    EXPECT_EQ(value->getMessageId(), 2037);
    MemoryDescriptor shown;
    message.getRecordInformation()->getRecord(shown, nullptr, 0);
    cut.emplace_back(static_cast<char*>(shown.address), shown.length);
  }
  std::vector<std::string> expectedCut;
  for (size_t i = 0; i < rows.rows.size(); ++i) {
    if (rows.rows[i][1].size() > 4) expectedCut.push_back(rows.records[i]);
  }
  EXPECT_EQ(cut, expectedCut);
}

TEST(ReadSqlStatement, BindBuffersUnloadAtOnceAndTheirRecordsAndMessagesKeepTheRowOrder) {
  // Bind buffers of 37 rows; stage buffers of 100 bytes (14 records: each bind buffer's rows in
  // pieces over several stage buffers) or of 1000 bytes. Results of no row, of less than one
  // bind buffer, and of many with a last short one. The short values of A and the empty and
  // too long values of B are written the value-by-value way in their pieces; each too long
  // value gives its 2044 with one 2037, in row order.
  const struct {
    int rows;
    uint32_t stageBytes;
  } cases[] = {{0, 100}, {5, 100}, {37 * 81 + 13, 100}, {37 * 81 + 13, 1000}};
  for (const auto& c : cases) {
    ConversionWatch seen;
    watch = &seen;
    Harness h;
    // Rows of several bind buffers in the middle of many wait for another conversion running
    // beside their own: each thread writes the rows it fetched, and one such row may come when
    // no other thread writes beside it. Not with stage buffers of 100 bytes: one bind buffer's
    // rows fill them all, and the next thread's rows wait for them.
    const bool overlapping = c.rows > 37 * 10 && c.stageBytes >= 1000;
    std::map<int, std::string> special;
    if (overlapping) {
      for (int k = 1; k <= 8; ++k) special[c.rows / 4 + k * 37 * 4 + k] = "w";
    }
    const WatchedRows rows(c.rows, special);
    std::unique_ptr<ReadSqlStatement> statement = watchedReader(h, rows);
    standin::StageBuffers stage(3, c.stageBytes);
    standin::KeepingMessageWriter writer;
    stage.startConsumer();
    statement->read(stage.manager(), writer);
    stage.join();
    const std::vector<std::string> records = standin::fixedRecords(stage.filled, 7);
    ASSERT_EQ(records.size(), rows.records.size()) << c.rows << " " << c.stageBytes;
    for (size_t i = 0; i < records.size(); ++i) {
      ASSERT_EQ(records[i], rows.records[i]) << "row " << i << " of " << c.rows;
    }
    for (const auto& buffer : stage.filled) EXPECT_EQ(buffer.size() % 7, 0u);
    EXPECT_EQ(stage.lastMarks, 1);
    EXPECT_TRUE(stage.lastWasLast);
    expectCutValuesInRowOrder(writer, rows);
    if (overlapping) EXPECT_TRUE(seen.overlapped) << "pieces unloaded one at a time";
    watch = nullptr;
  }
}

TEST(ReadSqlStatement, AFailedPieceIsReportedAndNoRecordPassesAfterIt) {
  // Conversions that throw in the pieces of two bind buffers: each failure that happened is one
  // 1326 with its 9990, the run is asked to stop, and the records handed on are the rows before
  // the first failure, in order (none missing, none from after it); the read ends.
  for (uint32_t stageBytes : {100u, 1000u}) {
    ConversionWatch seen;
    watch = &seen;
    Harness h;
    const WatchedRows rows(37 * 81, {{37 * 40 + 3, "boom"}, {37 * 41 + 30, "boom"}});
    std::unique_ptr<ReadSqlStatement> statement = watchedReader(h, rows);
    standin::StageBuffers stage(3, stageBytes);
    standin::KeepingMessageWriter writer;
    stage.startConsumer();
    statement->read(stage.manager(), writer);
    stage.join();
    const std::vector<std::string> records = standin::fixedRecords(stage.filled, 7);
    EXPECT_LE(records.size(), size_t{37 * 40 + 3}) << stageBytes;
    for (size_t i = 0; i < records.size(); ++i) {
      ASSERT_EQ(records[i], rows.records[i]) << "row " << i << " stage bytes " << stageBytes;
    }
    int failures = 0;
    for (const StatusMessage& message : writer.kept) {
      if (message.getMessageId() == 2044) continue;
      ASSERT_EQ(message.getMessageId(), 1326);
      ASSERT_EQ(message.getAssociatedMessages().size(), 1u);
      EXPECT_EQ(message.getAssociatedMessages()[0]->getMessageId(), 9990);
      ++failures;
    }
    EXPECT_GE(failures, 1);
    EXPECT_EQ(failures, seen.failures);
    EXPECT_GE(h.run.controller.aborts.load(), 1);
    EXPECT_TRUE(statement->isFinished());
    watch = nullptr;
  }
}

TEST(ReadSqlStatement, AConsumerThatCancelsDuringAParallelUnloadingEndsTheReadQuietly) {
  // The consumer stops after 4, 20 or 60 stage buffers of 100 bytes, while pieces are written
  // and handed on: the read ends without a message and the buffers taken are whole, in order.
  for (int32_t cancelAfter : {4, 20, 60}) {
    ConversionWatch seen;
    watch = &seen;
    Harness h;
    const WatchedRows rows(37 * 81);
    std::unique_ptr<ReadSqlStatement> statement = watchedReader(h, rows);
    standin::StageBuffers stage(3, 100);
    standin::KeepingMessageWriter writer;
    stage.startConsumer(cancelAfter);
    EXPECT_NO_THROW(statement->read(stage.manager(), writer));
    stage.join();
    EXPECT_EQ(stage.filled.size(), static_cast<size_t>(cancelAfter));
    const std::vector<std::string> records = standin::fixedRecords(stage.filled, 7);
    for (size_t i = 0; i < records.size(); ++i) {
      ASSERT_EQ(records[i], rows.records[i]) << "row " << i << " cancel " << cancelAfter;
    }
    EXPECT_TRUE(statement->isFinished());
    for (const StatusMessage& message : writer.kept) EXPECT_EQ(message.getMessageId(), 2044);
    watch = nullptr;
  }
}

// The run's scheduler in front of which activities are dropped, as an aborted scheduler drops
// the ones that have not started: the first `runnersRun` activities handed to `schedule` and
// the first `unloadingsRun` handed to `scheduleInSequence` pass to the run's scheduler, every
// later one gets a handle and never runs. Without `abortRun` they are dropped at once (waiting
// for one returns at once, it never finishes). With it they are accepted and held, the first
// of them makes another thread abort the run as the stage controller does (`stopRun`, then this
// scheduler's abort), and waiting for a held one returns once that abort dropped it.
class DroppingScheduler : public IntegratedActivityScheduler {
 public:
  struct Dropping {
    int32_t runnersRun = INT32_MAX;
    int32_t unloadingsRun = INT32_MAX;
    bool abortRun = false;
  };
  // Takes ownership of the run's scheduler.
  DroppingScheduler(IntegratedActivityScheduler* run, Dropping dropping,
                    std::function<void()> stopRun = {})
      : run_(run),
        dropping_(dropping),
        stopRun_(std::move(stopRun)),
        dropped_(!dropping.abortRun) {}
  ~DroppingScheduler() override {
    joinAbort();
    delete run_;
  }
  void joinAbort() {
    if (aborter_.joinable()) aborter_.join();
  }
  int32_t droppedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int32_t>(held_.size());
  }

  ActivityID* schedule(RunnableInterface* runnable, int32_t kind) override {
    if (runners_++ < dropping_.runnersRun) return run_->schedule(runnable, kind);
    return hold();
  }
  ActivityID* scheduleInSequence(RunnableInterface* runnable, int32_t kind,
                                 ActivitySequencer* sequencer) override {
    if (unloadings_++ < dropping_.unloadingsRun) {
      return run_->scheduleInSequence(runnable, kind, sequencer);
    }
    return hold();
  }
  bool isFinished(ActivityID* id) override {
    return isHeld(id) ? false : run_->isFinished(id);
  }
  void waitFor(ActivityID* id) override {
    if (!isHeld(id)) return run_->waitFor(id);
    std::unique_lock<std::mutex> lock(mutex_);
    droppedNow_.wait(lock, [this] { return dropped_; });
  }
  void release(ActivityID* id) override {
    if (!isHeld(id)) run_->release(id);
  }
  void abort() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      dropped_ = true;
    }
    droppedNow_.notify_all();
    run_->abort();
  }
  void shutdown() override { run_->shutdown(); }

 private:
  ActivityID* hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.push_back(std::make_unique<ActivityID>());
    if (dropping_.abortRun && !aborter_.joinable()) {
      aborter_ = std::thread([this] {
        stopRun_();
        abort();
      });
    }
    return held_.back().get();
  }
  bool isHeld(ActivityID* id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(held_.begin(), held_.end(), [id](const auto& h) { return h.get() == id; });
  }

  IntegratedActivityScheduler* run_;  // owned
  const Dropping dropping_;
  const std::function<void()> stopRun_;
  std::atomic<int32_t> runners_{0};
  std::atomic<int32_t> unloadings_{0};
  std::mutex mutex_;
  std::condition_variable droppedNow_;
  bool dropped_;                                   // under mutex_
  std::vector<std::unique_ptr<ActivityID>> held_;  // under mutex_: every handle never run
  std::thread aborter_;
};

// Puts a dropping scheduler in front of the harness's run scheduler (the run's environment
// then owns both).
DroppingScheduler* dropActivities(Harness& h, DroppingScheduler::Dropping dropping,
                                  std::function<void()> stopRun = {}) {
  auto* scheduler = new DroppingScheduler(h.run.get()->getIntegratedActivityScheduler(),
                                          dropping, std::move(stopRun));
  h.run.get()->setIntegratedActivityScheduler(scheduler);
  return scheduler;
}

// Reads on a thread of its own: a read that never ends stops the test program with a message
// instead of holding it until the test's time is up. A failure of the read passes on.
void readOrStop(ReadSqlStatement& statement, standin::StageBuffers& stage,
                MessageWriterInterface& writer) {
  std::promise<void> ended;
  std::future<void> result = ended.get_future();
  std::thread reading([&] {
    try {
      statement.read(stage.manager(), writer);
      ended.set_value();
    } catch (...) {
      ended.set_exception(std::current_exception());
    }
  });
  if (result.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
    std::fprintf(stderr, "the read never ended\n");
    std::abort();
  }
  reading.join();
  result.get();
}

TEST(ReadSqlStatement, ActivitiesOfADroppingSchedulerAreDoneByTheReadAndEveryRecordArrivesInOrder) {
  // Activities dropped as a scheduler drops them once it was aborted while the read goes on
  // (nothing released): the helpers of a parallel unloading from the first one on, the second
  // alone, or none, or the unloadings in sequence from the first or the second one on. The
  // turns a dropped helper never takes are taken by the reading thread and the other helper
  // (each writing the pieces it placed, also while no stage buffer is free) and a dropped
  // unloading runs on the reading thread in its turn, so that all rows arrive, in order, with
  // their 2044 messages in row order and the last buffer marked once. Stage buffers that hold
  // every record (three of 16 KiB or 64 KiB), or three of 100 bytes that are handed on behind
  // the pieces.
  const struct {
    DroppingScheduler::Dropping dropping;
    uint32_t stageBytes;
  } cases[] = {{{0, INT32_MAX, false}, 16384}, {{0, INT32_MAX, false}, 65536},
               {{1, INT32_MAX, false}, 16384}, {{3, INT32_MAX, false}, 65536},
               {{0, INT32_MAX, false}, 100},   {{1, INT32_MAX, false}, 100},
               {{3, INT32_MAX, false}, 100},   {{INT32_MAX, 0, false}, 100},
               {{INT32_MAX, 1, false}, 1000}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.dropping.runnersRun) + " " +
                             std::to_string(c.dropping.unloadingsRun) + " " +
                             std::to_string(c.stageBytes);
    ConversionWatch seen;
    watch = &seen;
    Harness h;
    DroppingScheduler* scheduler = dropActivities(h, c.dropping);
    const WatchedRows rows(37 * 81 + 13);
    std::unique_ptr<ReadSqlStatement> statement = watchedReader(h, rows);
    standin::StageBuffers stage(3, c.stageBytes);
    standin::KeepingMessageWriter writer;
    stage.startConsumer();
    readOrStop(*statement, stage, writer);
    stage.join();
    // The first runner or unloading is always handed over; how many more are depends on how
    // the threads ran, so a later one may never come to be dropped.
    if (c.dropping.runnersRun == 0 || c.dropping.unloadingsRun == 0) {
      EXPECT_GE(scheduler->droppedCount(), 1) << "nothing was dropped: " << name;
    }
    const std::vector<std::string> records = standin::fixedRecords(stage.filled, 7);
    ASSERT_EQ(records.size(), rows.records.size()) << name;
    for (size_t i = 0; i < records.size(); ++i) {
      ASSERT_EQ(records[i], rows.records[i]) << "row " << i << " dropping " << name;
    }
    EXPECT_EQ(stage.lastMarks, 1) << name;
    EXPECT_TRUE(stage.lastWasLast) << name;
    expectCutValuesInRowOrder(writer, rows);
    watch = nullptr;
  }
}

TEST(ReadSqlStatement, AFetchFailureInTheTurnsPassesToTheReaderOnceThePiecesBeforeAreWritten) {
  // The 20th or the 60th fetch fails, in the turns of the parallel unloading (on whichever
  // thread has the turn): the read ends with the failure, and the records handed on are the
  // first rows in order, whole, none of them from the failed fetch on.
  for (int32_t failing : {20, 60}) {
    ConversionWatch seen;
    watch = &seen;
    Harness h;
    const WatchedRows rows(37 * 81);
    std::unique_ptr<ReadSqlStatement> statement = watchedReader(h, rows);
    h.connection.results()["select  * from \"s\".\"t\""].failingFetch = failing;
    standin::StageBuffers stage(3, 1000);
    standin::KeepingMessageWriter writer;
    stage.startConsumer();
    try {
      readOrStop(*statement, stage, writer);
      ADD_FAILURE() << "the fetch failure was lost: " << failing;
    } catch (const ExceptionWithStatus& e) {
      EXPECT_EQ(e.getStatusMessage().getMessageId(), 9996);
    }
    stage.manager()->releaseWaiters();
    stage.join();
    const std::vector<std::string> records = standin::fixedRecords(stage.filled, 7);
    EXPECT_LE(records.size(), static_cast<size_t>(37 * (failing - 1))) << failing;
    for (size_t i = 0; i < records.size(); ++i) {
      ASSERT_EQ(records[i], rows.records[i]) << "row " << i << " failing " << failing;
    }
    watch = nullptr;
  }
}

TEST(ReadSqlStatement, AReadGoesOnWhenTheRunsSchedulerIsAbortedWithoutItsBuffers) {
  // The engine's error cleanup aborts the run's scheduler and releases no buffer: a read that
  // is still going meets a scheduler that drops every activity handed to it. Aborted once 2 or
  // 20 fetches came (while the unloadings go in sequence, or in pieces), the read ends all the
  // same with every record in order and the last buffer marked once.
  for (size_t fetches : {size_t{2}, size_t{20}}) {
    ConversionWatch seen;
    watch = &seen;
    Harness h;
    const WatchedRows rows(37 * 81 + 13);
    std::unique_ptr<ReadSqlStatement> statement = watchedReader(h, rows);
    standin::StageBuffers stage(3, 100);
    standin::KeepingMessageWriter writer;
    standin::Connection::Scripts& scripts = h.connection.scripts();
    std::thread aborter([&] {
      for (;;) {
        {
          std::lock_guard<std::mutex> guard(scripts.eventsMutex);
          if (scripts.fetchedRows.size() >= fetches) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      h.run.get()->getIntegratedActivityScheduler()->abort();
    });
    stage.startConsumer();
    readOrStop(*statement, stage, writer);
    aborter.join();
    stage.join();
    const std::vector<std::string> records = standin::fixedRecords(stage.filled, 7);
    ASSERT_EQ(records.size(), rows.records.size()) << fetches;
    for (size_t i = 0; i < records.size(); ++i) {
      ASSERT_EQ(records[i], rows.records[i]) << "row " << i << " aborted after " << fetches;
    }
    EXPECT_EQ(stage.lastMarks, 1);
    expectCutValuesInRowOrder(writer, rows);
    watch = nullptr;
  }
}

TEST(ReadSqlStatement, AReadWhoseActivitiesAnAbortDropsEndsWithItsRecordsInOrder) {
  // The run is aborted while activities wait to run, as the stage controller aborts it (stage
  // buffers released, the statement finished, then the scheduler aborted): held from the first
  // helper of the parallel unloading or its second (the first taking turns), or from the first
  // unloading in sequence, before the pieces begin. The read ends without a failure and the
  // statement is finished; the records that reached the consumer are whole and the first rows
  // in order.
  const DroppingScheduler::Dropping cases[] = {
      {0, INT32_MAX, true}, {1, INT32_MAX, true}, {INT32_MAX, 0, true}};
  for (const auto& c : cases) {
    ConversionWatch seen;
    watch = &seen;
    Harness h;
    const WatchedRows rows(37 * 81 + 13);
    std::unique_ptr<ReadSqlStatement> statement = watchedReader(h, rows);
    standin::StageBuffers stage(3, 100);
    ReadSqlStatement* aborted = statement.get();
    DroppingScheduler* scheduler = dropActivities(h, c, [&stage, aborted] {
      stage.manager()->releaseWaiters();
      aborted->finish(0);
    });
    standin::KeepingMessageWriter writer;
    stage.startConsumer();
    EXPECT_NO_THROW(readOrStop(*statement, stage, writer)) << c.runnersRun;
    scheduler->joinAbort();
    stage.join();
    EXPECT_GE(scheduler->droppedCount(), 1) << "nothing was held";
    EXPECT_TRUE(statement->isFinished());
    const std::vector<std::string> records = standin::fixedRecords(stage.filled, 7);
    for (size_t i = 0; i < records.size(); ++i) {
      ASSERT_EQ(records[i], rows.records[i]) << "row " << i << " runners " << c.runnersRun;
    }
    for (const auto& buffer : stage.filled) EXPECT_EQ(buffer.size() % 7, 0u);
    for (const StatusMessage& message : writer.kept) EXPECT_EQ(message.getMessageId(), 2044);
    watch = nullptr;
  }
}

}  // namespace TALVANE_UNITY_ID
