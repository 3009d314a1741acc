// The Teradata access against the wrapper stand-in over the PostgreSQL fixture of the ODBC
// tests (psql as the oracle): export reads with their start messages, key columns and row
// layout, and loads whose rows the stand-in records byte for byte as it receives them.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/DatabaseIo/BindBufferManager.h"
#include "common/DatabaseIo/ODBC/tests/ItemRecords.h"
#include "common/DatabaseIo/ODBC/tests/PostgresServer.h"
#include "common/DatabaseIo/Teradata/TeradataBindBuffer.h"
#include "common/DatabaseIo/Teradata/TeradataDatabaseConnection.h"
#include "common/DatabaseIo/Teradata/TeradataDatabaseDriver.h"
#include "common/DatabaseIo/Teradata/TeradataReadSqlStatement.h"
#include "common/DatabaseIo/Teradata/TeradataWriteSqlStatement.h"
#include "common/DatabaseIo/Teradata/tests/FakeTeradata.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/Generic/Utilities/TimeTraceReporter.h"
#include "common/HalvornEngine/HalvornEngineExecutionEnvironment.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

using fakeTeradata::KeepingWriter;

// The dictionary views the Teradata access reads, over PostgreSQL's catalogue.
const char kDictionary[] =
    "create schema dbc;\n"
    "create view dbc.databases as select nspname::varchar(128) as databasename"
    " from pg_namespace;\n"
    "create view dbc.tables as select table_schema::varchar(128) as databasename,"
    " table_name::varchar(128) as tablename, (case table_type when 'BASE TABLE' then 'T'"
    " when 'VIEW' then 'V' else 'O' end)::char(1) as tablekind from information_schema.tables;\n"
    "create view dbc.triggers as select distinct event_object_schema::varchar(128) as"
    " databasename, event_object_table::varchar(128) as tablename,"
    " trigger_name::varchar(128) as triggername from information_schema.triggers;\n"
    "create view dbc.indices as select n.nspname::varchar(128) as databasename,"
    " c.relname::varchar(128) as tablename, case when x.indisprimary then 1 else 2 end as"
    " indexnumber, (case when x.indisprimary then 'k' else 'S' end)::char(1) as indextype,"
    " (case when x.indisunique then 'Y' else 'N' end)::char(1) as uniqueflag,"
    " a.attname::varchar(128) as columnname from pg_index x join pg_class c on c.oid ="
    " x.indrelid join pg_namespace n on n.oid = c.relnamespace join pg_attribute a on"
    " a.attrelid = c.oid and a.attnum = any(x.indkey);\n"
    "create view dbc.all_ri_children as select k.table_schema::varchar(128) as childdb,"
    " k.table_name::varchar(128) as childtable, k.column_name::varchar(128) as childkeycolumn"
    " from information_schema.table_constraints t join information_schema.key_column_usage k"
    " using (constraint_schema, constraint_name) where t.constraint_type = 'FOREIGN KEY';\n"
    "create view dbc.databasesx as select * from dbc.databases;\n"
    "create view dbc.tablesx as select * from dbc.tables;\n"
    "create view dbc.triggersx as select * from dbc.triggers;\n"
    "create view dbc.indicesx as select * from dbc.indices;\n"
    "create view dbc.all_ri_childrenx as select * from dbc.all_ri_children;\n"
    "create table dbc.td_version(major integer); insert into dbc.td_version values (14);\n"
    "create schema sales;\n"
    "create function sales.no_change() returns trigger language plpgsql as"
    " $$ begin return new; end $$;\n";

// Starts the PostgreSQL server on first use and keeps it for the rest of the process, so the
// dictionary views are created once and survive the per-test reset of the sales schema. Output
// from the fixture script counts as an error and is kept in failure, which SetUp checks before
// each test; a server that did not start gets no script.
PostgresServer& server() {
  static std::unique_ptr<PostgresServer> instance;
  if (!instance) {
    instance = std::make_unique<PostgresServer>();
    if (instance->started) {
      const std::string fixture = instance->psql(kDictionary);
      if (!fixture.empty()) instance->failure = "fixture: " + fixture;
    }
  }
  return *instance;
}

