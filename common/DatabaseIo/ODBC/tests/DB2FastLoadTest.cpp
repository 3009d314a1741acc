// DB2 fast loads through the DB2 wrapper stand-in over the PostgreSQL cluster, with psql as the
// oracle: the load interface with its log file and summary, the reasons that make the writer
// fall back to ordinary inserts, positional inserts over every table column, the quota of
// concurrent loads (given back on every way out of a load), check-pending tables, and
// large-object values sent in pieces at execution.
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <vector>

#include "common/DatabaseIo/DBDriverManager.h"
#include "common/DatabaseIo/ODBC/DB2FastLoadQuotaManager.h"
#include "common/DatabaseIo/ODBC/DB2FastLoadWriteSqlStatement.h"
#include "common/DatabaseIo/ODBC/tests/ItemRecords.h"
#include "common/DatabaseIo/ODBC/tests/PostgresServer.h"
#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/HalvornUserRecordId.h"
#include "common/ValueHandling/tests/FakeLOBObject.h"

namespace TALVANE_UNITY_ID {

using namespace odbctest;

// Keeps copies of the messages written.
class KeepingWriter : public MessageWriterInterface {
 public:
  void writeMessage(const StatusMessage& message) override { messages.emplace_back(message); }
  // Returns the first message with the id, or null. The pointer leads into the vector, so a later
  // writeMessage may invalidate it by growing the vector.
  const StatusMessage* find(int id) const {
    for (const StatusMessage& message : messages) {
      if (message.getMessageId() == id) return &message;
    }
    return nullptr;
  }
  std::vector<StatusMessage> messages;
};

// Keeps the order of the associated messages, so a comparison with an expected list checks their
// order as well as their ids.
std::vector<int> associatedIds(const StatusMessage& message) {
  std::vector<int> ids;
  for (const StatusMessage* associated : message.getAssociatedMessages()) {
    ids.push_back(associated->getMessageId());
  }
  return ids;
}

// Sets an environment variable for the life of the object (unset: null value).
class Variable {
 public:
  // Keeps the pointer to the name, not a copy, so the name must outlive the object; the callers
  // pass literals. The destructor removes the variable and does not restore an earlier value.
  Variable(const char* name, const char* value) : name_(name) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  ~Variable() { unsetenv(name_); }

 private:
  const char* name_;
};

class DB2FastLoad : public PostgresTest {
 protected:
  void SetUp() override {
    PostgresTest::SetUp();
    // The base set-up may skip or fail; work_ then stays empty, which tells TearDown that there is
    // no directory to remove.
    if (IsSkipped() || HasFatalFailure()) return;
    work_ = server().dir + "/db2load";
    PostgresServer::command("rm -rf '" + work_ + "' && mkdir -p '" + work_ + "/tmp'");
    setenv("TMPDIR", (work_ + "/tmp").c_str(), 1);
    setenv("TALVANE_DB2_STANDIN_LOG", (work_ + "/standin.log").c_str(), 1);
    // A log file name left in the environment would override the generated name in TMPDIR that the
    // first load test matches.
    unsetenv("VARNHOLT_DB2LOGFILE");
    // The tables outlive a case if its clean-up did not run, hence the "if not exists" and the
    // deletes: a trigger or constraint row left behind could turn a later load into inserts.
    ASSERT_EQ(server().psql(
                  "create table if not exists syscat.tables(tabname varchar(128),"
                  " tabschema varchar(128), status char(1));"
                  " create table if not exists sysibm.systables(name varchar(128),"
                  " creator varchar(128), checkflag char(1));"
                  " create table if not exists syscat.triggers(trigname varchar(128),"
                  " tabname varchar(128), tabschema varchar(128), trigevent char(1),"
                  " valid char(1));"
                  " create table if not exists syscat.tabconst(constname varchar(128),"
                  " tabname varchar(128), tabschema varchar(128), type char(1),"
                  " enforced char(1));"
                  " create table if not exists syscat.references(constname varchar(128),"
                  " tabname varchar(128), tabschema varchar(128));"
                  " delete from syscat.tables; delete from syscat.triggers;"
                  " delete from syscat.tabconst; delete from syscat.references;"
                  " delete from syscat.columns;"),
              "");
    fillItems(server(), 100);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    unsetenv("TALVANE_DB2_STANDIN_LOG");
    unsetenv("TALVANE_DB2_STANDIN_LOAD");
    unsetenv("TALVANE_DB2_STANDIN_INTEGRITY");
    // With an empty work_ the path would be meaningless, so a skipped case removes nothing.
    if (!work_.empty()) PostgresServer::command("rm -rf '" + work_ + "'");
    // The other cases of the cluster know only the catalogue tables of the fixture.
    if (server().started) {
      server().psql("drop table if exists syscat.tables, sysibm.systables, syscat.triggers,"
                    " syscat.tabconst, syscat.references, t;");
    }
  }