std::string readFile(const std::string& path) { return PostgresServer::read(path); }

// A field of a record layout: integers of 2 or 4 bytes (a scale for decimals) or fixed text,
// with a one-byte null indicator before it when nullable.
struct Field {
  // Not owned: the characters must stay in place until layoutOf has used them, so a caller that
  // builds names at run time has to keep their strings unmoved.
  const char* name;
  int kind;  // 2, 4: binary integer of that size; 0: text
  // Used for text only; layoutOf ignores it for integers, whose size comes from kind, so the
  // integer entries give 0.
  uint32_t length;
  int32_t scale;
  bool nullable;
};

// Builds a record layout with the fields in the order given. A field gets a format creator of its
// own, so that no setting carries over from the field before.
RecordLayout layoutOf(const std::vector<Field>& fields) {
  RecordLayout layout;
  for (const Field& f : fields) {
    std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
    if (f.kind == 0) {
      creator->designateFixedChar(f.length, static_cast<EncodingEnum>(7));
    } else {
      // A scaled field passes 4 as the last argument, an unscaled one 0. The one scaled field in
      // these tests is numeric(4,2), so a field with another number of digits would need this
      // changed.
      creator->designateBinaryInteger(static_cast<uint32_t>(f.kind), true, f.scale,
                                      f.scale > 0 ? 4 : 0);
    }
    odbctest::addColumnField(layout, f.name, *creator, f.nullable);
  }
  return layout;
}

class TeradataStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    PostgresServer& s = server();
    // A server that cannot be had on this machine skips the test, whereas one that should have
    // started and did not fails it in the next check.
    if (!s.skipReason.empty()) GTEST_SKIP() << s.skipReason;
    ASSERT_TRUE(s.started) << s.failure;
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    setenv("TLVTD_STANDIN_PG", ("host=127.0.0.1 port=" + s.port + " dbname=talvane").c_str(), 1);
    log_ = s.dir + "/teradata.log";
    rows_ = s.dir + "/teradata.rows";
    // The tests look for first positions and for absent entries in the log and count the recorded
    // rows, so what an earlier test left in these files would falsify them.
    std::remove(log_.c_str());
    std::remove(rows_.c_str());
    setenv("TLVTD_STANDIN_LOG", log_.c_str(), 1);
    setenv("TLVTD_STANDIN_ROWS", rows_.c_str(), 1);
    // Static, so the library is loaded once per process and stays loaded; the entry point is
    // looked up again for each test's driver. RTLD_NOW resolves undefined functions here, so that
    // a missing one shows up as a failed load and not in the middle of a test.
    static void* library =
        dlopen((std::string(TALVANE_BINARY_DIR) + "/drivers/teradata/libROZiziruvaZodazi_64.so")
                   .c_str(),
               RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    auto entry = reinterpret_cast<ServiceWrapperGetEntryPoint>(
        dlsym(library, "getTeradataCLIEnvironment"));
    ASSERT_NE(entry, nullptr);
    driver_.setServiceWrapper(entry, nullptr);
    connection_.reset(static_cast<TeradataDatabaseConnection*>(driver_.createConnection()));
    DatabaseConnectionParameters parameters;
    parameters.databaseName = "tdtest";
    parameters.userName = "talvane";
    parameters.password = scramble_string("secret");
    parameters.authenticationKind = 2;
    int32_t kind = 0;
    connection_->connect(parameters, kind, writer_);
    // Dropping the schema with cascade removes the tables of the test before, so tests can reuse
    // it in any order. The trigger function lives in that schema and has to be made again. The
    // raised message level keeps the notices about dropped objects quiet, as the check expects no
    // output.
    ASSERT_EQ(server().psql("set client_min_messages = warning;"
                            " drop schema if exists sales cascade; create schema sales;"
                            " create function sales.no_change() returns trigger language plpgsql"
                            " as $$ begin return new; end $$;"),
              "");
  }
  // Also runs when SetUp skipped or failed early; resetting an empty connection pointer does
  // nothing. The variables are cleared because they belong to the process: the buffer size of 100
  // that one test sets would otherwise shape the loads of those that follow.
  void TearDown() override {
    connection_.reset();
    unsetenv("TLVTD_STANDIN_LOG");
    unsetenv("TLVTD_STANDIN_ROWS");
    unsetenv("TLVTD_STANDIN_FAIL");
    unsetenv("VARNHOLT_DBIO_BINDING_BUFFER_SIZE");
  }

  // Reads the table with the layout its columns give; the records and the reader.
  std::unique_ptr<ReadSqlStatement> read(const std::string& table, KeepingWriter& writer,
                                         const RecordLayout* layout = nullptr) {
    // The table name and any layout are set before execute. The reader comes back executed but
    // with its rows still unread, and the caller owns it.
    std::unique_ptr<ReadSqlStatement> reader(connection_->createStatementToRead(false, true));
    reader->setTableName(table);
    if (layout != nullptr) reader->setRecordLayout(*layout);
    reader->execute(writer);
    return reader;
  }

  // Loads the records of the source table into the target table (disposition 1).
  std::vector<StatusMessage> load(const std::string& source, const std::string& target,
                                  const std::vector<std::string>& columns,
                                  const RecordLayout* layout = nullptr) {
    // One writer serves both the read and the load, so the returned messages hold those of the
    // read as well; callers pick theirs by message id and not by position.
    KeepingWriter writer;
    std::unique_ptr<ReadSqlStatement> reader = read(source, writer, layout);
    uint32_t recordLength = 0;
    odbctest::fieldsOf(reader->getRecordLayout(), recordLength);
    // Reads the whole source into memory before the load starts. The records lie one after
    // another, recordLength bytes each, in the layout that is handed to the loading statement
    // below.
    std::vector<unsigned char> data = odbctest::readRecords(*reader, recordLength);
    std::unique_ptr<WriteSqlStatement> loading(connection_->createStatementToWrite(0, 1));
    loading->setRecordDescriptor(reader->getRecordDescriptor());
    loading->setRecordLayout(reader->getRecordLayout());
    loading->setTableNameAndColumns(target, columns);
    loading->setCommitModeAndInterval(0, 0);
    loading->execute(writer);
    loading->prepareTarget(writer);
    // Hands over the whole table in one call, so spreading the rows over several bind buffers is
    // left to the statement.
    loading->writeRecords(data.data(), static_cast<uint32_t>(data.size()), writer);
    try {
      loading->endWriting(writer);
    } catch (const ExceptionWithStatus& failure) {
      writer.writeMessage(failure.getStatusMessage());  // as the write stage reports it
    }
    // Runs after a failed endWriting too, which is why tests can check the loaded and rejected
    // counts of a load that ended with an error.
    loading->reportWriteCounts(writer);
    return writer.messages;
  }

  std::vector<std::string> receivedRows() {
    return odbctest::linesOf(readFile(rows_));
  }

  // Declared before the connection it creates, so that it is destroyed after it.
  TeradataDatabaseDriver driver_;
  std::unique_ptr<TeradataDatabaseConnection> connection_;
  KeepingWriter writer_;
  std::string log_;
  std::string rows_;
};