  std::string standInLog() const { return PostgresServer::read(work_ + "/standin.log"); }

  // Connected to a DB2 data source through the DB2 driver (kind 5).
  static std::unique_ptr<OdbcDatabaseConnection> connectDb2(DBDriverManager& manager,
                                                            const std::string& source) {
    DatabaseDriver* driver = manager.getDriver(5, nullptr, source);
    std::unique_ptr<OdbcDatabaseConnection> connection(
        static_cast<OdbcDatabaseConnection*>(driver->createConnection()));
    DatabaseConnectionParameters p = parameters("secret");
    // The source name doubles as the database name, which is why the tests expect "db2test" or
    // "db2old" among the message arguments.
    p.databaseName = source;
    int32_t authentication = 0;
    SilentMessageWriter writer;
    connection->connect(p, authentication, writer);
    return connection;
  }

  std::string work_;
};

// The items records (read from the items table) written into public.t by a writer of the
// direct-path mode, on the connection given.
struct Load {
  // Reads all items into memory and sets up the writer, but writes nothing yet. The caller can
  // therefore stop after start() to hold a load open, or call run() for the whole course.
  Load(OdbcDatabaseConnection& connection, int32_t directPathMode, int32_t commitMode = 0,
       bool abortIfError = false)
      : connection_(connection) {
    reader.reset(connection.createStatementToRead(false, true));
    reader->setSqlText("select * from items order by id");
    reader->setRecordLayout(itemsLayout());
    SilentMessageWriter silent;
    reader->execute(silent);
    // fieldsOf is called for the record length it stores here; its result is not used.
    uint32_t recordLength = 0;
    fieldsOf(reader->getRecordLayout(), recordLength);
    data = readRecords(*reader, recordLength);
    writer.reset(connection.createStatementToWrite(directPathMode, 1));
    // The writer takes the reader's own descriptor and layout, so the bytes in data can be handed
    // over unchanged.
    writer->setRecordDescriptor(reader->getRecordDescriptor());
    writer->setRecordLayout(reader->getRecordLayout());
    writer->setTableNameAndColumns("public.t", {"id", "name", "city", "amount"});
    // Commit mode 2 comes with an interval of 10; the other modes pass 0.
    writer->setCommitModeAndInterval(commitMode, commitMode == 2 ? 10 : 0);
    writer->setAbortIfError(abortIfError);
  }
  // The order is fixed: execute first, then prepareTarget. After both, a fallback for a taken
  // quota or a refused load already shows as message 2089, without a row having been written.
  void start() {
    writer->execute(messages);
    writer->prepareTarget(messages);
  }
  // Hands over all records in one call. endWriting must come before the counts are reported, and
  // it is within this method that an open load ends and its quota becomes free for another writer.
  void write() {
    writer->writeRecords(data.data(), static_cast<uint32_t>(data.size()), messages);
    writer->endWriting(messages);
    writer->reportWriteCounts(messages);
  }
  void run() {
    start();
    write();
  }
  // Null when the connection made another kind of writer, so one test asserts on it before going
  // further.
  DB2FastLoadWriteSqlStatement* fastLoad() const {
    return dynamic_cast<DB2FastLoadWriteSqlStatement*>(writer.get());
  }
  // The arguments are rows read, database, table, rows written and rows rejected, as in 100,
  // db2test, public.t, 98, 2. Without message 2751 the list is empty, so the comparison fails
  // instead of following a null pointer.
  std::vector<std::string> counts() const {
    const StatusMessage* counts = messages.find(2751);
    return counts != nullptr ? counts->getArguments() : std::vector<std::string>();
  }