TEST_F(TeradataStandIn, AnExportStartsBeforeItsRowsAndFillsRowsOfTheBindLayout) {
  ASSERT_EQ(server().psql("create table sales.three(v varchar(10), c char(5), i integer,"
                          " primary key (i));"
                          " insert into sales.three values ('abc', 'xy', 1), (null, null, 2),"
                          " ('0123456789', 'vwxyz', 3);"),
            "");
  KeepingWriter writer;
  std::unique_ptr<ReadSqlStatement> reader(connection_->createStatementToRead(false, true));
  reader->setTableName("sales.three");
  reader->describeColumns(writer);
  // Describing again asks a new request but keeps the one export object.
  const ColumnList& columns = reader->completeColumnDescriptions(writer);
  // Stops the test before columns are looked up in a list of another size. Column numbers start at
  // 1: column 1 is v and column 3 is i, the primary key.
  ASSERT_EQ(columns.getColumnCount(), 3);
  EXPECT_FALSE(columns.getColumnInformation(1).isKeyColumn());
  EXPECT_TRUE(columns.getColumnInformation(3).isKeyColumn());
  reader->execute(writer);
  // The same writer was passed to both describing calls, so the count of two also shows that
  // describing wrote no message.
  ASSERT_EQ(writer.messages.size(), 2u);
  EXPECT_EQ(writer.messages[0].getArguments().at(0),
            "[stand-in] export of sales.three starting");
  EXPECT_EQ(writer.messages[1].getArguments().at(0), "[stand-in] export session encoding 9");
  auto* buffer = dynamic_cast<TeradataBindBuffer*>(reader->getBindBufferManager()->getFirstBindBuffer());
  ASSERT_NE(buffer, nullptr);
  // The terms are one byte of null indicators for the three columns, ten bytes of text and two of
  // length for the varchar, five for the char and four for the integer.
  EXPECT_EQ(buffer->getRowLength(), 22u);  // 1 + 10 + 2 + 5 + 4
  const std::string log = readFile(log_);
  // The first and the last position are the same only when the log does not name createExport a
  // second time, although the columns were described twice and the statement then executed.
  EXPECT_EQ(log.find("createExport"), log.rfind("createExport"));
  // If the start entry were missing, find would answer npos, the largest position, and the
  // comparison would fail as well.
  EXPECT_LT(log.find("export startLoad 9"), log.find("fetchRows"));

  const std::vector<std::string> lines = odbctest::readAll(*reader, reader->getRecordLayout());
  ASSERT_EQ(lines.size(), 3u);
  // Only the start of the line is compared, so the blanks that pad the char(5) value and the
  // integer after it play no part.
  EXPECT_EQ(lines[0].substr(0, 6), "abc|xy");
  // Both nulls print as empty text, which leaves the two separators side by side.
  EXPECT_EQ(lines[1].substr(0, 2), "||");
  EXPECT_EQ(lines[2].substr(0, 16), "0123456789|vwxyz");
}

TEST_F(TeradataStandIn, EachExportFetchIsATimedEventValuedByItsRows) {
  ASSERT_EQ(server().psql("create table sales.timed(i integer primary key, c char(8));"
                          " insert into sales.timed select i, 'c' || (i % 1000)"
                          " from generate_series(1, 60000) i;"),
            "");
  HalvornEngineExecutionEnvironmentAdapter environment;
  TimeTraceReporter* reporter = environment.getTimeTraceReporter();
  reporter->enable(1);
  // The environment is a local of this test while the connection lives until TearDown, so it has
  // to be detached again before the test returns.
  connection_->setExecutionEnvironment(&environment);
  KeepingWriter writer;
  std::unique_ptr<ReadSqlStatement> reader = read("sales.timed", writer);
  // Each fetch's rows into a buffer that holds them all at most half full.
  uint32_t bufferBytes = 0, recordAreaBytes = 0, recordLength = 0, first = 0, second = 0;
  reader->getBufferSizes(bufferBytes, recordAreaBytes, recordLength, first, second);
  bufferBytes *= 8;
  std::vector<unsigned char> buffer(bufferBytes);
  uint64_t records = 0;
  for (;;) {
    uint32_t used = 0;
    uint32_t count = 0;
    reader->readIntoBuffer(buffer.data(), bufferBytes, used, count, writer);
    // A call that delivers no record marks the end of the data.
    if (count == 0) break;
    records += count;
  }
  // The reader goes first, while the environment is still attached; the trace table is looked at
  // only after both steps.
  reader.reset();
  connection_->setExecutionEnvironment(nullptr);
  ASSERT_EQ(records, 60000u);

  const TimeTraceTable& table = reporter->table();
  int64_t rows = 0;
  int fetches = 0;
  for (int32_t i = 0; i < table.count; ++i) {
    const TimeTraceEntry& entry = table.entries[i];
    // The table can hold events of other kinds; only those with id 105 are counted as fetches
    // here.
    if (entry.eventId != 105) continue;
    ++fetches;
    rows += entry.value;
    EXPECT_GE(entry.endTicks, entry.startTicks) << i;
    EXPECT_GT(entry.endTicks, 0) << "event " << i << " never ended";
  }
  // Every row is counted once, by the fetch that brought it, over several fetches (the last
  // finds the end and counts none).
  EXPECT_EQ(rows, 60000);
  // As the last fetch brings no rows, three events are the fewest that show the rows arriving in
  // at least two fetches.
  EXPECT_GT(fetches, 2);
}

TEST_F(TeradataStandIn, LoadRowsCarryIndicatorsSequenceAndPaddingAsTheUtilityReadsThem) {
  // Nine columns without sequence column: two indicator bytes; nulls as 00 00 and five zeros.
  ASSERT_EQ(server().psql(
                "create table sales.nine(a integer, b varchar(10), c char(5), d smallint,"
                " e numeric(4,2), f integer, g integer, h integer, i integer);"
                " insert into sales.nine values (1, null, null, 7, -1.5, 2, 3, 4, 5),"
                " (2, 'xyz', 'ab', 8, 12.25, 6, 7, 8, 9);"
                " create table sales.nine_copy (like sales.nine);"),
            "");
  // Describes b as fixed text of 10 although the column is varchar(10), so the load has to turn
  // fixed text into a varying column. Only b and c are nullable, matching the nulls in the data.
  const RecordLayout nine =
      layoutOf({{"a", 4, 0, 0, false}, {"b", 0, 10, 0, true}, {"c", 0, 5, 0, true},
                {"d", 2, 0, 0, false}, {"e", 2, 0, 2, false}, {"f", 4, 0, 0, false},
                {"g", 4, 0, 0, false}, {"h", 4, 0, 0, false}, {"i", 4, 0, 0, false}});
  std::vector<StatusMessage> messages = load(
      "sales.nine", "sales.nine_copy", {"a", "b", "c", "d", "e", "f", "g", "h", "i"}, &nine);
  // This load must not report 2089, which the second load of this test, into a table with a
  // trigger, must.
  for (const StatusMessage& m : messages) EXPECT_NE(m.getMessageId(), 2089);
  std::vector<std::string> rows = receivedRows();
  ASSERT_EQ(rows.size(), 2u);
  // 33 bytes after the length: 2 indicators + 4 + 2 + 5 + 2 + 2 + 4 x 4; b and c null (bits
  // 0x40 and 0x20); the DECIMAL(4,2) -1.50 as the 2-byte integer -150.
  EXPECT_EQ(rows[0], "2100" "6000" "01000000" "0000" "0000000000" "0700" "6aff"
                     "02000000" "03000000" "04000000" "05000000");
  // The fixed-length text field reaches the VARCHAR column blank-padded, as other targets get it.
  EXPECT_EQ(rows[1], "2b00" "0000" "02000000" "0a00" "78797a20202020202020" "6162202020" "0800"
                     "c904" "06000000" "07000000" "08000000" "09000000");
  // The except query prints a copied row only if the source lacks it, and it treats nulls as
  // equal, so a correct copy leaves just the count of 2. The rtrim takes off the blanks the fixed
  // text brought into b.
  EXPECT_EQ(server().psql("select a, rtrim(b), c, d, e, f, g, h, i from sales.nine_copy"
                          " except select * from sales.nine;"
                          " select count(*) from sales.nine_copy;"),
            "2\n");
  EXPECT_NE(readFile(log_).find("fastload setColumns a:10:4 b:14:10 c:15:5"), std::string::npos);

  // Seven columns into a table with a trigger: FastLoad with the sequence column, one
  // indicator byte, the sequence bit first and never set, 0.0, 1.0, ... across buffers.
  ASSERT_EQ(server().psql(
                "create table sales.seven(a integer, b varchar(4), c integer, d integer,"
                " e integer, f integer, g integer);"
                " insert into sales.seven select i, case when i = 2 then null else 'v' || i end,"
                " i, i, i, i, i from generate_series(1, 5) i;"
                " create table sales.seven_copy (like sales.seven);"
                " create trigger t before insert on sales.seven_copy for each row"
                " execute function sales.no_change();"),
            "");
  // Lets the count of five rows below cover the second load alone, without the two rows of the
  // first.
  std::remove(rows_.c_str());
  // A row takes 2 bytes of length, 1 of indicators, 8 of sequence, 4 for a, 2 + 4 for b and 5 x 4
  // for the rest, 41 in all. Two rows need 82 bytes and a third would need 123, so five rows
  // cannot go out in one buffer.
  setenv("VARNHOLT_DBIO_BINDING_BUFFER_SIZE", "100", 1);  // two rows of 41 bytes a buffer
  const RecordLayout seven =
      layoutOf({{"a", 4, 0, 0, false}, {"b", 0, 4, 0, true}, {"c", 4, 0, 0, false},
                {"d", 4, 0, 0, false}, {"e", 4, 0, 0, false}, {"f", 4, 0, 0, false},
                {"g", 4, 0, 0, false}});
  messages = load("sales.seven", "sales.seven_copy", {"a", "b", "c", "d", "e", "f", "g"}, &seven);
  bool informed = false;
  for (const StatusMessage& m : messages) {
    if (m.getMessageId() != 2089) continue;
    informed = true;
    // The 2089 message carries its reason as an associated message, so the size is checked before
    // the first one is read.
    ASSERT_EQ(m.getAssociatedMessages().size(), 1u);
    EXPECT_EQ(m.getAssociatedMessages()[0]->getMessageId(), 2120);
  }
  EXPECT_TRUE(informed);
  rows = receivedRows();
  ASSERT_EQ(rows.size(), 5u);
  // Eight-byte floating-point values, low byte first: 000000000000f03f read backwards is
  // 3ff0000000000000, or 1.0, and the entries run from 0.0 to 4.0. A sequence that started again
  // with a new buffer would fail from the third row on.
  const char* sequences[] = {"0000000000000000", "000000000000f03f", "0000000000000040",
                             "0000000000000840", "0000000000001040"};
  for (size_t r = 0; r < rows.size(); ++r) {
    // Characters 0 to 3 are the row length, 4 and 5 the indicator byte, and 6 to 21 the sequence
    // value. The sequence column has bit 0x80 and a has 0x40, so b moves to 0x20; it is null only
    // where i is 2, at index 1.
    EXPECT_EQ(rows[r].substr(4, 2), r == 1 ? "20" : "00") << rows[r];
    EXPECT_EQ(rows[r].substr(6, 16), sequences[r]) << rows[r];
  }
  const std::string log = readFile(log_);
  EXPECT_NE(log.find("fastload enableSequenceColumn"), std::string::npos);
  // Different first and last positions mean that rows were sent at least twice, so the sequence
  // check above does span buffers.
  EXPECT_NE(log.find("fastload sendRows"), log.rfind("fastload sendRows"));
  EXPECT_EQ(server().psql("select count(*) from sales.seven_copy where b is null;"), "1\n");
}