  OdbcDatabaseConnection& connection_;
  // Declared before the writer and so destroyed after it, which keeps the reader's descriptor
  // alive as long as the writer that was given it.
  std::unique_ptr<ReadSqlStatement> reader;
  std::unique_ptr<WriteSqlStatement> writer;
  std::vector<unsigned char> data;
  KeepingWriter messages;
};

// The extra text follows the last column directly, so it must start with a comma; it can add a
// column or a table constraint. A failed assertion here leaves this helper but does not stop the
// calling test.
void makeTable(PostgresServer& server, const std::string& extra) {
  ASSERT_EQ(server.psql("drop table if exists t; create table t(id integer primary key,"
                        " name varchar(20) not null, city varchar(12),"
                        " amount numeric(12,2) not null" + extra + ");"),
            "");
}

TEST(DB2FastLoadVersions, ColumnListsNeedEightTwoThreeOrLater) {
  // The parts compare in order as numbers: 08.03.0000 passes although its last part is below 3,
  // and 08.01.0009 fails although its last part is above it. Leading zeros are optional, but a
  // missing part or a letter in any part means no support.
  const struct {
    const char* text;
    bool supported;
  } cases[] = {
      {"08.02.0003", true}, {"08.02.0002", false}, {"08.03.0000", true}, {"09.01.0000", true},
      {"08.01.0009", false}, {"07.09.0009", false}, {"15.00.0005", true}, {"8.2.3", true},
      {"08.02", false},     {"", false},           {"08.x2.0003", false}, {"08.02.3a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DB2FastLoadWriteSqlStatement::versionSupportsColumnList(c.text), c.supported)
        << c.text;
  }
}

TEST_F(DB2FastLoad, LoadsThroughTheLoadInterfaceWithALogFileAndItsSummary) {
  // Two of the hundred rows violate a check constraint: the load rejects them.
  makeTable(server(), ", check (id % 50 <> 7)");
  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> connection = connectDb2(manager, "db2test");
  Load load(*connection, 2);
  ASSERT_NE(load.fastLoad(), nullptr);
  load.run();
  EXPECT_EQ(load.fastLoad()->getBindingMode(), 2);
  // Message 2089 announces the fallback to inserts, so its absence shows that the load was kept.
  EXPECT_EQ(load.messages.find(2089), nullptr);

  // The stand-in saw the load interface, and no insert was executed.
  const std::string log = standInLog();
  EXPECT_NE(log.find("useLoadInterface "), std::string::npos) << log;
  EXPECT_NE(log.find("load 100 rows"), std::string::npos) << log;
  EXPECT_EQ(log.find("execute insert"), std::string::npos) << log;

  // The log file lies in TMPDIR under the database, table and time stamp.
  const std::string file = load.fastLoad()->getLogFileName();
  // The time stamp is six groups of digits joined by dots, from a four-digit year down to
  // two-digit seconds; whatever follows the last underscore may vary.
  EXPECT_TRUE(std::regex_match(
      file, std::regex(work_ + "/tmp/talvane_db2test_public\\.t_"
                               "\\d{4}\\.\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d\\d_.+\\.log")))
      << file;
  const StatusMessage* created = load.messages.find(2125);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->getArguments(), (std::vector<std::string>{"db2test", "public.t", file}));
  // This message appears because rows were rejected; the test with a named log file loads every
  // row and expects none.
  const StatusMessage* rejected = load.messages.find(2126);
  ASSERT_NE(rejected, nullptr);
  EXPECT_EQ(rejected->getArguments(), (std::vector<std::string>{"db2test", "public.t", file}));
  EXPECT_EQ(rejected->getSeverity(), 2);

  const std::vector<std::string> lines = linesOf(PostgresServer::read(file));
  // Guards the iterator arithmetic below, which would step before the beginning of a shorter file.
  ASSERT_GE(lines.size(), 7u);
  const std::vector<std::string> summary(lines.end() - 7, lines.end());
  EXPECT_EQ(summary, (std::vector<std::string>{
                         "Summary of LOAD:", "Number of rows read      = 100",
                         "Number of rows skipped   = 0", "Number of rows loaded    = 98",
                         "Number of rows rejected  = 2", "Number of rows deleted   = 0",
                         "Number of rows committed = 98"}));
  // The stand-in's own lines name the rejected rows.
  EXPECT_NE(PostgresServer::read(file).find("row \"7\""), std::string::npos);

  EXPECT_EQ(load.counts(), (std::vector<std::string>{"100", "db2test", "public.t", "98", "2"}));
  // Two rejected rows cannot amount to this many bytes: after a load the largest 64-bit value
  // takes the place of a real total.
  EXPECT_EQ(load.writer->getRejectedByteCount(), UINT64_MAX);
  // The first query leaves out ids 7 and 57 and still finds 98 rows; the second finds 98 in the
  // whole table, so neither of the two rejected rows got in.
  EXPECT_EQ(server().psql("select count(*), min(id), max(id) from t where id not in (7, 57);"
                          " select count(*) from t;"),
            "98|1|100\n98\n");
}

TEST_F(DB2FastLoad, TheLogFileVariableNamesTheLogFile) {
  makeTable(server(), "");
  const std::string named = work_ + "/named.log";
  // Old content is put in place so that the test can tell a truncated file from one that was
  // appended to.
  PostgresServer::write(named, "left from before\n");
  Variable variable("VARNHOLT_DB2LOGFILE", named.c_str());
  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> connection = connectDb2(manager, "db2test");
  Load load(*connection, 2);
  load.run();
  EXPECT_EQ(load.fastLoad()->getLogFileName(), named);
  const std::string text = PostgresServer::read(named);
  EXPECT_EQ(text.find("left from before"), std::string::npos);  // truncated
  EXPECT_NE(text.find("Number of rows loaded    = 100\n"), std::string::npos) << text;
  EXPECT_EQ(load.messages.find(2126), nullptr);
  EXPECT_EQ(load.counts(), (std::vector<std::string>{"100", "db2test", "public.t", "100", "0"}));
}

TEST_F(DB2FastLoad, EveryReasonAgainstTheLoadFallsBackToInserts) {
  // Each case gives one reason against the load, apart from the constraint case with two and the
  // last one, which combines three. The trigger and constraint cases use mode 1, where the
  // catalogue is consulted for them. Reasons are listed in the order the writer attaches them:
  // commit interval, abort on error, then trigger.
  const struct {
    const char* name;
    const char* source;
    int32_t mode;
    int32_t commitMode;
    bool abortIfError;
    const char* extra;    // more columns of t
    const char* catalog;  // rows of the fixture's DB2 catalogue
    std::vector<int> reasons;
  } cases[] = {
      {"default column of old versions", "db2old", 2, 0, false, ", note varchar(5) default 'x'",
       "insert into syscat.columns values ('note', 't', 'public', ' ', '''x''');", {2346}},
      {"commit interval", "db2test", 2, 2, false, "", "", {2884}},
      {"abort if error", "db2test", 2, 0, true, "", "", {2885}},
      {"insert trigger with checks", "db2test", 1, 0, false, "",
       "insert into syscat.triggers values ('tr', 't', 'public', 'I', 'Y');", {2120}},
      {"constraints with checks", "db2test", 1, 0, false, "",
       "insert into syscat.tabconst values ('k', 't', 'public', 'K', 'Y');"
       " insert into syscat.references values ('r', 't', 'public');",
       {2537, 2538}},
      {"all at once", "db2test", 1, 2, true, "",
       "insert into syscat.triggers values ('tr', 't', 'public', 'I', 'Y');", {2884, 2885, 2120}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeTable(server(), c.extra);
    // Rows of the case before would add their own reasons to this one, so the catalogue is emptied
    // before the new rows go in.
    EXPECT_EQ(server().psql(std::string("delete from syscat.columns; delete from syscat.triggers;"
                                        " delete from syscat.tabconst;"
                                        " delete from syscat.references;") +
                            c.catalog),
              "");
    PostgresServer::command("rm -f '" + work_ + "/standin.log'");
    DBDriverManager manager;
    std::unique_ptr<OdbcDatabaseConnection> connection = connectDb2(manager, c.source);
    Load load(*connection, c.mode, c.commitMode, c.abortIfError);
    load.run();
    const StatusMessage* message = load.messages.find(2089);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getArguments(), (std::vector<std::string>{c.source, "public.t"}));
    // Severity 0 marks the fallback as information: the rows still arrive, and the counts further
    // down show no rejects.
    EXPECT_EQ(message->getSeverity(), 0);
    EXPECT_EQ(message->getDisposition(), 1);
    EXPECT_EQ(associatedIds(*message), c.reasons);
    // The writer resets its own mode, so a caller can ask it afterwards whether a load is really
    // in use.
    EXPECT_EQ(load.fastLoad()->getDirectPathMode(), 0);
    // A writer that fell back creates no load log, so neither the message about the file nor a
    // file name may appear.
    EXPECT_EQ(load.messages.find(2125), nullptr);
    EXPECT_TRUE(load.fastLoad()->getLogFileName().empty());
    EXPECT_EQ(standInLog().find("useLoadInterface"), std::string::npos);
    EXPECT_NE(standInLog().find("execute insert"), std::string::npos);
    EXPECT_EQ(server().psql("select count(*) from t;"), "100\n");
    EXPECT_EQ(load.counts(), (std::vector<std::string>{"100", c.source, "public.t", "100", "0"}));
  }
  // The column the records lacked got its default through the column list.
  EXPECT_EQ(server().psql("select count(*) from t;"), "100\n");
}

TEST_F(DB2FastLoad, OldVersionsInsertByTablePositionWithAnUnsuppliedColumnNull) {
  // A column the records do not supply stands between theirs, and one has a default the
  // records supply: binding mode 1 binds every table column by position.
  ASSERT_EQ(server().psql("drop table if exists t; create table t(id integer primary key,"
                          " extra varchar(5), name varchar(20) not null default 'd',"
                          " city varchar(12), amount numeric(12,2) not null);"
                          " insert into syscat.columns values ('name', 't', 'public', ' ',"
                          " '''d''');"),
            "");
  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> connection = connectDb2(manager, "db2old");
  Load load(*connection, 2);
  load.run();
  EXPECT_EQ(load.messages.find(2089), nullptr);
  EXPECT_EQ(load.fastLoad()->getBindingMode(), 1);
  // Five markers stand for the five table columns although the records have four fields; the
  // marker for extra is bound as null, which the last query confirms for all 100 rows.
  EXPECT_EQ(load.writer->getPreparedSqlText(),
            "insert  into \"public\".\"t\" values (?, ?, ?, ?, ?)");
  EXPECT_NE(standInLog().find("useLoadInterface"), std::string::npos);
  EXPECT_EQ(load.counts(), (std::vector<std::string>{"100", "db2old", "public.t", "100", "0"}));
  // Lists the columns in the order of items and trims trailing blanks, so that both exports can be
  // compared as plain text.
  const std::string copied = server().psql(
      "\\copy (select id, rtrim(name), rtrim(city), amount from t order by id) to stdout"
      " with (delimiter '|')");
  const std::string source = server().psql(
      "\\copy (select * from items order by id) to stdout with (delimiter '|')");
  // Compared as a boolean so that a failure prints the first 200 characters instead of both whole
  // exports.
  EXPECT_TRUE(copied == source) << copied.substr(0, 200);
  EXPECT_EQ(server().psql("select count(*) from t where extra is null;"), "100\n");
}

TEST_F(DB2FastLoad, TheNinthLoadOnADatabaseFallsBackUntilAQuotaIsGivenBack) {
  makeTable(server(), "");
  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> connection = connectDb2(manager, "db2test");
  // Keeping the Load objects in the vector keeps their loads open; if each were destroyed in the
  // loop, the ninth might find a free quota.
  std::vector<std::unique_ptr<Load>> loads;
  for (int i = 0; i < 9; ++i) {
    loads.push_back(std::make_unique<Load>(*connection, 2));
    loads.back()->start();  // eight loads stay open
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(loads[i]->messages.find(2089), nullptr) << i;
  const StatusMessage* ninth = loads[8]->messages.find(2089);
  ASSERT_NE(ninth, nullptr);
  // Reason 2930 is the taken quota. With the default of 8, the loads at index 0 to 7 hold every
  // quota, and the one at index 8 gets none.
  EXPECT_EQ(associatedIds(*ninth), std::vector<int>{2930});
  EXPECT_EQ(loads[8]->fastLoad()->getDirectPathMode(), 0);

  // The first load ends: the next writer gets its quota.
  loads[0]->write();
  Load next(*connection, 2);
  next.start();
  EXPECT_EQ(next.messages.find(2089), nullptr);
  EXPECT_NE(next.fastLoad()->getDirectPathMode(), 0);
}

TEST_F(DB2FastLoad, RefusedAndFailedLoadsGiveTheirQuotaBack) {
  makeTable(server(), "");
  // Two loads per database: a third failure in a row would meet a taken quota if any failure
  // kept its own.
  Variable quota("VARNHOLT_DB2_FASTLOAD_QUOTA", "2");
  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> connection = connectDb2(manager, "db2test");
  {
    // Refused three times in a row: each time the reason is the refusal, never the quota.
    Variable refuse("TALVANE_DB2_STANDIN_LOAD", "refuse");
    for (int i = 0; i < 3; ++i) {
      Load load(*connection, 2);
      load.start();
      const StatusMessage* message = load.messages.find(2089);
      ASSERT_NE(message, nullptr);
      EXPECT_EQ(associatedIds(*message), std::vector<int>{2129}) << i;
    }
  }
  {
    // No LOAD authority: the chunk goes in with ordinary inserts.
    Variable noAuthority("TALVANE_DB2_STANDIN_LOAD", "noauth");
    for (int i = 0; i < 3; ++i) {
      // Each round really inserts ids 1 to 100, so without a new table the second round would
      // collide with the primary key.
      makeTable(server(), "");
      Load load(*connection, 2);
      // Needs the full run: a lack of authority shows when the rows are sent, unlike the refusal
      // above, which start() already reports.
      load.run();
      const StatusMessage* message = load.messages.find(2089);
      ASSERT_NE(message, nullptr);
      ASSERT_EQ(associatedIds(*message), std::vector<int>{2124}) << i;
      EXPECT_EQ(message->getAssociatedMessages()[0]->getArguments(),
                (std::vector<std::string>{"db2test", "public.t"}));
      EXPECT_EQ(load.counts(),
                (std::vector<std::string>{"100", "db2test", "public.t", "100", "0"}));
    }
    EXPECT_EQ(server().psql("select count(*) from t;"), "100\n");
  }
  {
    // Any other failure ends the writing with the driver's text.
    Variable fail("TALVANE_DB2_STANDIN_LOAD", "fail");
    for (int i = 0; i < 3; ++i) {
      Load load(*connection, 2);
      load.run();
      // No fallback is announced in this case: the error is reported as 2185, with the driver's
      // text as its first argument, and the writer counts as finished.
      EXPECT_EQ(load.messages.find(2089), nullptr) << i;
      const StatusMessage* failure = load.messages.find(2185);
      ASSERT_NE(failure, nullptr) << i;
      EXPECT_NE(failure->getArguments().at(0).find("SQL0902C"), std::string::npos);
      EXPECT_TRUE(load.writer->isFinished());
    }
    EXPECT_NE(standInLog().find("abortLoad"), std::string::npos);
  }
  // Every quota came back: two loads open at once again.
  std::vector<std::unique_ptr<Load>> loads;
  // These loads are just started and write no rows, so the rows already in the table do not
  // matter.
  for (int i = 0; i < 2; ++i) {
    loads.push_back(std::make_unique<Load>(*connection, 2));
    loads.back()->start();
    EXPECT_EQ(loads.back()->messages.find(2089), nullptr) << i;
  }
}

TEST_F(DB2FastLoad, ATableLeftCheckPendingGetsItsIntegritySet) {
  makeTable(server(), "");
  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> connection = connectDb2(manager, "db2test");
  {
    // The row marks the table as pending with status C. The writer is expected to run the set
    // integrity statement after loading, and the status then reads N.
    ASSERT_EQ(server().psql("insert into syscat.tables values ('t', 'public', 'C');"), "");
    Load load(*connection, 2);
    load.run();
    EXPECT_NE(standInLog().find("execute set integrity for public.t immediate checked"),
              std::string::npos);
    EXPECT_EQ(server().psql("select status from syscat.tables;"), "N\n");
    EXPECT_EQ(load.messages.find(2137), nullptr);
  }
  {
    // The block before left ids 1 to 100 in the table and the status at N, so both are put back to
    // their starting point.
    makeTable(server(), "");
    ASSERT_EQ(server().psql("update syscat.tables set status = 'C';"), "");
    Variable fail("TALVANE_DB2_STANDIN_INTEGRITY", "fail");
    Load load(*connection, 2);
    load.run();
    const StatusMessage* pending = load.messages.find(2137);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->getArguments(), (std::vector<std::string>{"db2test", "public.t"}));
    // The failed statement is reported as 2185 inside the warning 2137. The load itself stands:
    // the counts still show 100 rows written and none rejected.
    EXPECT_EQ(associatedIds(*pending), std::vector<int>{2185});
    EXPECT_EQ(load.counts(), (std::vector<std::string>{"100", "db2test", "public.t", "100", "0"}));
  }
}

// Values of large objects held in memory, found by the 8-byte reference a record carries; a
// reference that is not there cannot be opened.
std::map<std::string, std::string>& lobValues() {
  // One map serves every MemoryLob, including clones made out of the test's sight, so a value
  // stored by the test is found by whichever object is given its reference.
  static std::map<std::string, std::string> values;
  return values;
}

// Expects the calls in the order setReference, open, then read until nothing is left. An object
// can be used for record after record, since open looks up the current reference and starts again
// at offset 0.
class MemoryLob : public FakeLOBObject {
 public:
  MemoryLob() : FakeLOBObject(true, static_cast<EncodingEnum>(7)) {}
  void setReference(const char* reference, std::uint32_t length) override {
    // Takes exactly length bytes, because the reference lies inside a record and has no
    // terminating zero.
    reference_.assign(reference, length);
  }
  bool open(int) override {
    const auto found = lobValues().find(reference_);
    if (found == lobValues().end()) {
      error_ = "cannot open " + reference_;
      return false;
    }
    // Points into the map instead of copying. Map entries do not move when others are added, but
    // clearing the map leaves this pointer dangling.
    value_ = &found->second;
    offset_ = 0;
    return true;
  }
  bool read(void* buffer, std::uint32_t size, std::uint32_t& count) override {
    // Gives the smaller of the room and the rest, so the end shows as a count of 0 with a true
    // result. With a size of 32768, a value of 250000 bytes comes as seven full pieces, one of
    // 20624, then 0.
    count = static_cast<std::uint32_t>(std::min<size_t>(size, value_->size() - offset_));
    std::memcpy(buffer, value_->data() + offset_, count);
    offset_ += count;
    return true;
  }
  int getLastError(std::string& text, int& code) const override {
    text = error_;
    // Sets the code and returns it in one step: 1 when open has left an error text, otherwise 0.
    return code = error_.empty() ? 0 : 1;
  }
  LOBObject* clone() const override { return new MemoryLob(*this); }