TEST_F(TeradataStandIn, ARefusedUtilityMakesNoLoadObjectAndSendsNoRow) {
  ASSERT_EQ(server().psql("create table sales.one(a integer); insert into sales.one values (1);"
                          " create table sales.one_copy(a integer);"),
            "");
  KeepingWriter writer;
  std::unique_ptr<ReadSqlStatement> reader = read("sales.one", writer);
  uint32_t recordLength = 0;
  odbctest::fieldsOf(reader->getRecordLayout(), recordLength);
  std::vector<unsigned char> data = odbctest::readRecords(*reader, recordLength);
  std::unique_ptr<WriteSqlStatement> loading(connection_->createStatementToWrite(0, 1));
  TeradataUtilitySettings settings;
  settings.utility = "bcp";
  // Has to come before execute, which is the call that reports the refusal.
  loading->setDbmsSettings(&settings);
  loading->setRecordDescriptor(reader->getRecordDescriptor());
  loading->setRecordLayout(reader->getRecordLayout());
  loading->setTableNameAndColumns("sales.one_copy", {"a"});
  // Separate from the reader's writer, so that the count of one message below concerns the loading
  // statement alone.
  KeepingWriter messages;
  loading->execute(messages);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].getMessageId(), 3029);
  EXPECT_EQ(messages.messages[0].getArguments(),
            (std::vector<std::string>{"bcp", "tdtest", "sales.one_copy"}));
  // The remaining calls of a normal load are still made after the refusal. They must get through
  // without an exception, create no load object and send nothing.
  loading->prepareTarget(messages);
  loading->writeRecords(data.data(), static_cast<uint32_t>(data.size()), messages);
  loading->endWriting(messages);
  EXPECT_EQ(readFile(log_).find("createFastLoad"), std::string::npos);
  EXPECT_TRUE(receivedRows().empty());
}

TEST_F(TeradataStandIn, ErrorRowsOfTheUtilityBecome2490AndAreCountedRejected) {
  ASSERT_EQ(server().psql("create table sales.src(a integer); insert into sales.src values"
                          " (1), (2), (1), (3);"
                          " create table sales.dst(a integer primary key);"),
            "");
  // The source holds 1 twice and the target has a primary key on a, so of four rows three are
  // loaded and the second 1 is refused.
  const std::vector<StatusMessage> messages = load("sales.src", "sales.dst", {"a"});
  // These point into messages, which stays unchanged to the end of the test. Null means that no
  // such message came, hence the checks before they are used.
  const StatusMessage* counts = nullptr;
  const StatusMessage* failure = nullptr;
  for (const StatusMessage& m : messages) {
    if (m.getMessageId() == 2751) counts = &m;
    if (m.getMessageId() == 2490) failure = &m;
  }
  ASSERT_NE(failure, nullptr);
  // The 2490 message is found here whether the load wrote it or threw it from endWriting, since
  // load keeps both kinds.
  EXPECT_EQ(failure->getArguments(), (std::vector<std::string>{"tdtest", "sales.dst"}));
  ASSERT_EQ(failure->getAssociatedMessages().size(), 1u);
  EXPECT_EQ(failure->getAssociatedMessages()[0]->getMessageId(), 2334);
  ASSERT_NE(counts, nullptr);
  // Counted from 0, argument 3 is the number of rows loaded and argument 4 the number rejected.
  EXPECT_EQ(counts->getArguments().at(3), "3");
  EXPECT_EQ(counts->getArguments().at(4), "1");
  EXPECT_EQ(server().psql("select a from sales.dst order by a;"), "1\n2\n3\n");
}

}  // namespace TALVANE_UNITY_ID