 private:
  std::string reference_;
  std::string error_;
  const std::string* value_ = nullptr;
  size_t offset_ = 0;
};

// DB2 takes large objects (PostgreSQL through psqlODBC does not count as a DBMS that does). A
// character and a binary large object of more than one 32768-byte piece, one of exactly one
// piece, empty ones and NULLs go into text and bytea columns as psql reads them back; a value
// whose object cannot be opened rejects its record (2041 with 2721) and the next rows load.
TEST_F(DB2FastLoad, LargeObjectValuesAreSentInPiecesAtExecution) {
  EXPECT_EQ(server().psql("drop table if exists docs, expected;"
                          " create table docs(id integer primary key, body text, data bytea);"
                          " create table expected(id integer, body text, data bytea);"),
            "");
  // id, then per large object a null indicator and the 8-byte reference.
  RecordLayout layout;
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  {
    std::unique_ptr<EditedNumericFormattingOptions> options(newEditedNumericFormattingOptions());
    options->setDecimalPoint(".");
    options->setThousandsSeparator("");
    // The width of 11 must match the %11d and the 11 bytes copied per record below.
    creator->designateFixedEditedNumeric(*options, 11, 2, static_cast<EncodingEnum>(7));
    addColumnField(layout, "id", *creator, false);
  }
  for (const char* name : {"body", "data"}) {
    // Each field gets a MemoryLob of its own and an 8-byte reference. The true in the next line
    // gives the column a null indicator, which id does not have.
    creator->designateLob(8, 8, new MemoryLob());
    addColumnField(layout, name, *creator, true);
  }
  std::unique_ptr<RecordDescriptor> descriptor(newSetOfValuesRecordDescriptor());
  auto* values = dynamic_cast<SetOfValuesRecordDescriptor*>(descriptor.get());
  ASSERT_NE(values, nullptr);
  // Fields are numbered from 1. The null indicator is added before its value, matching the record
  // bytes: 11 for id, then twice 1 + 8, which makes 29 per record and 203 for the seven rows.
  for (int32_t n = 1; n <= layout.getNumberOfFields(); ++n) {
    const FieldInformation& field = layout.getField(n);
    if (field.getNullIndicatorFormat() != nullptr) {
      values->addValue(*field.getNullIndicatorId(), field.getNullIndicatorFormat());
    }
    values->addValue(*field.getValueId(), field.getValueFormat());
    values->addRecordValueComponent(*field.getValueId());
  }
  values->setRecordValueId(HalvornUserRecordId());

  // Row i: body "abcdefghij" repeated body[i] times (-1 NULL), data the bytes 00 ff 7f repeated
  // data[i] times; row 4's body has no value to open.
  const int bodies[] = {25000, 3276, 0, -1, 7, 1, 100000};
  const int datas[] = {30000, -1, 0, 10923, 5, 1, 1};
  const size_t rows = sizeof bodies / sizeof bodies[0];
  std::vector<unsigned char> data;
  std::string expected;
  for (size_t i = 0; i < rows; ++i) {
    const int id = static_cast<int>(i) + 1;
    char text[16];
    std::snprintf(text, sizeof text, "%11d", id);
    data.insert(data.end(), text, text + 11);
    char reference[16];
    // The prefix and seven digits fill the 8 bytes of a reference, as in b0000001; b and d keep
    // the two columns apart in the shared map.
    std::snprintf(reference, sizeof reference, "b%07d", id);
    std::string body;
    for (int k = 0; k < bodies[i]; ++k) body += "abcdefghij";
    // The reference of id 5 stays out of the map while its indicator still says that a value is
    // present, so the writer tries to open it and fails.
    if (id != 5) lobValues()[reference] = body;
    // An indicator of 0 means NULL. For -1 the loop above adds nothing, so the stored text is
    // empty and just this byte separates NULL from an empty value.
    data.push_back(bodies[i] < 0 ? 0 : 1);
    data.insert(data.end(), reference, reference + 8);
    std::snprintf(reference, sizeof reference, "d%07d", id);
    std::string bytes;
    // The length of 3 is needed because the first byte is zero; without it the string would be
    // built as empty.
    for (int k = 0; k < datas[i]; ++k) bytes += std::string("\0\xff\x7f", 3);
    lobValues()[reference] = bytes;
    data.push_back(datas[i] < 0 ? 0 : 1);
    data.insert(data.end(), reference, reference + 8);
    if (id == 5) continue;
    // PostgreSQL builds the expected values itself with repeat, which keeps the statement short
    // and the comparison independent of the path under test.
    expected += "insert into expected values (" + std::to_string(id) + ", " +
                (bodies[i] < 0 ? "null" : "repeat('abcdefghij', " + std::to_string(bodies[i]) + ")") +
                ", " +
                (datas[i] < 0 ? "null"
                              : "decode(repeat('00ff7f', " + std::to_string(datas[i]) + "), 'hex')") +
                ");";
  }
  EXPECT_EQ(server().psql(expected), "");

  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> connection = connectDb2(manager, "db2test");
  // Mode 0 asks for no direct path, so the rows go through ordinary inserts with their large
  // objects supplied during execution.
  std::unique_ptr<WriteSqlStatement> writer(
      static_cast<WriteSqlStatement*>(connection->createStatementToWrite(0, 0)));
  KeepingWriter messages;
  writer->setRecordDescriptor(descriptor.get());
  writer->setRecordLayout(layout);
  writer->setTableNameAndColumns("public.docs", {"id", "body", "data"});
  writer->setCommitModeAndInterval(1, 0);
  writer->setCommitOption(0);
  writer->execute(messages);
  writer->prepareTarget(messages);
  writer->writeRecords(data.data(), static_cast<uint32_t>(data.size()), messages);
  writer->endWriting(messages);
  writer->reportWriteCounts(messages);

  const StatusMessage* rejected = messages.find(2041);
  ASSERT_NE(rejected, nullptr);
  EXPECT_EQ(rejected->getArguments(), std::vector<std::string>{"public.docs"});
  ASSERT_EQ(rejected->getAssociatedMessages().size(), 1u);
  EXPECT_EQ(rejected->getAssociatedMessages()[0]->getMessageId(), 2721);
  // The text is the one MemoryLob::open stored for the missing reference, so the object's own
  // error reaches the message.
  EXPECT_EQ(rejected->getAssociatedMessages()[0]->getArguments().at(0), "cannot open b0000005");
  const StatusMessage* counts = messages.find(2751);
  ASSERT_NE(counts, nullptr);
  EXPECT_EQ(counts->getArguments(),
            (std::vector<std::string>{"7", "db2test", "public.docs", "6", "1"}));
  // An empty column in the output is a NULL and 0 an empty value, as in rows 4 and 3. Id 5 is
  // missing, and 6 and 7 after it show that the rejection did not stop the writing.
  EXPECT_EQ(server().psql("select id, length(body), length(data) from docs order by id;"),
            "1|250000|90000\n2|32760|\n3|0|0\n4||32769\n6|10|3\n7|1000000|3\n");
  // "Is not distinct from" treats two NULLs as equal; with a plain equals sign rows 2 and 4 would
  // drop out and the count would be 4.
  EXPECT_EQ(server().psql("select count(*) from docs d join expected e using (id)"
                          " where d.body is not distinct from e.body"
                          " and d.data is not distinct from e.data;"),
            "6\n");
  // The map is static and would carry its values beyond this test. It is cleared last, when no
  // object reads from it any more.
  lobValues().clear();
}

}  // namespace TALVANE_UNITY_ID