namespace TALVANE_UNITY_ID {

// A row's length must fit its two length bytes: a record whose row would be longer is rejected
// alone (2046 with 2520, as a warning), the others are loaded. Forty VARCHAR(1638) columns fed by
// fixed texts fill a record of 65,525 bytes; each column's two length bytes make its row 65,612
// bytes unless the last column is null.
TEST_F(TeradataStandIn, ARowLongerThanItsLengthCanTellIsRejectedAlone) {
  // The integer and 40 texts take 4 + 65,520 bytes, and the null indicator of the last column
  // makes 65,525. A row needs 6 indicator bytes for its 41 columns, 4 for the integer and 40 x
  // 1,640, or 65,610 after its length, above the 65,535 that two bytes can tell. Without the last
  // text it is 63,972 and fits.
  constexpr int kColumns = 40;
  constexpr uint32_t kLength = 1638;
  std::string create = "create table sales.wide(a integer not null";
  std::vector<Field> fields = {{"a", 4, 0, 0, false}};
  std::vector<std::string> names = {"a"};
  std::vector<std::string> columnNames;
  // Filled completely before the next loop takes c_str() pointers into it: growing the vector
  // later could move the strings and leave the names in fields dangling.
  for (int c = 1; c <= kColumns; ++c) columnNames.push_back("v" + std::to_string(c));
  for (int c = 1; c <= kColumns; ++c) {
    const bool last = c == kColumns;
    create += ", " + columnNames[c - 1] + " varchar(" + std::to_string(kLength) + ")" +
              (last ? "" : " not null");
    fields.push_back({columnNames[c - 1].c_str(), 0, kLength, 0, last});
    names.push_back(columnNames[c - 1]);
  }
  std::string insert = "insert into sales.wide select i";
  for (int c = 1; c <= kColumns; ++c) {
    // The short values become 1,638 bytes each through the fixed-text layout. The last column has
    // a value only where i is 2, so the second of three rows is the one that is too long, with a
    // good row on either side.
    insert += c < kColumns ? ", 'x'" : ", case when i = 2 then 'z' end";
  }
  ASSERT_EQ(server().psql(create + "); " + insert + " from generate_series(1, 3) i;"
                          " create table sales.wide_copy (like sales.wide);"),
            "");
  const RecordLayout layout = layoutOf(fields);
  const std::vector<StatusMessage> messages =
      load("sales.wide", "sales.wide_copy", names, &layout);
  int rejected = 0;
  const StatusMessage* counts = nullptr;
  for (const StatusMessage& m : messages) {
    if (m.getMessageId() == 2751) counts = &m;
    // Messages of other kinds are passed over; the checks below apply to a rejection only, and the
    // counter then shows that there was exactly one.
    if (m.getMessageId() != 2046) continue;
    ++rejected;
    // A warning: the load goes on and the run is not failed by it.
    EXPECT_EQ(m.getSeverity(), 1);
    ASSERT_EQ(m.getAssociatedMessages().size(), 1u);
    EXPECT_EQ(m.getAssociatedMessages()[0]->getMessageId(), 2520);
    EXPECT_EQ(m.getAssociatedMessages()[0]->getSeverity(), 1);
  }
  EXPECT_EQ(rejected, 1);
  ASSERT_NE(counts, nullptr);
  EXPECT_EQ(counts->getArguments().at(3), "2");
  EXPECT_EQ(counts->getArguments().at(4), "1");
  const std::vector<std::string> rows = receivedRows();
  ASSERT_EQ(rows.size(), 2u);
  // Length, 6 indicator bytes, the integer, 39 texts with their lengths, the null's 00 00.
  for (const std::string& row : rows) {
    // Twice the byte count because the rows are in hexadecimal: 2 + 6 + 4 + 39 x 1,640 + 2 is
    // 63,974 bytes, or 127,948 characters.
    EXPECT_EQ(row.size(), 2u * (2 + 6 + 4 + (kColumns - 1) * (2 + kLength) + 2));
  }
  // Row 3 arriving shows that the load carried on past the rejected row 2.
  EXPECT_EQ(server().psql("select a from sales.wide_copy order by a;"), "1\n3\n");
}

}  // namespace TALVANE_UNITY_ID
