// The Oracle layer against the wrapper stand-in over the PostgreSQL fixture of the ODBC tests,
// with psql as the oracle: a table read by array fetch equals the server's rows, the stand-in's
// log shows the select, row-estimate and partition texts, the three authentication kinds end
// as they should, large objects arrive whole in pieces, and the loader finds the wrapper
// libraries by their names. The direct read of a generated datafile delivers what the select
// of its backing table delivers, and every reason against it falls back to the select.
#include <dlfcn.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/DBDriverManager.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/ODBC/tests/PostgresServer.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/Oracle/Oci8CatalogueSqlStatements.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseDriver.h"
#include "common/DatabaseIo/Oracle/Oci8DirectPathWriteSqlStatement.h"
#include "common/DatabaseIo/Oracle/Oci8DirectReadSqlStatement.h"
#include "common/DatabaseIo/Oracle/Oci8WriteSqlStatement.h"
#include "common/DatabaseIo/ColumnTypeDescription.h"
#include "common/DatabaseIo/RejectedRecordReporter.h"
#include "common/Generic/Utilities/MemoryDescriptor.h"
#include "common/Generic/Utilities/RecordInformation.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/DatabaseIo/Oracle/Oci8ReadSqlStatement.h"
#include "common/DatabaseIo/Oracle/OciServiceContext.h"
#include "common/DatabaseIo/Oracle/OciServiceWrapper.h"
#include "common/DatabaseIo/Oracle/OracleColumnFormat.h"
#include "common/DatabaseIo/Oracle/OracleLOBObject.h"
#include "common/DatabaseIo/Oracle/tests/DictionaryTables.h"
#include "common/DatabaseIo/Oracle/tests/RecordFields.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/DatabaseIo/tests/StandInDbms.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

namespace fs = std::filesystem;

// Gives the name of the effective user, or an empty text when the password database has no entry
// for it. The name is copied into a string at once because getpwuid returns storage that a later
// call may overwrite. AuthenticationKinds uses the name as a database role and stops if it is
// empty.
std::string osUser() {
  const passwd* entry = getpwuid(geteuid());
  return entry == nullptr ? std::string() : entry->pw_name;
}

// Builds the full path of a wrapper library in the build tree: the name VHOracle111xDriver_64
// becomes drivers/oracle/libVHOracle111xDriver_64.so under the binary folder. The caller passes
// the name without the lib prefix and the .so suffix.
std::string standInLibrary(const std::string& name) {
  return std::string(TALVANE_BINARY_DIR) + "/drivers/oracle/lib" + name + ".so";
}

// The cluster with the dictionary the Oracle layer reads, started once per process.
PostgresServer& server() {
  // The instance is stored even when the cluster did not start, so a failed start is not tried
  // again. Tests learn of it through started, failure and skipReason, which the fixture's SetUp
  // checks. The cluster lives until the process ends, and so do the rows that tests leave in its
  // tables.
  static std::unique_ptr<PostgresServer> instance;
  if (!instance) {
    instance = std::make_unique<PostgresServer>();
    if (instance->started) {
      // Creating a role needs the superuser, and the grant on the database lets the talvane role
      // create schemas, so this step comes before the fixture script. Standard error is joined to
      // the output. With -q and these statements psql prints nothing on success, so text in out
      // means a failure.
      const std::string out = PostgresServer::command(
          "PGPASSWORD=$(cat '" + instance->dir + "/superpass') psql -X -q -At -v ON_ERROR_STOP=1"
          " -h 127.0.0.1 -p " + instance->port + " -U postgres -d talvane -c \"" +
          "set client_min_messages = warning;"
          "create role scott login password 'tiger';"
          "grant create on database talvane to talvane;\" 2>&1");
      // EMP is split at 35001, and the upper bound of a PostgreSQL range is exclusive: EMPNO 35000
      // goes to EMP_P1 and 35001 to EMP_P2. The unquoted tables that follow imitate the dictionary
      // views the Oracle layer asks. They start empty, apart from v$instance, and each test adds
      // the rows it needs. The grants at the end cover only tables that exist by then, so tables
      // made later need grants of their own.
      const std::string fixture = instance->psql(
          "create schema \"SCOTT\";\n"
          "create table \"SCOTT\".\"EMP\"(\"EMPNO\" numeric(10) not null, \"ENAME\" varchar(20),"
          " \"HIREDATE\" date, \"SAL\" numeric(7,2)) partition by range (\"EMPNO\");\n"
          "create table \"SCOTT\".\"EMP_P1\" partition of \"SCOTT\".\"EMP\""
          " for values from (minvalue) to (35001);\n"
          "create table \"SCOTT\".\"EMP_P2\" partition of \"SCOTT\".\"EMP\""
          " for values from (35001) to (maxvalue);\n"
          "create table \"SCOTT\".\"DOCS\"(\"ID\" numeric(10), \"BODY\" text, \"STAMP\" timestamp(6),"
          " \"ZONED\" timestamptz, \"RATE\" real, \"CODE\" char(10), \"DAY\" date);\n"
          + std::string(oratest::kStandInSettings) +
          "create table all_tables(owner varchar(30), table_name varchar(30), num_rows numeric);\n"
          "create table all_tab_partitions(table_owner varchar(30), table_name varchar(30),"
          " partition_name varchar(30));\n"
          "create table v$instance(host_name varchar(64)); insert into v$instance values ('db1');\n"
          "create function sys_context(text, text) returns varchar(30) language sql as"
          " $$ select upper(current_user::text)::varchar(30) $$;\n"
          "create table \"SCOTT\".\"SRC\"(\"ID\" numeric(10), \"NAME\" varchar(20));\n"
          "create table \"SCOTT\".\"DST\"(\"ID\" numeric(10) constraint \"PK\" primary key,"
          " \"NAME\" varchar(20));\n"
          "create table all_constraints(owner varchar(30), table_name varchar(30),"
          " constraint_name varchar(30), constraint_type varchar(1));\n"
          "create table all_ind_columns(table_owner varchar(30), table_name varchar(30),"
          " index_name varchar(30), column_name varchar(30));\n"
          "create table all_users(username varchar(30));\n"
          "create table all_catalog(owner varchar(30), table_name varchar(30),"
          " table_type varchar(11));\n"
          "grant usage on schema \"SCOTT\" to public;\n"
          "grant create on schema \"SCOTT\" to public;\n"
          "grant insert, update, delete, truncate on all tables in schema \"SCOTT\" to public;\n"
          "grant select on all tables in schema \"SCOTT\" to public;\n"
          "grant select on all tables in schema public to public;\n");
      // A failed fixture is recorded rather than thrown, so each test that calls SetUp reports the
      // same text instead of failing later on a missing table.
      if (!out.empty() || !fixture.empty()) instance->failure = "fixture: " + out + fixture;
    }
  }
  return *instance;
}

// Runs SQL as the superuser.
std::string superPsql(const std::string& sql) {
  // The SQL goes through a file, so the shell sees neither its quotes nor the $$ of a function
  // body. Notices are switched off because standard error is part of the result: without that, a
  // drop if exists on a missing table would return text, and callers compare the result with an
  // empty string. The file is overwritten by each call.
  PostgresServer& s = server();
  PostgresServer::write(s.dir + "/super.sql", "set client_min_messages = warning;\n" + sql);
  return PostgresServer::command("PGPASSWORD=$(cat '" + s.dir + "/superpass') psql -X -q -At"
                                 " -v ON_ERROR_STOP=1 -h 127.0.0.1 -p " + s.port +
                                 " -U postgres -d talvane -f '" + s.dir + "/super.sql' 2>&1");
}

// The loaded stand-in's entry points (loaded once, kept for the process).
void entryPoints(ServiceWrapperGetEntryPoint& getEntry, ServiceWrapperDeleteEntryPoint& deleteEntry) {
  // The static handle is opened on the first call and never closed, because the drivers of later
  // tests go on using the function pointers taken from it. ASSERT_NE can only be used in a
  // function returning void, which is why the two entry points are handed back through references.
  static void* library = dlopen(standInLibrary("VHOracle111xDriver_64").c_str(), RTLD_NOW);
  ASSERT_NE(library, nullptr) << dlerror();
  getEntry = reinterpret_cast<ServiceWrapperGetEntryPoint>(dlsym(library, "getOciServiceWrapperObject"));
  deleteEntry =
      reinterpret_cast<ServiceWrapperDeleteEntryPoint>(dlsym(library, "deleteOciServiceWrapperObject"));
}

class OracleStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    PostgresServer& s = server();
    // GTEST_SKIP and the ASSERT macros return from this function only. A derived SetUp goes on
    // after calling this one, so it has to ask IsSkipped and HasFatalFailure itself before it
    // touches the server.
    if (!s.skipReason.empty()) GTEST_SKIP() << s.skipReason;
    ASSERT_TRUE(s.started) << s.failure;
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    setenv("TLVORA_STANDIN_TCP",
           ("host=127.0.0.1 port=" + s.port + " dbname=talvane").c_str(), 1);
    // The local connection names the cluster's folder as its host, which makes the PostgreSQL
    // client use the Unix socket there instead of TCP. The operating-system logins of
    // AuthenticationKinds depend on a role with the name of the user running the test.
    setenv("TLVORA_STANDIN_LOCAL", ("host=" + s.dir + " port=" + s.port + " dbname=talvane").c_str(),
           1);
    log_ = s.dir + "/standin.log";
    std::remove(log_.c_str());
    setenv("TLVORA_STANDIN_LOG", log_.c_str(), 1);
    ServiceWrapperGetEntryPoint getEntry = nullptr;
    ServiceWrapperDeleteEntryPoint deleteEntry = nullptr;
    entryPoints(getEntry, deleteEntry);
    driver_.setServiceWrapper(getEntry, deleteEntry);
  }
  void TearDown() override { unsetenv("TLVORA_STANDIN_LOG"); }

  // Makes a connection from the driver and logs it on. A refused logon leaves by an
  // ExceptionWithStatus from connect: the unique_ptr then frees the connection and the caller's
  // used keeps its old value. On success used receives the kind that worked, which may differ from
  // the kind asked for: kind 1 can end as 3.
  std::unique_ptr<Oci8DatabaseConnection> connect(int32_t kind, const std::string& user,
                                                  const std::string& password,
                                                  MessageWriterInterface& writer,
                                                  int32_t* used = nullptr) {
    std::unique_ptr<Oci8DatabaseConnection> connection(
        static_cast<Oci8DatabaseConnection*>(driver_.createConnection()));
    DatabaseConnectionParameters p;
    p.connectionName = "ORCL";
    p.databaseName = "orcl";
    p.authenticationKind = kind;
    p.userName = user;
    // The parameters carry the password scrambled. An empty one stays empty, so that a case
    // without credentials is still recognised as having none.
    p.password = password.empty() ? std::string() : scramble_string(password);
    int32_t kindUsed = 0;
    connection->connect(p, kindUsed, writer);
    connection->setExecutionEnvironment(run_.get());
    if (used != nullptr) *used = kindUsed;
    return connection;
  }
  // Kind 2 is the logon as a database user, so these connections do not depend on the account
  // running the test. Messages of the logon are dropped.
  std::unique_ptr<Oci8DatabaseConnection> connectScott() {
    SilentMessageWriter silent;
    return connect(2, "scott", "tiger", silent);
  }
  // Reads the file afresh on each call, so a result is a snapshot of what was logged up to then. A
  // missing log, as after std::remove, gives no lines and therefore counts of zero.
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }
  // Counts lines equal to the whole text, where countStarting compares only the beginning. The
  // difference matters for EMP: the select of the whole table is a prefix of the select with a
  // partition clause, so only an exact match tells the two apart.
  size_t count(const std::string& line) const {
    const std::vector<std::string> lines = logLines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
  }
  size_t countStarting(const std::string& prefix) const {
    size_t n = 0;
    // Searching backwards from position 0 can only match at the start of the line, so this tests
    // for a prefix without looking through the rest of the text.
    for (const std::string& line : logLines()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  Oci8DatabaseDriver driver_;
  standin::RunEnvironment run_;
  std::string log_;
};

// Fills EMP with rows 1 to rows, or only empties it for 0. Names repeat after 5003 rows, so a sort
// by name needs EMPNO to settle ties. Row 1 is n02916, as 7919 % 5003 is 2916. Every hundredth SAL
// is null; the others are i * 1.25, which fits numeric(7,2) for the 70000 rows used at most. The
// dictionary tables for estimates and partitions are emptied too, so a test inserts its rows there
// after this call.
void fillEmp(int rows) {
  std::ostringstream sql;
  sql << "truncate \"SCOTT\".\"EMP\"; truncate all_tables; truncate all_tab_partitions;\n"
      << "insert into \"SCOTT\".\"EMP\" select i, 'n' || lpad(((i * 7919) % 5003)::text, 5, '0'),"
      << " date '2000-01-01' + (i % 3000), case when i % 100 = 0 then null else"
      << " (i * 1.25)::numeric(7,2) end from generate_series(1, " << rows << ") i;\n";
  EXPECT_EQ(server().psql(sql.str()), "");
}

using oratest::addField;
using oratest::editedNumber;
using oratest::fixedText;
using oratest::yyyymmdd;

// EMP's records: EMPNO and SAL as edited numbers (SAL after a null indicator), ENAME
// blank-padded, HIREDATE as YYYYMMDD.
RecordLayout empLayout() {
  RecordLayout layout;
  addField(layout, "EMPNO", editedNumber(11), false);
  addField(layout, "ENAME", fixedText(20), false);
  addField(layout, "HIREDATE", yyyymmdd, false);
  addField(layout, "SAL", editedNumber(12), true);
  return layout;
}

// 52 bytes. EMPNO starts at 0, ENAME at 11, HIREDATE at 31, SAL's null indicator is byte 39 and
// SAL starts at 40. empLine and readSorted cut records at these offsets, so a change in empLayout
// has to be made there too.
constexpr size_t kEmpRecord = 11 + 20 + 8 + 1 + 12;

// Removes blanks at both ends and leaves those inside. A text of blanks only, or an empty one,
// gives an empty text; the early return is needed because find_first_not_of then has no position
// to cut at.
std::string trimmed(const std::string& text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return std::string();
  return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// psql's line of an EMP record.
std::string empLine(const std::string& record) {
  // Turns a record into the line psql prints for the same row, so the two can be compared as text.
  // Row 2 of fillEmp gives 2|n00829|20000103|2.50: 2 * 7919 % 5003 is 829, the date is two days
  // after 2000-01-01, and SAL is 2 * 1.25.
  const std::string empno = trimmed(record.substr(0, 11));
  const std::string ename = trimmed(record.substr(11, 20));
  const std::string day = record.substr(31, 8);
  std::string sal;
  // A zero indicator byte means null and leaves sal empty, as the coalesce in kEmpOracle does.
  // Other values are printed with two decimals, because the record's number may be written without
  // trailing zeros while the server's format keeps them.
  if (record[39] != '\0') {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::strtod(trimmed(record.substr(40, 12)).c_str(),
                                                         nullptr));
    sal = text;
  }
  return std::to_string(std::stol(empno)) + "|" + ename + "|" + day + "|" + sal;
}

// The C collation orders names by their bytes, as the comparison of std::string in readSorted
// does; the database's own collation could order them differently. The FM format drops the
// padding, so 2.5 comes as 2.50 and a null as an empty field.
const char kEmpOracle[] =
    "select \"EMPNO\", \"ENAME\", to_char(\"HIREDATE\", 'YYYYMMDD'),"
    " coalesce(to_char(\"SAL\", 'FM99990.00'), '') from \"SCOTT\".\"EMP\""
    " order by \"ENAME\" collate \"C\", \"EMPNO\";";

// Reads the statement into stage buffers; the records sorted by ENAME and EMPNO as lines.
std::vector<std::string> readSorted(ReadSqlStatement& statement, MessageWriterInterface& writer,
                                    HalvornEngineExecutionEnvironment* environment) {
  // Each stage buffer holds 4000 records and there are four of them, so the 70000 rows of the
  // largest test need at least 18 fillings. The consumer must run before read starts, because it
  // empties buffers for the reader to fill again, and it must be joined before stage.filled is
  // looked at.
  statement.setExecutionEnvironment(environment);
  standin::StageBuffers stage(4, static_cast<uint32_t>(kEmpRecord * 4000));
  stage.startConsumer();
  statement.read(stage.manager(), writer);
  stage.join();
  std::vector<std::string> records = standin::fixedRecords(stage.filled, kEmpRecord);
  // The key is ENAME and then EMPNO as a number, so that 9 comes before 10 as in the server's
  // order by. Sorting here makes the comparison independent of the order in which rows arrive,
  // which matters when partitions are read on two sessions.
  std::vector<std::pair<std::pair<std::string, long>, std::string>> keyed;
  for (const std::string& record : records) {
    const std::string line = empLine(record);
    keyed.push_back({{trimmed(record.substr(11, 20)), std::stol(trimmed(record.substr(0, 11)))},
                     line});
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string> lines;
  for (const auto& k : keyed) lines.push_back(k.second);
  return lines;
}

// Splits psql's output into lines. The line break at the end of the output adds no empty last
// line, and an empty output gives an empty vector, so the size equals the number of rows.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

TEST_F(OracleStandIn, ATableReadEqualsTheServersRowsAndItsEstimateComesFromTheStatistics) {
  fillEmp(70000);
  // Added after fillEmp, which truncates all_tables. NUM_ROWS is null at first, as for a table
  // without statistics, and is filled in further down.
  EXPECT_EQ(server().psql("insert into all_tables values ('SCOTT', 'EMP', null);"), "");
  std::unique_ptr<Oci8DatabaseConnection> connection = connectScott();
  EXPECT_EQ(connection->getCharacterSetName(), "AL32UTF8");
  EXPECT_EQ(connection->getCharacterSetId(), 873);
  EXPECT_EQ(connection->getCharacterEncoding(), 0);

  std::unique_ptr<ReadSqlStatement> statement(connection->createStatementToRead(false, true));
  statement->setTableName("SCOTT.EMP");
  statement->setTableNameForMessages("SCOTT.EMP");
  statement->setRecordLayout(empLayout());
  standin::RecordingMessageWriter writer;
  statement->execute(writer);
  EXPECT_FALSE(statement->isPartitionedRead());
  EXPECT_EQ(statement->getBindingBufferRecordCount(), 32767);

  // The -1 shows that a call without statistics sets the count to 0 as well as answering false. It
  // also writes message 2130 with the table's name for messages and the connection's name. After
  // the update the same statement answers 70000, so the estimate is asked anew on each call; that
  // accounts for the two NUM_ROWS prepares expected below.
  int64_t rows = -1;
  EXPECT_FALSE(statement->getEstimatedRowCount(rows, writer));
  EXPECT_EQ(rows, 0);
  const auto messages = writer.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, 2130);
  EXPECT_EQ(messages[0].arguments, (std::vector<std::string>{"SCOTT.EMP", "ORCL"}));
  EXPECT_EQ(server().psql("update all_tables set num_rows = 70000;"), "");
  EXPECT_TRUE(statement->getEstimatedRowCount(rows, writer));
  EXPECT_EQ(rows, 70000);

  const std::vector<std::string> lines = readSorted(*statement, writer, run_.get());
  const std::vector<std::string> expected = linesOf(server().psql(kEmpOracle));
  // 70000 rows are two full fetches of 32767 and one of 4466, which matches the three fetch lines
  // expected in the log.
  ASSERT_EQ(lines.size(), 70000u);
  EXPECT_EQ(lines, expected);

  EXPECT_EQ(count("OCIStmtPrepare select  * from \"SCOTT\".\"EMP\""), 2u);  // describe, execute
  EXPECT_EQ(count("OCIStmtPrepare select NUM_ROWS from ALL_TABLES where TABLE_NAME = 'EMP' and"
                  " OWNER = 'SCOTT'"),
            2u);
  // Three fetches of 32767 rows: the last one reports no more data.
  EXPECT_EQ(count("OCIStmtFetch 32767 select  * from \"SCOTT\".\"EMP\""), 3u);
  // Names with quotes stay inside their literals.
  std::unique_ptr<ReadSqlStatement> quoted(connection->createStatementToRead(false, true));
  // The estimate puts the name into a string literal, so the quote of O'NEIL has to be doubled
  // there. No such table exists in all_tables, hence the false answer.
  quoted->setTableName("SCOTT.O'NEIL");
  EXPECT_FALSE(quoted->getEstimatedRowCount(rows, writer));
  EXPECT_EQ(count("OCIStmtPrepare select NUM_ROWS from ALL_TABLES where TABLE_NAME = 'O''NEIL'"
                  " and OWNER = 'SCOTT'"),
            1u);
}

// Rows written straight into their records (no field with a null indicator) against the same
// rows written value by value (SAL after a null indicator makes every row take that way): the
// bytes of EMPNO, ENAME and HIREDATE and the messages must agree. Nulls, empty and full texts,
// negative numbers, numbers too long for EMPNO's 6 places, and dates before 1000, BC and 9999
// send rows of the straight way back to the other one in the middle of a fetch; so does every
// third row's null SAL.
TEST_F(OracleStandIn, RowsWrittenStraightIntoRecordsEqualTheValueByValueWay) {
  // Empties EMP, since generate_series(1, 0) yields no rows; the rows below are made for this
  // test. The first matching branch of a case wins: row 1261 is a multiple of both 97 and 13 and
  // becomes 1261000, not -1261. Names start at letter 5 at the latest and have at most 20 letters,
  // so they end within the alphabet.
  fillEmp(0);
  EXPECT_EQ(
      server().psql(
          "insert into \"SCOTT\".\"EMP\" select case when i % 97 = 0 then i * 1000"
          " when i % 13 = 0 then -i else i end,"
          " case when i % 7 = 0 then null"
          " else substr('abcdefghijklmnopqrstuvwxyz', 1 + i % 5, i % 21) end,"
          " case when i % 17 = 0 then null when i % 19 = 0 then date '0044-03-15 BC'"
          " when i % 23 = 0 then date '0999-12-31' when i % 29 = 0 then date '9999-12-31'"
          " when i % 31 = 0 then date '2000-02-29' else date '1600-01-01' + i * 50 end,"
          " case when i % 3 = 0 then null else i * 1.25 end from generate_series(1, 3000) i;"),
      "");
  std::unique_ptr<Oci8DatabaseConnection> connection = connectScott();
  // The 34 bytes of EMPNO, ENAME and HIREDATE, which both layouts have at the same offsets. SAL
  // comes last so that its indicator byte lengthens the record without moving the fields that are
  // compared.
  constexpr size_t kShared = 6 + 20 + 8;
  // Reads EMP once with SAL either with or without a null indicator, which decides the way rows
  // are written. It returns the shared part of each record and adds each message as its number
  // followed by its arguments. Records and messages are sorted, so the comparison is about their
  // content and not their order.
  auto read = [&](bool salaryNullable, std::vector<std::vector<std::string>>& messages) {
    RecordLayout layout;
    addField(layout, "EMPNO", editedNumber(6), false);
    addField(layout, "ENAME", fixedText(20), false);
    addField(layout, "HIREDATE", yyyymmdd, false);
    addField(layout, "SAL", editedNumber(12), salaryNullable);
    const size_t length = kShared + (salaryNullable ? 13 : 12);
    std::unique_ptr<ReadSqlStatement> statement(connection->createStatementToRead(false, true));
    statement->setTableName("SCOTT.EMP");
    statement->setTableNameForMessages("SCOTT.EMP");
    statement->setRecordLayout(layout);
    standin::RecordingMessageWriter writer;
    statement->execute(writer);
    statement->setExecutionEnvironment(run_.get());
    // Buffers of 700 records spread the 3000 rows over at least five fillings, although a fetch
    // takes up to 32767 rows, so one fetch has to be continued across several buffers.
    standin::StageBuffers stage(4, static_cast<uint32_t>(length * 700));
    stage.startConsumer();
    statement->read(stage.manager(), writer);
    stage.join();
    std::vector<std::string> records;
    for (const std::string& record : standin::fixedRecords(stage.filled, length)) {
      records.push_back(record.substr(0, kShared));
    }
    for (const auto& message : writer.messages()) {
      std::vector<std::string> text{std::to_string(message.id)};
      text.insert(text.end(), message.arguments.begin(), message.arguments.end());
      messages.push_back(text);
    }
    std::sort(records.begin(), records.end());
    std::sort(messages.begin(), messages.end());
    return records;
  };
  std::vector<std::vector<std::string>> straightMessages;
  std::vector<std::vector<std::string>> generalMessages;
  const std::vector<std::string> straight = read(false, straightMessages);
  const std::vector<std::string> general = read(true, generalMessages);
  ASSERT_EQ(straight.size(), 3000u);
  EXPECT_EQ(straight, general);
  // The numbers of seven digits (i * 1000 from i = 1067 on) are reported in both.
  EXPECT_FALSE(straightMessages.empty());
  EXPECT_EQ(straightMessages, generalMessages);
  const auto with = [&](const std::string& part) {
    return std::count_if(straight.begin(), straight.end(), [&](const std::string& record) {
      return record.find(part) != std::string::npos;
    });
  };
  // Row 130 is a multiple of 13, which makes it negative, and 130 % 5 is 0, so its name starts at
  // the first letter. The number is right-aligned in six places and the name filled with blanks to
  // 20.
  EXPECT_EQ(with("  -130abcd                "), 1);  // 130 % 21 = 4 letters, then blanks
  EXPECT_EQ(with("    14                    "), 1);  // a null text is blank
}

TEST_F(OracleStandIn, TwoPartitionsAreReadOnTwoSessionsAndOneIsReadWhole) {
  fillEmp(5000);
  // Makes the dictionary list two partitions. With 5000 rows all EMPNO values lie below 35001, so
  // the second partition is empty; it is still expected to be prepared and fetched like the first.
  EXPECT_EQ(server().psql("insert into all_tab_partitions values ('SCOTT', 'EMP', 'P1'),"
                          " ('SCOTT', 'EMP', 'P2');"),
            "");
  std::unique_ptr<Oci8DatabaseConnection> connection = connectScott();
  {
    std::unique_ptr<ReadSqlStatement> statement(connection->createStatementToRead(false, true));
    statement->setTableName("SCOTT.EMP");
    statement->setRecordLayout(empLayout());
    standin::RecordingMessageWriter writer;
    statement->execute(writer);
    ASSERT_TRUE(statement->isPartitionedRead());
    // Counted after execute and before the read, so the difference of two is exactly the sessions
    // that the read opens for itself, one for each partition.
    const size_t sessions = countStarting("OCISessionBegin");
    EXPECT_EQ(readSorted(*statement, writer, run_.get()), linesOf(server().psql(kEmpOracle)));
    // Reading by partitions must not report anything, so a message that does arrive is shown as a
    // failure with its number and first argument.
    for (const auto& m : writer.messages()) ADD_FAILURE() << m.id << " " << m.arguments[0];
    EXPECT_EQ(countStarting("OCISessionBegin"), sessions + 2);
    for (const char* partition : {"P1", "P2"}) {
      const std::string text =
          std::string("select  * from \"SCOTT\".\"EMP\" partition (") + partition + ") ";
      EXPECT_EQ(count("OCIStmtPrepare " + text), 2u) << partition;
      EXPECT_GE(countStarting("OCIStmtFetch 32767 " + text), 1u) << partition;
    }
    // The whole-table cursor was executed and never fetched.
    EXPECT_EQ(count("OCIStmtExecute 0 0 0 select  * from \"SCOTT\".\"EMP\""), 1u);
    EXPECT_EQ(countStarting("OCIStmtFetch 32767 select  * from \"SCOTT\".\"EMP\"\n"), 0u);
    EXPECT_EQ(count("OCIStmtFetch 32767 select  * from \"SCOTT\".\"EMP\""), 0u);
  }
  // One partition left is not worth a split read: the statement answers that it is not partitioned
  // and reads the whole table. The log is removed next, because the partition selects of the first
  // half would otherwise be counted at the end.
  EXPECT_EQ(server().psql("delete from all_tab_partitions where partition_name = 'P2';"), "");
  std::remove(log_.c_str());
  std::unique_ptr<ReadSqlStatement> single(connection->createStatementToRead(false, true));
  single->setTableName("SCOTT.EMP");
  single->setRecordLayout(empLayout());
  SilentMessageWriter silent;
  single->execute(silent);
  EXPECT_FALSE(single->isPartitionedRead());
  EXPECT_EQ(readSorted(*single, silent, run_.get()).size(), 5000u);
  EXPECT_EQ(countStarting("OCIStmtPrepare select  * from \"SCOTT\".\"EMP\" partition"), 0u);
}

// Kinds 0 and 2 log on as a database user, and 3 as the operating system's user. Kind 1 tries the
// database first if it is given a user or a password, and then the operating system; with neither
// it goes straight to the operating system. Whether that logon is accepted is set for each case by
// creating or dropping a role with the name of the current user.
TEST_F(OracleStandIn, AuthenticationKinds) {
  const std::string me = osUser();
  ASSERT_FALSE(me.empty());
  struct Case {
    const char* what;
    int32_t kind;
    const char* user;
    const char* password;
    bool osAccepted;
    int error;             // 0: connected
    int associated;        // the error's associated message, 0 none
    int32_t used;          // the kind that worked
    bool message2997;
  };
  const Case cases[] = {
      {"database user", 2, "scott", "tiger", false, 0, 0, 2, false},
      {"kind 0 is the database's", 0, "scott", "tiger", false, 0, 0, 2, false},
      {"operating system", 3, "", "", true, 0, 0, 3, false},
      {"wrong password, OS accepted", 1, "scott", "wrong", true, 0, 0, 3, true},
      {"wrong password, OS refused", 1, "scott", "wrong", false, 2999, 2992, 0, false},
      {"no credentials, OS accepted", 1, "", "", true, 0, 0, 3, false},
      {"no credentials, both refused", 1, "", "", false, 2992, 0, 0, false},
      {"only a password tries the database first", 1, "", "tiger", true, 0, 0, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The role is dropped in both branches, since the case before may have left it. Creating roles
    // needs the superuser.
    EXPECT_EQ(superPsql(c.osAccepted ? "drop role if exists \"" + me + "\"; create role \"" + me +
                                           "\" login;"
                                     : "drop role if exists \"" + me + "\";"),
              "");
    standin::RecordingMessageWriter writer;
    int32_t used = 0;
    std::unique_ptr<Oci8DatabaseConnection> connection;
    try {
      connection = connect(c.kind, c.user, c.password, writer, &used);
      // Reached only when the logon succeeded, so a case that expects an error fails here. The
      // catch block compares the error and goes on to the next case, as there is no connection to
      // look at.
      EXPECT_EQ(c.error, 0);
    } catch (const ExceptionWithStatus& e) {
      const StatusMessage m = e.getStatusMessage();
      EXPECT_EQ(m.getMessageId(), c.error);
      // When both ways fail after real credentials, message 2999 describes the database's refusal
      // and carries the operating system's as its associated 2992. Without credentials there was
      // only one attempt, so 2992 stands alone. Both texts contain ORA-01017.
      if (c.associated == 0) {
        EXPECT_TRUE(m.getAssociatedMessages().empty());
      } else {
        ASSERT_EQ(m.getAssociatedMessages().size(), 1u);
        EXPECT_EQ(m.getAssociatedMessages()[0]->getMessageId(), c.associated);
        EXPECT_NE(m.getAssociatedMessages()[0]->getArguments()[0].find("ORA-01017"),
                  std::string::npos);
      }
      EXPECT_NE(m.getArguments()[0].find("ORA-01017"), std::string::npos);
      continue;
    }
    EXPECT_EQ(used, c.used);
    const auto messages = writer.messages();
    // Message 2997 tells that the database refused the credentials and the operating system's
    // logon was used instead. It is expected only when a first attempt was made, so the case
    // without credentials stays silent although it also ends as kind 3.
    if (c.message2997) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].id, 2997);
      EXPECT_EQ(messages[0].arguments, (std::vector<std::string>{"orcl"}));
    } else {
      EXPECT_TRUE(messages.empty());
    }
    // Later sessions log on the way that worked.
    std::remove(log_.c_str());
    // A connection made from an existing one starts its session with the credentials that worked:
    // 2 in the log is the operating system's kind, 1 the database's. Exactly one session start
    // shows that a way that failed before is not tried again.
    std::unique_ptr<DatabaseConnection> further(connection->createConnection());
    EXPECT_EQ(count(c.used == 3 ? "OCISessionBegin 2" : "OCISessionBegin 1"), 1u);
    EXPECT_EQ(countStarting("OCISessionBegin"), 1u);
  }
  // The cluster is shared with the other tests, so the role of the last cases is taken away again.
  EXPECT_EQ(superPsql("drop role if exists \"" + me + "\";"), "");
}

TEST_F(OracleStandIn, DescribedTypesAndALargeObjectInPieces) {
  const std::string body(100000, 'b');
  EXPECT_EQ(server().psql("truncate \"SCOTT\".\"DOCS\"; insert into \"SCOTT\".\"DOCS\" values"
                          " (1, repeat('b', 100000), '2024-02-29 12:34:56.123456',"
                          " '2024-02-29 12:34:56+00', 1.5, 'abc', '2024-02-29');"),
            "");
  std::unique_ptr<Oci8DatabaseConnection> connection = connectScott();
  std::unique_ptr<ReadSqlStatement> statement(connection->createStatementToRead(false, true));
  statement->setTableName("SCOTT.DOCS");
  SilentMessageWriter silent;
  const ColumnList& columns = statement->describeColumns(silent);
  // The type codes in the order of DOCS's columns, with -1 where the precision is not compared.
  // ID, declared as numeric(10), is code 2 with precision 10, and BODY is the large object with
  // code 112. Column positions count from 1, hence the i - 1 in the loop below.
  const struct {
    int32_t code;
    int32_t precision;
  } expected[] = {{2, 10}, {112, -1}, {187, 6}, {188, 6}, {100, -1}, {96, -1}, {12, -1}};
  ASSERT_EQ(columns.getColumnCount(), 7);
  for (int32_t i = 1; i <= 7; ++i) {
    const auto* format =
        dynamic_cast<const OracleColumnFormat*>(columns.getColumnInformation(i).getColumnFormat());
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->getTypeCode(), expected[i - 1].code) << i;
    if (expected[i - 1].precision >= 0) EXPECT_EQ(format->getPrecision(), expected[i - 1].precision) << i;
  }

  // The CLOB through a locator of a one-row fetch, read in pieces of four chunks.
  OciServiceContext* context = connection->getOciServiceContext();
  OCIEnvironment* environment = context->getEnvironment();
  void* handle = nullptr;
  void* error = nullptr;
  ASSERT_EQ(environment->handleAlloc(&handle, oci::kHandleStatement), 0);
  ASSERT_EQ(environment->handleAlloc(&error, oci::kHandleError), 0);
  context->stmtPrepare(handle, "select \"BODY\" from \"SCOTT\".\"DOCS\"", error, 1, 0);
  // Zero rows are asked of the execute, so the row is still to be fetched when the locator is
  // defined as its target. The define has to come between the execute and the fetch, which writes
  // through the addresses given to it.
  context->stmtExecute(handle, error, 0, 0, 0, true);
  void* locator = context->allocateLobLocator(false);
  // A value the fetch does not deliver, so that the 0 checked afterwards must have been written by
  // it. It means the large object is not null.
  int16_t indicator = -5;
  void* define = nullptr;
  context->defineByPos(handle, &define, error, 1, &locator, 8, 112, &indicator, nullptr);
  // The strides of the array fetch: 8 bytes from one locator pointer to the next and 2 from one
  // indicator to the next. They match the sizes of locator and indicator, even though only one row
  // is fetched here.
  context->defineArrayOfStruct(define, error, 8, 2);
  EXPECT_EQ(context->stmtFetch(handle, error, 1, true), 0);
  EXPECT_EQ(indicator, 0);
  OracleInternalLOBObject lob;
  lob.setConnection(connection.get());
  lob.setLocator(locator);
  ASSERT_TRUE(lob.open(1));
  std::string read;
  char buffer[32768];
  // Reads until a call delivers no bytes. The buffer of 32768 bytes is as large as a transfer. The
  // 100000 characters come as three pieces of 32768 and a last one of 1696 that starts at position
  // 98305, counted from 1; the two log lines checked below are the first and the last piece.
  for (;;) {
    uint32_t n = 0;
    ASSERT_TRUE(lob.read(buffer, lob.getTransferSize(), n));
    if (n == 0) break;
    read.append(buffer, n);
  }
  EXPECT_TRUE(lob.close());
  EXPECT_EQ(read, body);
  EXPECT_EQ(count("OCILobRead 1 32768 99"), 1u);
  EXPECT_EQ(count("OCILobRead 98305 1696 0"), 1u);
  // The locator and the two handles were allocated by hand, so they are given back by hand, after
  // the large object was closed.
  lob.freeLocator(locator);
  environment->handleFree(handle, oci::kHandleStatement);
  environment->handleFree(error, oci::kHandleError);
}

TEST_F(OracleStandIn, TheTableOfAStatementAndTheConnectionsOneValueQueries) {
  std::unique_ptr<Oci8DatabaseConnection> connection = connectScott();
  SilentMessageWriter silent;
  // A name without a schema takes the current one, which is SCOTT for this connection. A name with
  // a dot is split there and keeps its letters as written, so hr.emp stays in small letters.
  const struct {
    const char* name;
    const char* schema;
    const char* table;
  } cases[] = {{"EMP", "SCOTT", "EMP"}, {"hr.emp", "hr", "emp"}};
  for (const auto& c : cases) {
    std::unique_ptr<ReadSqlStatement> statement(connection->createStatementToRead(false, true));
    statement->setTableName(c.name);
    std::string schema;
    std::string table;
    // Both flags start with the opposite of the value expected, so the checks fail if
    // splitTableName leaves one of them alone.
    bool schemaCase = true;
    bool tableCase = false;
    statement->splitTableName(schema, schemaCase, table, tableCase, silent);
    EXPECT_EQ(schema, c.schema) << c.name;
    EXPECT_EQ(table, c.table) << c.name;
    EXPECT_FALSE(schemaCase);
    EXPECT_TRUE(tableCase);
  }
  // The current schema is asked once.
  std::remove(log_.c_str());
  EXPECT_EQ(connection->getCurrentSchema(), "SCOTT");
  EXPECT_EQ(connection->getCurrentSchema(), "SCOTT");
  EXPECT_EQ(count("OCIStmtPrepare select sys_context('USERENV','CURRENT_SCHEMA') from dual"), 2u);
  std::string host;
  connection->getServerHostname(host, silent);
  // The name comes from the fixture's row in v$instance. Other tests change that row and must put
  // db1 back, as OracleDirectRead's TearDown does. The current user is returned as it was given at
  // the logon, in small letters, while the schema asked of the server is in capitals.
  EXPECT_EQ(host, "db1");
  EXPECT_EQ(connection->getCurrentUser(), "scott");
  int32_t id = 5;
  connection->getCharSetIdFromName("WE8ISO8859P1", &id, silent);
  EXPECT_EQ(id, 31);
}

TEST_F(OracleStandIn, AnInjectedFailureIsAnOracleError) {
  fillEmp(100);
  EXPECT_EQ(server().psql("insert into ora_failures values ('\"EMP\"', 40, 1555,"
                          " 'ORA-01555: snapshot too old');"),
            "");
  std::unique_ptr<Oci8DatabaseConnection> connection = connectScott();
  std::unique_ptr<ReadSqlStatement> statement(connection->createStatementToRead(false, true));
  statement->setTableName("SCOTT.EMP");
  statement->setRecordLayout(empLayout());
  SilentMessageWriter silent;
  statement->execute(silent);
  // Room for a whole array fetch of 32767 records. The failure at row 40 has to come out of this
  // first call as message 1224 with the server's text as its only argument.
  std::vector<unsigned char> area(kEmpRecord * 32767);
  uint32_t used = 0;
  uint32_t records = 0;
  try {
    statement->readIntoBuffer(area.data(), static_cast<uint32_t>(area.size()), used, records,
                              silent);
    ADD_FAILURE() << "the fetch fails at row 40";
  } catch (const ExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getMessageId(), 1224);
    EXPECT_EQ(e.getStatusMessage().getArguments(),
              (std::vector<std::string>{"ORA-01555: snapshot too old"}));
  }
  // The failure would hit later reads of EMP in the shared cluster, so it is removed at the end of
  // the test.
  EXPECT_EQ(server().psql("truncate ora_failures;"), "");
}


// ---- Writing ------------------------------------------------------------------------------

// Keeps every message written (the direct-path load writes from its activities' threads).
class KeepingWriter : public MessageWriterInterface {
 public:
  void writeMessage(const StatusMessage& message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    kept.emplace_back(message);
  }
  // The pointers lead into kept and stay valid only until the next message is added or kept is
  // cleared. The function takes no lock, so it is meant for the time after the load has ended its
  // threads.
  std::vector<const StatusMessage*> all(int id) const {
    std::vector<const StatusMessage*> found;
    for (const StatusMessage& message : kept) {
      if (message.getMessageId() == id) found.push_back(&message);
    }
    return found;
  }
  std::vector<StatusMessage> kept;

 private:
  std::mutex mutex_;
};

// Fetches the record attached to a rejection message. getRecord fills in an address and a length,
// with work as memory it may use, so the bytes are copied into the returned string before work
// goes out of scope. A message without a record gives the text (none), which does not look like
// one of the tests' records.
std::string shownRecord(const StatusMessage& message) {
  if (message.getRecordInformation() == nullptr) return "(none)";
  MemoryDescriptor record;
  WorkBuffer work(nullptr, 0, UINT32_MAX);
  message.getRecordInformation()->getRecord(record, &work, 0);
  return std::string(static_cast<const char*>(record.address), record.length);
}

// SRC's records: ID as an 11-byte edited number, NAME blank-padded after a null indicator.
RecordLayout srcLayout() {
  RecordLayout layout;
  addField(layout, "ID", editedNumber(11), false);
  addField(layout, "NAME", fixedText(20), true);
  return layout;
}

// 32 bytes: ID at 0, NAME's null indicator at 11 and NAME at 12. As records are of equal length,
// record n, counted from 0, starts at n * 32 in data_.
constexpr size_t kSrcRecord = 11 + 1 + 20;

void setBanner(const std::string& banner) {
  EXPECT_EQ(server().psql("update ora_settings set value = '" + banner +
                          "' where name = 'banner';"),
            "");
}

const char kBanner11[] =
    "Oracle Database 11g Enterprise Edition Release 11.2.0.1.0 - 64bit Production";

// Base of the loading tests. Rows are first read from a source table into data_, and the same
// connection then writes them with the reader's record descriptor and layout, so readSource has to
// run before newWriter and write. Messages are collected in messages_ for the checks.
class OracleWrite : public OracleStandIn {
 protected:
  void SetUp() override {
    OracleStandIn::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    setBanner(kBanner11);
    // DST has a real primary key in PostgreSQL, which refuses duplicates, and the same key is
    // described in the two dictionary tables, where the merge looks for its key columns. The
    // truncate comes first so that rows other tests added there do not remain.
    EXPECT_EQ(server().psql("truncate \"SCOTT\".\"SRC\", \"SCOTT\".\"DST\", all_constraints,"
                            " all_ind_columns, ora_failures;"
                            "insert into all_constraints values ('SCOTT', 'DST', 'PK', 'P');"
                            "insert into all_ind_columns values ('SCOTT', 'DST', 'PK', 'ID');"),
              "");
  }
  void TearDown() override {
    setBanner(kBanner11);
    OracleStandIn::TearDown();
  }
  // SRC's rows as records, in ID order.
  void readSource() {
    // Reads in ID order, so the tests can find a row in data_ by its position. The connection and
    // the reader are kept as members because newWriter takes both up again. Records are appended,
    // so a test that reads more than once clears data_ first. The loop ends with the first call
    // that delivers no records, and only the used part of the area is copied.
    connection_ = connectScott();
    reader_.reset(connection_->createStatementToRead(false, true));
    reader_->setSqlText("select \"ID\", \"NAME\" from \"SCOTT\".\"SRC\" order by 1");
    reader_->setRecordLayout(srcLayout());
    SilentMessageWriter silent;
    reader_->execute(silent);
    std::vector<unsigned char> area(kSrcRecord * 32767);
    for (;;) {
      uint32_t used = 0;
      uint32_t records = 0;
      reader_->readIntoBuffer(area.data(), static_cast<uint32_t>(area.size()), used, records,
                              silent);
      if (records == 0) break;
      data_.insert(data_.end(), area.begin(), area.begin() + used);
    }
  }
  // Load method 0 writes by SQL statements. The tests use disposition 1 to append, 2 to truncate
  // the table first and 3 to update or insert by key. The layout comes from reader_, so readSource
  // must have run.
  std::unique_ptr<WriteSqlStatement> newWriter(int32_t disposition) {
    std::unique_ptr<WriteSqlStatement> writer(
        connection_->createStatementToWrite(0, disposition));
    writer->setRecordDescriptor(reader_->getRecordDescriptor());
    writer->setRecordLayout(reader_->getRecordLayout());
    return writer;
  }
  // The write protocol of the write stage.
  void write(WriteSqlStatement& writer) {
    // The order matters: the statement is made ready, the target prepared (a truncate happens
    // here), the rows sent, the rest finished, and only then are the counts complete for message
    // 2751. The records are given in a single call.
    writer.execute(messages_);
    writer.prepareTarget(messages_);
    writer.writeRecords(data_.data(), static_cast<uint32_t>(data_.size()), messages_);
    writer.endWriting(messages_);
    writer.reportWriteCounts(messages_);
  }
  // Gives the index of the first line with the prefix, or the number of lines if there is none.
  // Comparing two positions therefore needs a second check that the later one is below the number
  // of lines.
  size_t lineOf(const std::string& prefix) const {
    const std::vector<std::string> lines = logLines();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(prefix, 0) == 0) return i;
    }
    return lines.size();
  }

  std::unique_ptr<Oci8DatabaseConnection> connection_;
  std::unique_ptr<ReadSqlStatement> reader_;
  std::vector<unsigned char> data_;
  KeepingWriter messages_;
};

// Names arrive blank-padded to the 20 bytes of their field, so the blanks are cut before the
// comparison. The tilde stands for null, which would otherwise look like an empty text.
const char kDstRows[] =
    "select \"ID\", coalesce(rtrim(\"NAME\"), '~') from \"SCOTT\".\"DST\" order by 1;";

TEST_F(OracleWrite, ATruncatedTableTakesTheFilesRowsByArrayInsert) {
  // Every seventh name is null, to send the indicator through the array insert. The old row 5000
  // has to disappear by disposition 2, whose truncate runs before the insert.
  EXPECT_EQ(server().psql("insert into \"SCOTT\".\"SRC\" select i, case when i % 7 = 0 then null"
                          " else 'n' || i end from generate_series(1, 1000) i;"
                          "insert into \"SCOTT\".\"DST\" values (5000, 'old');"),
            "");
  readSource();
  ASSERT_EQ(data_.size(), 1000 * kSrcRecord);
  std::unique_ptr<WriteSqlStatement> writer = newWriter(2);
  writer->setTableNameAndColumns("SCOTT.DST", {"ID", "NAME"});
  EXPECT_EQ(writer->getSqlText(),
            "insert  /*+ NOPARALLEL(SCOTT.DST) */ into \"SCOTT\".\"DST\" (\"ID\", \"NAME\")"
            " values (:1, :2)");
  EXPECT_EQ(writer->getBindingBufferRecordCount(), 32767);
  write(*writer);

  EXPECT_EQ(server().psql(kDstRows),
            server().psql("select \"ID\", coalesce(\"NAME\", '~') from \"SCOTT\".\"SRC\""
                          " order by 1;"));
  const auto counts = messages_.all(2751);
  ASSERT_EQ(counts.size(), 1u);
  // The arguments are the rows handed over, the database, the table, the rows loaded and the rows
  // rejected.
  EXPECT_EQ(counts[0]->getArguments(),
            (std::vector<std::string>{"1000", "orcl", "SCOTT.DST", "1000", "0"}));
  // The truncate ran before the first row, as a statement of its own; one array execute.
  const size_t truncate = lineOf("OCIStmtPrepare truncate table \"SCOTT\".\"DST\"");
  const size_t insert = lineOf("OCIStmtExecute 1000 0 0 insert  /*+ NOPARALLEL(SCOTT.DST) */");
  EXPECT_LT(truncate, insert);
  // If the insert were missing, lineOf would return the number of lines and the comparison above
  // would still hold; this check rules that out. The 1000 rows fit into one bind buffer of 32767
  // records, hence a single execute.
  EXPECT_LT(insert, logLines().size());
  EXPECT_EQ(countStarting("OCIStmtExecute 1000 0 0 insert"), 1u);
  EXPECT_EQ(countStarting("OCITrans commit"), 1u);
}

// Row 3 of five is already in the table. By default rows 1 and 2 load, row 3 is rejected and the
// insert goes on with 4 and 5, so four are loaded. With abort the load is rolled back and only the
// old row 3 is left. With batch errors one execute runs over all rows and the rejected one is
// reported afterwards.
TEST_F(OracleWrite, ARejectedRowIsReportedWithItsRecordAndTheRestLoad) {
  struct Case {
    const char* name;
    bool abortIfError;
    bool throughSqlText;  // a caller's SQL text runs in the batch-errors mode
    const char* loadedIds;
    uint64_t loaded;
  };
  const Case cases[] = {
      {"default mode", false, false, "1\n2\n3\n4\n5\n", 4},
      {"abort if error", true, false, "3\n", 0},
      {"batch errors", false, true, "1\n2\n3\n4\n5\n", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(server().psql("truncate \"SCOTT\".\"SRC\", \"SCOTT\".\"DST\";"
                            "insert into \"SCOTT\".\"SRC\" select i, 'n' || i"
                            " from generate_series(1, 5) i;"
                            "insert into \"SCOTT\".\"DST\" values (3, 'kept');"),
              "");
    // Set before readSource, because that opens the connection the writer belongs to. The lines
    // below clear what the case before has left, since readSource appends to data_ and the log is
    // counted per case.
    setBanner(c.throughSqlText ? "Oracle Database 10g Release 10.2.0.4.0 - Production"
                               : kBanner11);
    data_.clear();
    messages_.kept.clear();
    std::remove(log_.c_str());
    readSource();
    std::unique_ptr<WriteSqlStatement> writer = newWriter(1);
    const std::string text =
        "insert into \"SCOTT\".\"DST\" (\"ID\", \"NAME\") values (:1, :2)";
    if (c.throughSqlText) {
      writer->setSqlText(text);
    } else {
      writer->setTableNameAndColumns("SCOTT.DST", {"ID", "NAME"});
    }
    writer->setAbortIfError(c.abortIfError);
    write(*writer);
    // Mode 128 is the batch-errors mode of the Oracle call interface. It is expected for a
    // caller's SQL text, whose rejections come as 2042 with the statement as argument; a generated
    // insert runs in mode 0 and reports 2046 with the table's name.
    EXPECT_EQ(static_cast<Oci8WriteSqlStatement*>(writer.get())->getExecutionMode(),
              c.throughSqlText ? 128u : 0u);

    const auto rejected = messages_.all(c.throughSqlText ? 2042 : 2046);
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0]->getArguments(),
              std::vector<std::string>{c.throughSqlText ? text : "SCOTT.DST"});
    ASSERT_EQ(rejected[0]->getAssociatedMessages().size(), 1u);
    const StatusMessage& cause = *rejected[0]->getAssociatedMessages()[0];
    EXPECT_EQ(cause.getMessageId(), 1224);
    EXPECT_EQ(cause.getArguments(),
              std::vector<std::string>{"ORA-00001: unique constraint (SCOTT.PK) violated"});
    // The record as the task sees it: ID and NAME without NAME's null indicator.
    const std::string third(reinterpret_cast<const char*>(data_.data()) + 2 * kSrcRecord,
                            kSrcRecord);
    EXPECT_EQ(shownRecord(*rejected[0]), third.substr(0, 11) + third.substr(12));
    EXPECT_EQ(server().psql("select \"ID\" from \"SCOTT\".\"DST\" order by 1;"), c.loadedIds);
    EXPECT_EQ(writer->getLoadedRowCount(), c.loaded);
    EXPECT_EQ(writer->getRejectedRowCount(), c.abortIfError ? 0u : 1u);
    if (c.abortIfError) {
      // Rows 4 and 5 were never sent: one execute, stopped at row 3.
      EXPECT_TRUE(writer->isFinished());
      EXPECT_EQ(countStarting("OCIStmtExecute 5 0 0 insert"), 1u);
      size_t inserts = 0;
      for (const std::string& line : logLines()) {
        // Adds 1 for an execute whose text contains an insert. The count must be one, so the
        // insert was not resumed after row 3 as it is in the default mode.
        inserts += line.rfind("OCIStmtExecute", 0) == 0 && line.find(" insert") != std::string::npos;
      }
      EXPECT_EQ(inserts, 1u);
      EXPECT_EQ(countStarting("OCITrans rollback"), 1u);
    } else if (!c.throughSqlText) {
      // The execute resumed after the rejected row.
      EXPECT_EQ(countStarting("OCIStmtExecute 2 3 0 insert"), 1u);
    }
  }
}

TEST_F(OracleWrite, UpdateOrInsertIsOneMergeByThePrimaryKey) {
  // Rows 2 and 3 exist on both sides and are updated, 4 and 5 are new and inserted, and row 1 has
  // no source row and stays as it was. One merge per row therefore covers both cases.
  EXPECT_EQ(server().psql("insert into \"SCOTT\".\"SRC\" select i, 'new' || i"
                          " from generate_series(2, 5) i;"
                          "insert into \"SCOTT\".\"DST\" select i, 'old' || i"
                          " from generate_series(1, 3) i;"),
            "");
  readSource();
  std::unique_ptr<WriteSqlStatement> writer = newWriter(3);
  // The lists are the columns of the record, those to update and those to insert. The key is not
  // passed: it is found as ID through the dictionary rows that SetUp inserted, and ID is left out
  // of the update list because a merge cannot update a column of its on condition.
  writer->setTableNameAndColumnLists("SCOTT.DST", {"ID", "NAME"}, {"NAME"}, {"ID", "NAME"},
                                     messages_);
  EXPECT_EQ(writer->getKeyColumns(), std::vector<std::string>{"ID"});
  // Each marker appears once, in the subselect from dual, which names the values c1 and c2. The
  // condition, the update and the insert all refer to those names, so a value used three times is
  // still bound only once.
  EXPECT_EQ(writer->getSqlText(),
            "merge into \"SCOTT\".\"DST\" using (select :1 c1, :2 c2 from dual) DST_ on ("
            " \"DST\".\"ID\" = DST_.c1 ) when matched then update set \"DST\".\"NAME\" = DST_.c2"
            " when not matched then insert (\"ID\", \"NAME\") values (DST_.c1, DST_.c2)");
  write(*writer);
  EXPECT_TRUE(static_cast<Oci8WriteSqlStatement*>(writer.get())->executesRowByRow());
  EXPECT_EQ(server().psql(kDstRows), "1|old1\n2|new2\n3|new3\n4|new4\n5|new5\n");
  const auto counts = messages_.all(2751);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0]->getArguments(),
            (std::vector<std::string>{"4", "orcl", "SCOTT.DST", "4", "0"}));
}

TEST_F(OracleWrite, TheMergeNeedsAServerThatCanRunIt) {
  struct Case {
    const char* banner;
    bool update;
    bool insert;
    bool refused;
  };
  // A server of version 8 has no merge, version 9 needs both the update and the insert part, and
  // from version 10 on one of them is enough. The banner changes while connection_ stays open, so
  // the check must see the version current when the writer is set up.
  const Case cases[] = {
      {"Oracle8i Enterprise Edition Release 8.1.7.3.0 - Production", true, true, true},
      {"Oracle9i Enterprise Edition Release 9.2.0.4.0 - Production", false, true, true},
      {"Oracle9i Enterprise Edition Release 9.2.0.4.0 - Production", true, false, true},
      {"Oracle9i Enterprise Edition Release 9.2.0.4.0 - Production", true, true, false},
      {"Oracle Database 10g Release 10.2.0.4.0 - Production", true, false, false},
      {kBanner11, false, true, false},
  };
  readSource();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.banner) + (c.update ? " update" : "") + (c.insert ? " insert" : ""));
    setBanner(c.banner);
    std::unique_ptr<WriteSqlStatement> writer = newWriter(3);
    // Collects the number of the error and those of its associated messages. Comparing with a list
    // of 2681 alone also shows that nothing else is attached, and an empty list that the target
    // was accepted.
    std::vector<int> ids;
    try {
      writer->setTableNameAndColumnLists("SCOTT.DST", {"ID", "NAME"},
                                         c.update ? std::vector<std::string>{"NAME"}
                                                  : std::vector<std::string>{},
                                         c.insert ? std::vector<std::string>{"ID", "NAME"}
                                                  : std::vector<std::string>{},
                                         messages_);
    } catch (const ExceptionWithStatus& e) {
      ids.push_back(e.getStatusMessage().getMessageId());
      const StatusMessage& top = e.getStatusMessage();
      const auto associated = top.getAssociatedMessages();
      for (const StatusMessage* m : associated) ids.push_back(m->getMessageId());
    }
    EXPECT_EQ(ids, c.refused ? std::vector<int>{2681} : std::vector<int>{});
  }
}

TEST_F(OracleWrite, LargeObjectColumnsCannotBeMerged) {
  // DOCS has a CLOB column: the merge would leave it unwritten, so the target is refused.
  EXPECT_EQ(server().psql("insert into all_constraints values ('SCOTT', 'DOCS', 'DOCS_PK', 'P');"
                          "insert into all_ind_columns values ('SCOTT', 'DOCS', 'DOCS_PK', 'ID');"),
            "");
  readSource();
  std::unique_ptr<WriteSqlStatement> writer = newWriter(3);
  writer->setTableNameAndColumnLists("SCOTT.DOCS", {"ID", "BODY"}, {"BODY"}, {"ID", "BODY"},
                                     messages_);
  try {
    writer->execute(messages_);
    ADD_FAILURE() << "a merge with a large-object column is refused";
  } catch (const ExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getMessageId(), 2759);
    EXPECT_EQ(e.getStatusMessage().getSeverity(), 2);
  }
}

TEST_F(OracleWrite, ATruncateThatFailsNamesTheTableAndItsCause) {
  readSource();
  std::unique_ptr<WriteSqlStatement> writer = newWriter(2);
  // Naming a missing table raises nothing yet, because the name only goes into the statement text.
  // The truncate in prepareTarget is the first to reach the server, so the error comes there: 2337
  // names the table and carries the server's own error as the associated 1224.
  writer->setTableNameAndColumns("SCOTT.NOSUCH", {"ID"});
  try {
    writer->prepareTarget(messages_);
    ADD_FAILURE() << "truncating a missing table fails";
  } catch (const ExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getMessageId(), 2337);
    EXPECT_EQ(e.getStatusMessage().getArguments(), std::vector<std::string>{"SCOTT.NOSUCH"});
    ASSERT_EQ(e.getStatusMessage().getAssociatedMessages().size(), 1u);
    EXPECT_EQ(e.getStatusMessage().getAssociatedMessages()[0]->getMessageId(), 1224);
  }
}

// ---- Column types, CREATE TABLE and the catalogue ---------------------------------------

TEST_F(OracleWrite, ColumnTypesFollowTheServersMajorVersion) {
  struct Case {
    const char* banner;
    size_t count;
    const char* first;
  };
  // Version 8 knows 13 types and version 12 knows 21. The lists begin with different types but
  // both end with VARCHAR2, and some properties differ as well: NVARCHAR2 has a length of 4000 in
  // the first and 2000 in the second.
  const Case cases[] = {
      {"Oracle8i Enterprise Edition Release 8.1.7.3.0 - Production", 13, "BLOB"},
      {"Oracle Database 12c Enterprise Edition Release 12.1.0.2.0 - 64bit Production", 21,
       "BFILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.banner);
    setBanner(c.banner);
    std::unique_ptr<Oci8DatabaseConnection> connection = connectScott();
    std::vector<ColumnTypeDescription> types;
    connection->getColumnTypeDescription(types);
    ASSERT_EQ(types.size(), c.count);
    EXPECT_EQ(types.front().getTypeName(), c.first);
    ColumnTypeDescription* array = nullptr;
    int32_t count = 0;
    // This form allocates an array that the caller releases with delete[], as below. It must hold
    // the same number of entries as the vector form.
    connection->getColumnTypeDescription(array, count);
    EXPECT_EQ(count, static_cast<int32_t>(c.count));
    EXPECT_EQ(array[count - 1].getTypeName(), "VARCHAR2");
    delete[] array;
    // One table per version, shared by every connection.
    std::unique_ptr<Oci8DatabaseConnection> second = connectScott();
    // Compares the addresses, not the contents: two connections to servers of the same version
    // must give the very same table, although each was opened separately.
    EXPECT_EQ(&connection->getColumnTypeDescriptionTable(),
              &second->getColumnTypeDescriptionTable());
    EXPECT_EQ(connection->getColumnTypeDescriptionTable().size(), c.count);
    for (const ColumnTypeDescription& type : types) {
      if (type.getTypeName() == "NUMBER") {
        EXPECT_FALSE(type.omitsPrecision());
        EXPECT_FALSE(type.omitsScale());
        EXPECT_FALSE(type.hasPrecisionValue());
      }
      if (type.getTypeName() == "FLOAT") {
        EXPECT_TRUE(type.omitsScale());
      }
      if (type.getTypeName() == "NVARCHAR2") {
        EXPECT_EQ(type.getLengthValue(), c.count == 13 ? 4000 : 2000);
      }
      if (type.getTypeName() == "TIMESTAMP") {
        EXPECT_EQ(type.getPrecisionValue(), 6);
      }
    }

    // Proposals: every version proposes the same four types.
    std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
    // The proposal depends on the kind of value and not on its length: a text of 20 characters is
    // still proposed as VARCHAR2(4000), and an edited number of 11 places with 2 decimals as plain
    // NUMBER.
    creator->designateFixedChar(20, static_cast<EncodingEnum>(7));
    std::unique_ptr<ValueFormat> text(creator->getValueFormat());
    ColumnInformation proposed("unset");
    connection->getColumnInformation("NAME", *text, 1, proposed);
    ASSERT_NE(proposed.getColumnFormat(), nullptr);
    EXPECT_EQ(proposed.getName(), "NAME");
    EXPECT_EQ(proposed.getColumnFormat()->getDataType()->getTypeCode(), 1);
    EXPECT_EQ(proposed.getColumnFormat()->getColumnTypeText(), "VARCHAR2(4000)");
    std::unique_ptr<EditedNumericFormattingOptions> options(newEditedNumericFormattingOptions());
    creator->designateFixedEditedNumeric(*options, 11, 2, static_cast<EncodingEnum>(7));
    std::unique_ptr<ValueFormat> number(creator->getValueFormat());
    connection->getColumnInformation("ID", *number, 0, proposed);
    EXPECT_EQ(proposed.getColumnFormat()->getColumnTypeText(), "NUMBER");
    creator->designateFixedRaw(4);
    std::unique_ptr<ValueFormat> raw(creator->getValueFormat());
    // A raw value has no proposed type. The column then keeps what it had, so the name given to
    // the constructor is still there and no format was set.
    ColumnInformation none("unset");
    connection->getColumnInformation("R", *raw, 0, none);
    EXPECT_EQ(none.getName(), "unset");
    EXPECT_EQ(none.getColumnFormat(), nullptr);
  }
}

TEST_F(OracleWrite, ACreatedTableHasTheProposedColumns) {
  // Dropped by the superuser whoever owns it, so the test can be repeated against the same
  // cluster. The table is created later by the connection's own user.
  EXPECT_EQ(superPsql("drop table if exists \"SCOTT\".\"NEWT\";"), "");
  std::unique_ptr<Oci8DatabaseConnection> connection = connectScott();
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  std::unique_ptr<EditedNumericFormattingOptions> options(newEditedNumericFormattingOptions());
  creator->designateFixedEditedNumeric(*options, 11, 2, static_cast<EncodingEnum>(7));
  std::unique_ptr<ValueFormat> number(creator->getValueFormat());
  creator->designateFixedChar(20, static_cast<EncodingEnum>(7));
  std::unique_ptr<ValueFormat> text(creator->getValueFormat());
  ColumnInformation id("ID");
  ColumnInformation name("NAME");
  // The third argument says whether the column may be null: 0 for ID gives NOT NULL in the
  // statement and 1 for NAME gives no clause. The server's own description at the end confirms
  // that both were understood.
  connection->getColumnInformation("ID", *number, 0, id);
  connection->getColumnInformation("NAME", *text, 1, name);
  ColumnList columns;
  columns.addColumn(id);
  columns.addColumn(name);
  std::unique_ptr<CreateTableSqlStatement> create(connection->createStatementToCreateTable());
  create->setTableAndColumns("SCOTT.NEWT", columns);
  EXPECT_EQ(create->getSqlText(),
            "CREATE TABLE \"SCOTT\".\"NEWT\" (\"ID\" NUMBER NOT NULL , \"NAME\" VARCHAR2(4000) )");
  SilentMessageWriter silent;
  create->execute(silent);
  EXPECT_EQ(superPsql("select column_name, data_type, is_nullable from"
                      " information_schema.columns where table_name = 'NEWT'"
                      " order by ordinal_position;"),
            "ID|numeric|NO\nNAME|character varying|YES\n");
}

TEST_F(OracleWrite, TheCatalogueListsSchemasAndTablesByType) {
  // The recycled name has the 22 letters a to v between BIN$ and ==$0, one for each underscore of
  // the pattern in the query, so it is left out. The owner O'NEIL checks that a quote in a schema
  // name is doubled inside the literal.
  EXPECT_EQ(server().psql("truncate all_users, all_catalog;"
                          "insert into all_users values ('SCOTT'), ('SYS');"
                          "insert into all_catalog values ('SCOTT', 'EMP', 'TABLE'),"
                          " ('SCOTT', 'BIN$abcdefghijklmnopqrstuv==$0', 'TABLE'),"
                          " ('SCOTT', 'V1', 'VIEW'), ('SCOTT', 'S1', 'SYNONYM'),"
                          " ('SYS', 'T9', 'TABLE'), ('O''NEIL', 'Q', 'TABLE');"),
            "");
  std::unique_ptr<Oci8DatabaseConnection> connection = connectScott();
  SilentMessageWriter silent;
  std::unique_ptr<SchemaListSqlStatement> schemas(connection->createSchemaListSqlStatement());
  schemas->execute(silent);
  std::vector<std::string> names;
  schemas->getSchemaNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"SCOTT", "SYS"}));
  // Type 1 lists tables, 2 views and 3 synonyms. A schema that does not exist gives an empty list
  // and no error.
  struct Case {
    const char* schema;
    int32_t type;
    std::vector<std::string> tables;
  };
  const Case cases[] = {
      {"SCOTT", 1, {"EMP"}},  // the recycle bin's name is left out
      {"SCOTT", 2, {"V1"}},
      {"SCOTT", 3, {"S1"}},
      {"O'NEIL", 1, {"Q"}},
      {"NOBODY", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.schema) + " " + std::to_string(c.type));
    std::unique_ptr<TableListForSchemaAndTableTypeSqlStatement> tables(
        connection->createTableListForSchemaAndTableTypeSqlStatement(c.schema, c.type));
    tables->execute(silent);
    std::vector<std::string> found;
    tables->getTableNames(found);
    EXPECT_EQ(found, c.tables);
  }
  EXPECT_EQ(count("OCIStmtPrepare select table_name from all_catalog where table_name not like"
                  " 'BIN$______________________==$0' AND table_type='TABLE' AND"
                  " owner='O''NEIL'"),
            2u);  // described, then executed
}

// Loading the wrapper by its names: runs in a child whose LD_LIBRARY_PATH begins with a folder
// holding only the named files (the loader reads the path at start).
struct LoaderCase {
  const char* name;
  const char* source;  // a library of the build
  const char* file;    // its name in the folder
};

// The position in this table is handed to the child process, which decides by it what to expect:
// entry 0 must load and entry 1 must fail. A new entry therefore needs its own branch in
// OracleLoaderChild. The second entry copies a library under the 11.1 name that lacks the entry
// point for deleting wrappers.
const LoaderCase kLoaderCases[] = {
    {"OnlyTheOracle10WrapperLoadsQuietly", "drivers/oracle/libVHOracle101xDriver_64.so",
     "libVHOracle101xDriver_64.so"},
    {"AWrapperWithoutItsDeleteEntryPoint", "tests/dbwrappers/libtlvtest_wrapper_nodelete.so",
     "libVHOracle111xDriver_64.so"},
};

TEST(OracleLoaderChild, Case) {
  // In an ordinary run the variable is not set and the test skips itself. Only the processes
  // started by WrapperLibrariesByName set it, along with a library path that decides which wrapper
  // is found.
  const char* which = getenv("TLV_TEST_ORACLE_LOADER_CASE");
  if (which == nullptr) GTEST_SKIP() << "runs in its own process";
  DBDriverManager manager;
  if (std::string(which) == "0") {
    DatabaseDriver* driver = manager.getDriver(0, nullptr, "");
    auto* oracle = dynamic_cast<Oci8DatabaseDriver*>(driver);
    ASSERT_NE(oracle, nullptr);
    EXPECT_NE(oracle->getWrapper(), nullptr);
    // Each call makes a connection of its own, while the service context uses the wrapper that the
    // driver holds, so one loaded wrapper serves them.
    std::unique_ptr<DatabaseConnection> a(oracle->createConnection());
    std::unique_ptr<DatabaseConnection> b(oracle->createConnection());
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(static_cast<Oci8DatabaseConnection*>(a.get())->getOciServiceContext()->getWrapper(),
              oracle->getWrapper());
  } else {
    try {
      manager.getDriver(0, nullptr, "");
      ADD_FAILURE() << "the wrapper lacks an entry point";
    } catch (const ExceptionWithStatus& e) {
      EXPECT_EQ(e.getStatusMessage().getMessageId(), 1422);
      EXPECT_EQ(e.getStatusMessage().getArguments(),
                (std::vector<std::string>{"Oracle", "deleteOciServiceWrapperObject"}));
    }
  }
}

TEST(OracleLoader, WrapperLibrariesByName) {
  // The process number keeps runs at the same time apart in the common binary folder.
  const fs::path base = fs::path(TALVANE_BINARY_DIR) / ("oraloader." + std::to_string(getpid()));
  for (size_t i = 0; i < sizeof kLoaderCases / sizeof kLoaderCases[0]; ++i) {
    const LoaderCase& c = kLoaderCases[i];
    const fs::path folder = base / c.name;
    fs::create_directories(folder);
    fs::copy_file(fs::path(TALVANE_BINARY_DIR) / c.source, folder / c.file,
                  fs::copy_options::overwrite_existing);
    const std::string output = (base / (std::string(c.name) + ".out")).string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child only sets its environment and replaces itself by the same program, because the
    // loader reads LD_LIBRARY_PATH when a process starts and a change in the running one would
    // come too late. The new folder goes in front and the old path stays behind it for the other
    // libraries.
    if (child == 0) {
      const char* old = getenv("LD_LIBRARY_PATH");
      const std::string path = folder.string() + (old != nullptr ? ":" + std::string(old) : "");
      setenv("LD_LIBRARY_PATH", path.c_str(), 1);
      setenv("TLV_TEST_ORACLE_LOADER_CASE", std::to_string(i).c_str(), 1);
      // With the variables of a sharded run still set, the child might be given a share without
      // its single test and would run nothing.
      unsetenv("GTEST_TOTAL_SHARDS");
      unsetenv("GTEST_SHARD_INDEX");
      // The exit codes tell a failed redirection, 126, from a failed exec, 127. Using _exit skips
      // the destructors of static objects, which would otherwise shut down the parent's cluster
      // from the child.
      if (freopen(output.c_str(), "w", stdout) == nullptr) _exit(126);
      // The list of a variadic call has to end with a null of type char pointer, hence the cast.
      execl("/proc/self/exe", "test_common_DatabaseIo_Oracle",
            "--gtest_filter=OracleLoaderChild.Case", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string text = PostgresServer::read(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << "\n" << text;
    // The exit code is not enough, because a run whose test was skipped or filtered out also ends
    // with 0. The line with OK shows that the case really ran.
    EXPECT_NE(text.find("[       OK ] OracleLoaderChild.Case"), std::string::npos)
        << c.name << "\n" << text;
  }
  fs::remove_all(base);
}

TEST_F(OracleWrite, AReadTablesKeyColumnsAreItsPrimaryKeys) {
  std::unique_ptr<Oci8DatabaseConnection> connection = connectScott();
  SilentMessageWriter silent;
  const struct {
    const char* table;
    // DST's key is described in the dictionary rows of OracleWrite's SetUp and SRC has none, so
    // only DST.ID counts as a key column. The columns are described first and completed after
    // that, which adds the key information.
    std::vector<bool> keys;  // ID, NAME
  } cases[] = {{"SCOTT.DST", {true, false}}, {"SCOTT.SRC", {false, false}}};
  for (const auto& c : cases) {
    std::unique_ptr<ReadSqlStatement> statement(connection->createStatementToRead(false, true));
    statement->setTableName(c.table);
    statement->describeColumns(silent);
    const ColumnList& columns = statement->completeColumnDescriptions(silent);
    ASSERT_EQ(columns.getColumnCount(), 2) << c.table;
    for (int32_t i = 1; i <= 2; ++i) {
      EXPECT_EQ(columns.getColumnInformation(i).isKeyColumn(), c.keys[i - 1])
          << c.table << " " << columns.getColumnInformation(i).getName();
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The direct read of SCOTT.STAFF from a datafile of tests/data/make_datafile.py, whose rows the
// backing table holds too; the dictionary tables describe the file.

class CopyingMessageWriter : public MessageWriterInterface {
 public:
  void writeMessage(const StatusMessage& message) override { messages.push_back(message); }
  std::vector<StatusMessage> messages;
};

// The direct read requires the server to run on this machine, so the tests put this name into
// v$instance. The array is zeroed and gethostname gets one byte less, so the text is terminated
// even if the name is cut.
std::string thisHost() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

// ID, NAME (after a null indicator), AMOUNT as an edited number and HIRED as YYYYMMDD (each
// after a null indicator).
constexpr size_t kStaffRecord = 10 + 1 + 400 + 1 + 12 + 1 + 8;

RecordLayout staffLayout() {
  RecordLayout layout;
  addField(layout, "ID", fixedText(10), false);
  addField(layout, "NAME", fixedText(400), true);
  addField(layout, "AMOUNT", editedNumber(12), true);
  addField(layout, "HIRED", yyyymmdd, true);
  return layout;
}

class OracleDirectRead : public OracleStandIn {
 protected:
  void SetUp() override {
    OracleStandIn::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dir_ = fs::path(server().dir) / ("direct." + std::to_string(getpid()));
    fs::create_directories(dir_);
    datafile_ = (dir_ / "users01.dbf").string();
    // The script writes the datafile and, beside it, the list of the rows it put in. The backing
    // table is filled from that list, so the select and the direct read can be expected to deliver
    // the same rows.
    const std::string command = "python3 '" + std::string(TALVANE_TEST_DATA) +
                                "/make_datafile.py' '" + datafile_ + "' '" +
                                (dir_ / "rows.txt").string() + "' --typed";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dir_ / "rows.txt");
    std::string values;
    // A line has four parts separated by blanks: ID and NAME as hexadecimal digits, AMOUNT and
    // HIRED as plain text, with a hyphen for null. Hexadecimal keeps blanks inside a name from
    // splitting it.
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> column;
      std::istringstream split(line);
      for (std::string part; std::getline(split, part, ' ');) column.push_back(part);
      ASSERT_EQ(column.size(), 4u) << line;
      values += std::string(values.empty() ? "" : ",\n") + "(" + hexLiteral(column[0]) + ", " +
                hexLiteral(column[1]) + ", " + textLiteral(column[2]) + ", " +
                textLiteral(column[3]) + ")";
      lines_.push_back(column);
    }
    // The dictionary rows must agree with each other and with the datafile. Object 7001 belongs to
    // user 8 and owns the four columns. The segment has its header in block 2 of relative file 4
    // in tablespace 5, and v$datafile leads from there to file 7 and its path. A second file, of
    // another tablespace, has a path that does not exist; reading it would fail. The tables are
    // dropped and made anew for each test, so changes do not carry over.
    ASSERT_EQ(superPsql(
                  "drop table if exists \"SCOTT\".\"STAFF\";\n"
                  "create table \"SCOTT\".\"STAFF\"(\"ID\" varchar(10), \"NAME\" varchar(400),"
                  " \"AMOUNT\" numeric(12,2), \"HIRED\" date);\n"
                  "grant select, update on \"SCOTT\".\"STAFF\" to public;\n"
                  "insert into \"SCOTT\".\"STAFF\" values " + values + ";\n"
                  "create schema if not exists sys; grant usage on schema sys to public;\n"
                  "drop table if exists sys.col$, sys.obj$, sys.user$, sys.sys_dba_segs, v$datafile,"
                  " dba_tablespaces, v$bh, all_objects, dba_encrypted_columns,"
                  " v$encrypted_tablespaces, all_synonyms, all_indexes;\n" +
                  oratest::kDictionaryTables +
                  "alter table all_tables add column if not exists cluster_name varchar(128),"
                  " add column if not exists iot_type varchar(12),"
                  " add column if not exists partitioned varchar(3);\n"
                  "delete from all_tables where table_name in ('STAFF', 'CREW');\n"
                  "insert into all_tables values ('SCOTT', 'STAFF', null, null, null, 'NO');\n"
                  "insert into sys.user$ values (8, 'SCOTT');\n"
                  "insert into sys.obj$ values (7001, 8, 'STAFF');\n"
                  "insert into sys.col$ values (7001, 1, 1, 'ID'), (7001, 2, 2, 'NAME'),"
                  " (7001, 3, 3, 'AMOUNT'), (7001, 4, 4, 'HIRED');\n"
                  "insert into sys.sys_dba_segs values (7, 4, 2, 'USERS', 5, 8192, 0, 'STAFF',"
                  " 'SCOTT', 'TABLE');\n"
                  "insert into v$datafile values (7, 4, 5, 8192, '" + datafile_ + "'),"
                  " (1, 1, 0, 8192, '/nonexistent/system01.dbf');\n"
                  "insert into dba_tablespaces values ('SYSAUX', 'AUTO');\n"
                  "insert into all_objects values (7001, 'STAFF', 'SCOTT');\n"
                  "update v$instance set host_name = '" + thisHost() + "';\n"
                  "grant select on all tables in schema sys to public;\n"
                  "grant select on all tables in schema public to public;\n"),
              "");
  }
  void TearDown() override {
    // dir_ is empty when SetUp returned before making the folder, and then there is nothing to
    // undo. The host name goes back to the fixture's value because another test expects db1.
    if (!dir_.empty()) {
      superPsql("update v$instance set host_name = 'db1';");
      fs::remove_all(dir_);
    }
    OracleStandIn::TearDown();
  }

  static std::string textLiteral(const std::string& text) {
    return text == "-" ? "null" : "'" + text + "'";
  }
  // Turns pairs of digits into bytes between quotes: 4142 becomes 'AB'. The bytes are not escaped,
  // so a text that goes into an SQL statement must not contain a quote. A hyphen gives the word
  // null without quotes, so callers that strip the quotes to get the bare bytes test for the
  // hyphen first.
  static std::string hexLiteral(const std::string& hex) {
    if (hex == "-") return "null";
    std::string text;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
      text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return "'" + text + "'";
  }

  // The records of a read of STAFF in the layout (staffLayout when none; its fields' names when
  // they are not all the columns), sorted; the direct read takes plain rows by the block road
  // unless blockRoad is false.
  std::vector<std::string> read(bool direct, MessageWriterInterface& writer,
                                const std::function<void()>& afterExecute = {},
                                const RecordLayout* layout = nullptr, bool blockRoad = true,
                                const std::vector<std::string>& columns = {}) {
    // A new connection for each read, so nothing remembered from an earlier one, such as
    // dictionary answers, can influence the result.
    std::unique_ptr<Oci8DatabaseConnection> connection = connectScott();
    std::unique_ptr<ReadSqlStatement> statement(connection->createStatementToRead(direct, true));
    if (columns.empty()) {
      statement->setTableName("SCOTT.STAFF");
    } else {
      statement->setTableNameAndColumns("SCOTT.STAFF", columns);
    }
    statement->setTableNameForMessages("SCOTT.STAFF");
    statement->setRecordLayout(layout != nullptr ? *layout : staffLayout());
    statement->setExecutionEnvironment(run_.get());
    // The cast gives null when the plain select statement was made, and the direct read's settings
    // are then left alone. The road has to be chosen before execute.
    auto* reader = dynamic_cast<Oci8DirectReadSqlStatement*>(statement.get());
    if (reader != nullptr) reader->setBlockRoad(blockRoad);
    statement->execute(writer);
    // Execute makes the dictionary checks and decides between datafile and select, so the answer
    // is known from here on. It is stored before reading begins, so a test can look at it even if
    // the read throws.
    usedDirectRead_ = reader != nullptr && reader->isDirectReadInUse();
    usedBlockRoad_ = usedDirectRead_ && reader->usesBlockRoad();
    // Lets a test change something between the checks and the first block, for example remove the
    // datafile that has just been found readable.
    if (afterExecute) afterExecute();
    const size_t recordLength = statement->getRecordDescriptor()->getMinimumLength();
    standin::StageBuffers stage(4, static_cast<uint32_t>(recordLength * 100));
    stage.startConsumer();
    try {
      statement->read(stage.manager(), writer);
    } catch (...) {
      // After a failed read the consumer may still be waiting for a buffer, and joining it without
      // waking it would wait for ever. The statement is closed as well, which ends the share lock,
      // before the error goes on to the test.
      stage.manager()->releaseWaiters();
      stage.join();
      statement->close();
      throw;
    }
    stage.join();
    statement->close();
    std::vector<std::string> records = standin::fixedRecords(stage.filled, recordLength);
    // The direct read delivers rows in the order of the blocks and the select in the server's
    // order, so both are sorted before they are compared.
    std::sort(records.begin(), records.end());
    return records;
  }

  fs::path dir_;
  std::string datafile_;
  std::vector<std::vector<std::string>> lines_;  // the generator's rows
  bool usedDirectRead_ = false;
  bool usedBlockRoad_ = false;
};

TEST_F(OracleDirectRead, EveryLiveRowOnceAndTheSameRecordsAsTheSelect) {
  CopyingMessageWriter selectMessages;
  const std::vector<std::string> selected = read(false, selectMessages);
  ASSERT_EQ(selected.size(), lines_.size());
  // The select of the first read is in the log too. Without it the counts below belong to the
  // direct read alone.
  std::remove(log_.c_str());
  CopyingMessageWriter messages;
  const std::vector<std::string> direct = read(true, messages);
  EXPECT_TRUE(usedDirectRead_);
  for (const StatusMessage& message : messages.messages) {
    ADD_FAILURE() << "message " << message.getMessageId();
    for (const StatusMessage* reason : message.getAssociatedMessages()) {
      ADD_FAILURE() << "  reason " << reason->getMessageId();
    }
  }
  EXPECT_EQ(direct, selected);
  // The chained row (its NUMBER and DATE in the second piece) and a row with null columns.
  std::map<std::string, std::string> byId;
  // Finds single rows by ID, whatever their place in the file. The count checks that follow keep
  // the square brackets from quietly adding an empty record for a missing ID.
  for (const std::string& record : direct) byId[trimmed(record.substr(0, 10))] = record;
  ASSERT_EQ(byId.count("777"), 1u);
  const std::string& chained = byId["777"];
  EXPECT_EQ(chained.substr(10, 1), std::string(1, '\1'));
  std::string alphabet;
  for (char c = 'A'; c <= 'Z'; ++c) alphabet += c;
  // The name is the alphabet eight times, 208 letters, which shows that a long text is put
  // together whole although the row continues in a second piece.
  std::string longName;
  for (int i = 0; i < 8; ++i) longName += alphabet;
  EXPECT_EQ(trimmed(chained.substr(11, 400)), longName);
  EXPECT_EQ(std::strtod(trimmed(chained.substr(412, 12)).c_str(), nullptr), 931.25);
  EXPECT_EQ(chained.substr(425, 8), "20780916");
  ASSERT_EQ(byId.count("13"), 1u);
  EXPECT_EQ(byId["13"][10], '\0') << "a null NAME";
  ASSERT_EQ(byId.count("17"), 1u);
  EXPECT_EQ(byId["17"][411], '\0') << "a null NUMBER";
  ASSERT_EQ(byId.count("19"), 1u);
  EXPECT_EQ(byId["19"][424], '\0') << "a null DATE";
  // The share lock on a session of its own from before the first block until the close; the
  // table's rows are never selected.
  EXPECT_EQ(count("OCIStmtPrepare LOCK TABLE \"SCOTT\".\"STAFF\" IN SHARE MODE NOWAIT"), 1u);
  EXPECT_EQ(count("OCIStmtPrepare ROLLBACK"), 1u);
  EXPECT_EQ(countStarting("OCIStmtPrepare select  * from \"SCOTT\".\"STAFF\""), 1u)
      << "described once, never fetched";
  // Looks for the quoted table name in fetch lines. The dictionary queries name the table as a
  // literal in single quotes, so their fetches do not count.
  for (const std::string& line : logLines()) {
    EXPECT_FALSE(line.rfind("OCIStmtFetch", 0) == 0 &&
                 line.find("\"SCOTT\".\"STAFF\"") != std::string::npos)
        << line;
  }
}

TEST_F(OracleDirectRead, EveryReasonAgainstItFallsBackToTheSelectWithOneMessage) {
  CopyingMessageWriter quiet;
  const std::vector<std::string> selected = read(false, quiet);
  const std::string host = thisHost();
  // Each case changes one thing in the dictionary, reads, and undoes the change, so that the next
  // case starts from a table that can be read directly. The first one has two obstacles at once
  // and must name both in a single message, in this order.
  const struct {
    const char* name;
    std::string change;
    std::string undo;
    int reason;  // 0: an internal error written before the 2087 message
    int further = 0;  // a second reason of the same refusal
  } cases[] = {
      {"compressed, with a dirty block",
       "update sys.sys_dba_segs set segment_flags = 2048;"
       "insert into v$bh values (1, 'Y', 7001);",
       "update sys.sys_dba_segs set segment_flags = 0; delete from v$bh;", 2583, 2579},
      {"compressed", "update sys.sys_dba_segs set segment_flags = 2048;",
       "update sys.sys_dba_segs set segment_flags = 0;", 2583},
      {"dirty block", "insert into v$bh values (1, 'Y', 7001);", "delete from v$bh;", 2579},
      {"other host", "update v$instance set host_name = 'elsewhere';",
       "update v$instance set host_name = '" + host + "';", 2576},
      {"automatic space management", "insert into dba_tablespaces values ('USERS', 'AUTO');",
       "delete from dba_tablespaces where tablespace_name = 'USERS';", 2743},
      {"index-organized", "update all_tables set iot_type = 'IOT' where table_name = 'STAFF';",
       "update all_tables set iot_type = null where table_name = 'STAFF';", 2585},
      {"encrypted column", "insert into dba_encrypted_columns values ('SCOTT', 'STAFF', 'NAME');",
       "delete from dba_encrypted_columns;", 2707},
      {"encrypted tablespace", "insert into v$encrypted_tablespaces values (5);",
       "delete from v$encrypted_tablespaces;", 2757},
      {"datafile not readable",
       "update v$datafile set name = '/nonexistent/users01.dbf' where \"file#\" = 7;",
       "update v$datafile set name = '" + datafile_ + "' where \"file#\" = 7;", 2577},
      {"no segment", "delete from sys.sys_dba_segs;",
       "insert into sys.sys_dba_segs values (7, 4, 2, 'USERS', 5, 8192, 0, 'STAFF', 'SCOTT',"
       " 'TABLE');",
       2581},
      {"no column", "delete from sys.col$;",
       "insert into sys.col$ values (7001, 1, 1, 'ID'), (7001, 2, 2, 'NAME'),"
       " (7001, 3, 3, 'AMOUNT'), (7001, 4, 4, 'HIRED');",
       2571},
      {"bigfile number not 1024", "update v$datafile set \"rfile#\" = 1025 where \"file#\" = 7;",
       "update v$datafile set \"rfile#\" = 4 where \"file#\" = 7;", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(superPsql(c.change), "");
    std::remove(log_.c_str());
    CopyingMessageWriter messages;
    const std::vector<std::string> records = read(true, messages);
    EXPECT_FALSE(usedDirectRead_);
    EXPECT_EQ(records, selected);
    // An ordinary refusal is one message, 2087, with its reasons attached. The case with reason 0
    // ends in an internal error instead: 1326 is written first and 2087 follows without a reason.
    // In both kinds the read goes on with the select and delivers the same records.
    ASSERT_EQ(messages.messages.size(), c.reason == 0 ? 2u : 1u);
    if (c.reason == 0) EXPECT_EQ(messages.messages[0].getMessageId(), 1326);
    const StatusMessage& message = messages.messages.back();
    EXPECT_EQ(message.getMessageId(), 2087);
    EXPECT_EQ(message.getSeverity(), 0);
    EXPECT_EQ(message.getDisposition(), 1);
    EXPECT_EQ(message.getArguments(), (std::vector<std::string>{"SCOTT.STAFF", "orcl"}));
    std::vector<int> reasons;
    for (const StatusMessage* reason : message.getAssociatedMessages()) {
      reasons.push_back(reason->getMessageId());
      EXPECT_EQ(reason->getSeverity(), 0);
    }
    std::vector<int> expected;
    if (c.reason != 0) expected.push_back(c.reason);
    if (c.further != 0) expected.push_back(c.further);
    EXPECT_EQ(reasons, expected);
    if (c.reason == 2577 && reasons.size() == 1) {
      // The datafile's own failure goes with its reason.
      std::string text;
      EXPECT_TRUE(message.getAssociatedMessages()[0]->getAdditionalText(text));
      EXPECT_EQ(text, std::strerror(ENOENT));
    }
    // A lock taken before the refusal is given back at once.
    EXPECT_EQ(count("OCIStmtPrepare LOCK TABLE \"SCOTT\".\"STAFF\" IN SHARE MODE NOWAIT"),
              count("OCIStmtPrepare ROLLBACK"));
    ASSERT_EQ(superPsql(c.undo), "");
  }
}

TEST_F(OracleDirectRead, NamesAreResolvedByTheServersDescribeAndSynonymsFollowed) {
  // CREW is a synonym in SCOTT's own schema and TEAM a public one. Both lead to STAFF, so the
  // names returned are those of the table and not those given. The cluster name is set for the
  // question about clustering further down.
  ASSERT_EQ(superPsql("insert into all_synonyms values ('SCOTT', 'CREW', 'SCOTT', 'STAFF'),"
                      " ('PUBLIC', 'TEAM', 'SCOTT', 'STAFF'), ('SCOTT', 'O''NEIL', 'SCOTT',"
                      " 'STAFF');"
                      "update all_tables set cluster_name = 'C1' where table_name = 'STAFF';"),
            "");
  std::unique_ptr<Oci8DatabaseConnection> connection = connectScott();
  const struct {
    const char* given;
    const char* schema;
    const char* table;
    const char* described;  // the text the stand-in was asked to describe
  } cases[] = {
      {"SCOTT.STAFF", "SCOTT", "STAFF", "OCIDescribeAny 0 \"SCOTT\".\"STAFF\""},
      {"SCOTT.CREW", "SCOTT", "STAFF", "OCIDescribeAny 0 \"SCOTT\".\"CREW\""},
      {"TEAM", "SCOTT", "STAFF", "OCIDescribeAny 0 \"TEAM\""},  // a public synonym
      {"SCOTT.O'NEIL", "SCOTT", "STAFF", "OCIDescribeAny 0 \"SCOTT\".\"O'NEIL\""},
      // Nothing of that name: split as written.
      {"SCOTT.NOSUCH", "SCOTT", "NOSUCH", "OCIDescribeAny 0 \"SCOTT\".\"NOSUCH\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    std::remove(log_.c_str());
    OracleTableOrganization organization(connection.get(), c.given);
    EXPECT_EQ(organization.getSchemaName(), c.schema);
    EXPECT_EQ(organization.getTableName(), c.table);
    EXPECT_EQ(count(c.described), 1u);
    // The describe and error handles are given back whatever the outcome.
    EXPECT_EQ(countStarting("OCIHandleAlloc 7"), countStarting("OCIHandleFree 7"));
  }
  // The table's own describe: its kind, segment header address and tablespace.
  SilentMessageWriter silent;
  OracleTableOrganization crew(connection.get(), "SCOTT.CREW");
  EXPECT_TRUE(crew.isClustered(silent));
  EXPECT_FALSE(crew.isIndexOrganized(silent));
  // The address packs the relative file number above 22 bits of block number: file 4 and block 2
  // give 16777218, as the row in sys_dba_segs says. Several questions are put to crew, yet the log
  // shows a single describe of the table, so its answer is kept.
  EXPECT_EQ(crew.getSegmentHeaderAddress(silent), (4u << 22) | 2u);
  EXPECT_EQ(crew.getTablespaceNumber(silent), 5u);
  EXPECT_EQ(count("OCIDescribeAny 1 \"SCOTT\".\"STAFF\""), 1u);
  // Making the object for an unknown table succeeds, with the name split as written. Only a
  // question that needs the table's description throws.
  OracleTableOrganization missing(connection.get(), "SCOTT.NOSUCH");
  EXPECT_THROW(missing.isClustered(silent), ExceptionWithStatus);
  ASSERT_EQ(superPsql("delete from all_synonyms; update all_tables set cluster_name = null;"), "");
}

// The fields of a layout: name, designation, nullable (after a null indicator).
using Fields = std::vector<std::tuple<const char*, oratest::Designation, bool>>;

// The order of the list is the order of the fields in the record, and namesOf gives the select
// list in the same order, so a layout may rearrange columns, leave some out or name one twice.
RecordLayout layoutOf(const Fields& fields) {
  RecordLayout layout;
  for (const auto& [name, designate, nullable] : fields) {
    addField(layout, name, designate, nullable);
  }
  return layout;
}

std::vector<std::string> namesOf(const Fields& fields) {
  std::vector<std::string> names;
  for (const auto& field : fields) names.push_back(std::get<0>(field));
  return names;
}

// Per message of a read, sorted: its number and its associated messages' numbers and columns
// (the value shown, which the select gives as far as it fetched it, left out).
std::vector<std::string> problemColumns(const CopyingMessageWriter& writer) {
  std::vector<std::string> lines;
  for (const StatusMessage& message : writer.messages) {
    std::string line = std::to_string(message.getMessageId());
    for (const StatusMessage* associated : message.getAssociatedMessages()) {
      const std::vector<std::string>& arguments = associated->getArguments();
      line += " " + std::to_string(associated->getMessageId()) + " " +
              (arguments.size() > 1 ? arguments[1] : std::string());
    }
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// These two designations keep the values in Oracle's own stored form, so the direct read can copy
// them without converting.
void oracleNumber(ValueFormatCreator& c) { c.designateOracleNumber(); }
void oracleDate(ValueFormatCreator& c) { c.designateOracleDate(0); }

// The messages of a read as their numbers and arguments, each followed by its associated
// messages' in brackets.
std::vector<std::string> shown(const CopyingMessageWriter& writer) {
  const auto text = [](const StatusMessage& message) {
    std::string line = std::to_string(message.getMessageId());
    for (const std::string& argument : message.getArguments()) line += " " + argument;
    return line;
  };
  std::vector<std::string> lines;
  for (const StatusMessage& message : writer.messages) {
    std::string line = text(message);
    for (const StatusMessage* associated : message.getAssociatedMessages()) {
      line += " [" + text(*associated) + "]";
    }
    lines.push_back(line);
  }
  return lines;
}

TEST_F(OracleDirectRead, TheBlockRoadWritesTheRecordsAndMessagesOfTheRowRoad) {
  // Layouts over the generated file (nulls, an empty text, a 300-byte text, migrated and chained
  // rows among plain ones): fields converted by the select's direct steps, by converters and
  // copied as stored; out of the columns' order and skipping some; numbers and texts too long for
  // their fields (conversion problems, each reported with its record). Both roads give the same
  // records and messages, and the select the same records.
  const struct {
    const char* name;
    Fields fields;
  } cases[] = {
      {"staff",
       {{"ID", fixedText(10), false}, {"NAME", fixedText(400), true},
        {"AMOUNT", editedNumber(12), true}, {"HIRED", yyyymmdd, true}}},
      {"out of order",
       {{"HIRED", yyyymmdd, true}, {"AMOUNT", editedNumber(9), false},
        {"ID", fixedText(4), false}}},
      {"too short",
       {{"ID", fixedText(2), false}, {"NAME", fixedText(7), true},
        {"AMOUNT", editedNumber(4), true}}},
      {"as stored",
       {{"ID", fixedText(10), false}, {"AMOUNT", oracleNumber, true},
        {"HIRED", oracleDate, true}}},
      {"first column", {{"ID", fixedText(10), false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordLayout layout = layoutOf(c.fields);
    const std::vector<std::string> columns = namesOf(c.fields);
    CopyingMessageWriter rowMessages;
    // The same layout is read twice from the datafile, first row by row and then by blocks. The
    // two flags are checked after each read, since a silent change to the other road would make
    // the comparison worthless.
    const std::vector<std::string> byRow = read(true, rowMessages, {}, &layout, false, columns);
    EXPECT_TRUE(usedDirectRead_);
    EXPECT_FALSE(usedBlockRoad_);
    CopyingMessageWriter blockMessages;
    const std::vector<std::string> byBlock = read(true, blockMessages, {}, &layout, true, columns);
    EXPECT_TRUE(usedBlockRoad_);
    ASSERT_EQ(byBlock.size(), lines_.size());
    EXPECT_EQ(byBlock, byRow);
    EXPECT_EQ(shown(blockMessages), shown(rowMessages));
    if (std::string(c.name) != "as stored") {
      CopyingMessageWriter selectMessages;
      EXPECT_EQ(read(false, selectMessages, {}, &layout, true, columns), byBlock);
      // The select reports each record whose values its fields cannot all hold, naming those
      // values' columns, as the direct read does: as many records as the rows show.
      EXPECT_EQ(problemColumns(selectMessages), problemColumns(blockMessages));
      if (std::string(c.name) == "too short") {
        // Two hexadecimal digits stand for one byte, so the ID 777, written 373737, has three
        // bytes and does not fit into a field of two. A null is never cut.
        const auto cut = [](const std::string& hex, size_t field) {
          return hex != "-" && hex.size() / 2 > field;
        };
        size_t rows = 0;
        for (const auto& line : lines_) {
          // AMOUNT as an edited number of 4 places: its digits without trailing fraction zeros.
          std::string amount = line[2];
          // Brings the amount to the shortest form: 12.50 becomes 12.5, and 12.00 becomes 12 after
          // the point is removed too. Amounts without a point are left alone, as their zeros
          // count. 931.25 keeps six characters and is too long for four places.
          if (amount != "-" && amount.find('.') != std::string::npos) {
            amount.erase(amount.find_last_not_of('0') + 1);
            if (amount.back() == '.') amount.pop_back();
          }
          // A row counts once however many of its values are too long, because the messages are
          // written per record. The lower bound below makes sure that the file contains enough
          // such rows to mean something.
          if (cut(line[0], 2) || cut(line[1], 7) || (amount != "-" && amount.size() > 4)) ++rows;
        }
        EXPECT_EQ(problemColumns(blockMessages).size(), rows);
        EXPECT_GT(rows, 150u);
      }
    }
  }
  // A damaged block stops both roads with the same 2091: a row whose columns leave the block,
  // one entry pointing past it, one column length running past it.
  const Fields plainFields = {{"ID", fixedText(10), false}, {"NAME", fixedText(400), true}};
  const RecordLayout plain = layoutOf(plainFields);
  for (const char* damage : {"far", "dir", "column"}) {
    SCOPED_TRACE(damage);
    // Overwrites the datafile with one of the three kinds of damage. The dictionary still fits, so
    // the checks pass and the error arises only while blocks are read.
    const std::string command = "python3 '" + std::string(TALVANE_TEST_DATA) +
                                "/make_datafile.py' '" + datafile_ + "' '" +
                                (dir_ / "damaged.txt").string() + "' --damage " + damage;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> stops;
    for (const bool blockRoad : {false, true}) {
      CopyingMessageWriter messages;
      try {
        read(true, messages, {}, &plain, blockRoad, namesOf(plainFields));
        ADD_FAILURE() << "read a damaged block";
      } catch (const ExceptionWithStatus& e) {
        const StatusMessage stop = e.getStatusMessage();
        CopyingMessageWriter stopped;
        stopped.writeMessage(stop);
        // The text includes the arguments, so the equality below means that both roads stop at the
        // same file and block and not just with the same number.
        stops.push_back(shown(stopped).front());
      }
      EXPECT_EQ(usedBlockRoad_, blockRoad);
    }
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0].substr(0, 4), "2091");
    EXPECT_EQ(stops[1], stops[0]);
  }
  // Texts of 0-40 bytes, ASCII or with a byte of the high bit at their start, middle or end,
  // well-formed UTF-8 or not (in blocks 7 and 8; the backing table cannot hold them), into
  // fields of 1-33 bytes (the block road moves a text of a field of up to 16 or 32 bytes 16
  // bytes at a time, writing past the field where a later field or the area's room takes it),
  // after ID, before it, alone, or without a null indicator: the block road copies those that
  // fit and are well-formed and leaves the others to the converter. Both roads give each record
  // as python's decoder has it: a well-formed text copied (cut to the field), any other one
  // reported with 2558 and its field blank (not the bytes the stage buffer held before); a text
  // too long reported with 2037.
  const fs::path rows = dir_ / "texts.txt";
  const std::string command = "python3 '" + std::string(TALVANE_TEST_DATA) +
                              "/make_datafile.py' '" + datafile_ + "' '" + rows.string() +
                              "' --texts";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::vector<std::string>> texts;
  std::ifstream in(rows);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> column;
    std::istringstream split(line);
    for (std::string part; std::getline(split, part, ' ');) column.push_back(part);
    // The third part is only there for some rows: bad marks a text that is not well-formed.
    // Padding to three parts allows it to be compared without asking whether it exists.
    column.resize(3);
    texts.push_back(column);
  }
  ASSERT_GT(texts.size(), 600u);
  enum Order { kAfterId, kBeforeId, kAlone, kBetweenIds };
  // The widths lie around 16 and 32 bytes, where the way of copying changes: 16 and 17, then 31,
  // 32 and 33. The order decides what follows the text in the record, another field or its end,
  // and so how much room there is to write past the field.
  const struct {
    uint32_t field;
    Order order;
    bool indicator;
  } textCases[] = {
      {1, kAfterId, true},   {5, kAfterId, true},   {8, kAfterId, true},  {16, kAfterId, true},
      {17, kAfterId, true},  {20, kAfterId, true},  {31, kAfterId, true}, {32, kAfterId, true},
      {33, kAfterId, true},  {16, kBeforeId, true}, {32, kBeforeId, false}, {17, kAlone, true},
      {12, kAfterId, false}, {24, kBetweenIds, true},
  };
  for (const auto& c : textCases) {
    SCOPED_TRACE("texts into " + std::to_string(c.field) + " bytes" +
                 (c.order == kBeforeId  ? " before ID"
                  : c.order == kAlone    ? " alone"
                  : c.order == kBetweenIds ? " between ID and its first 4 bytes"
                                           : "") +
                 (c.indicator ? "" : " without an indicator"));
    const uint32_t field = c.field;
    std::vector<std::string> expected;
    for (const auto& column : texts) {
      // Builds the record that both roads must deliver. For ID 12 and the text abcdefg in a field
      // of 5, this is 12 with eight blanks, the indicator 1 and abcde. A text marked bad gives a
      // blank field but keeps the indicator 1, because the value is not null.
      std::string id = hexLiteral(column[0]);
      id = id.substr(1, id.size() - 2);
      std::string name = column[1] == "-" ? "" : hexLiteral(column[1]);
      if (!name.empty()) name = name.substr(1, name.size() - 2);
      if (column[2] == "bad") name.clear();
      name.resize(std::min<size_t>(name.size(), field));
      const std::string idPart = id + std::string(10 - id.size(), ' ');
      std::string namePart = name + std::string(field - name.size(), ' ');
      if (c.indicator) namePart.insert(0, 1, column[1] == "-" ? '\0' : '\1');
      expected.push_back(c.order == kAlone        ? namePart
                         : c.order == kBeforeId    ? namePart + idPart
                         : c.order == kBetweenIds ? idPart + namePart + idPart.substr(0, 4)
                                                   : idPart + namePart);
    }
    std::sort(expected.begin(), expected.end());
    // Starts with ID and NAME and rearranges them for the order wanted. For the text between the
    // IDs, ID is named a second time with 4 bytes, which matches the four bytes added to the
    // expected record.
    Fields fields = {{"ID", fixedText(10), false}, {"NAME", fixedText(field), c.indicator}};
    if (c.order == kBeforeId) std::swap(fields[0], fields[1]);
    if (c.order == kAlone) fields.erase(fields.begin());
    if (c.order == kBetweenIds) fields.emplace_back("ID", fixedText(4), false);
    const RecordLayout layout = layoutOf(fields);
    std::vector<std::string> reports[2];
    for (const bool blockRoad : {false, true}) {
      CopyingMessageWriter messages;
      EXPECT_EQ(read(true, messages, {}, &layout, blockRoad, namesOf(fields)), expected);
      EXPECT_EQ(usedBlockRoad_, blockRoad);
      reports[blockRoad ? 1 : 0] = shown(messages);
    }
    EXPECT_EQ(reports[1], reports[0]);
    // Counts reports whose associated message has the number; the bracket in front keeps a number
    // among the arguments from matching. As the reports of both roads are equal, counting one is
    // enough. The lower bounds show that the file really contains malformed and overlong texts.
    const auto count = [&](const char* number) {
      return std::count_if(reports[0].begin(), reports[0].end(), [&](const std::string& line) {
        return line.find(std::string("[") + number) != std::string::npos;
      });
    };
    EXPECT_GT(count("2558"), 100);
    EXPECT_GT(count("2037"), 10);
  }
}

TEST_F(OracleDirectRead, ACharColumnCutToItsFieldIsReportedOnlyWhenMoreThanBlanksAreCut) {
  // NAME as a CHAR(12), stored and selected blank-padded, into fields of 12, 7, 5 and 3 bytes:
  // the select and both roads of the direct read give each value cut to its field, and report
  // (2037) exactly the values whose text without its trailing blanks is longer than the field.
  const fs::path rows = dir_ / "chars.txt";
  const std::string command = "python3 '" + std::string(TALVANE_TEST_DATA) +
                              "/make_datafile.py' '" + datafile_ + "' '" + rows.string() +
                              "' --chars";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::pair<std::string, std::string>> names;  // ID, NAME ("-" for null)
  std::string values;
  std::ifstream in(rows);
  for (std::string line; std::getline(in, line);) {
    const size_t blank = line.find(' ');
    ASSERT_NE(blank, std::string::npos) << line;
    names.emplace_back(line.substr(0, blank), line.substr(blank + 1));
    values += std::string(values.empty() ? "" : ",\n") + "(" +
              hexLiteral(names.back().first) + ", " + hexLiteral(names.back().second) + ")";
  }
  // The file now holds two columns, so the backing table and the column list in the dictionary are
  // replaced to match it. NAME is a char(12), which the server pads with blanks just as the file
  // stores it.
  ASSERT_EQ(superPsql("drop table \"SCOTT\".\"STAFF\";\n"
                      "create table \"SCOTT\".\"STAFF\"(\"ID\" varchar(10), \"NAME\" char(12));\n"
                      "grant select, update on \"SCOTT\".\"STAFF\" to public;\n"
                      "insert into \"SCOTT\".\"STAFF\" values " + values + ";\n"
                      "delete from sys.col$ where \"obj#\" = 7001;\n"
                      "insert into sys.col$ values (7001, 1, 1, 'ID'), (7001, 2, 2, 'NAME');\n"),
            "");
  for (const uint32_t field : {12u, 7u, 5u, 3u}) {
    SCOPED_TRACE("NAME into " + std::to_string(field) + " bytes");
    std::vector<std::string> expected;
    size_t cut = 0;
    for (const auto& [hexId, hexName] : names) {
      std::string id = hexLiteral(hexId);
      id = id.substr(1, id.size() - 2);
      std::string name;
      if (hexName != "-") {
        name = hexLiteral(hexName);
        name = name.substr(1, name.size() - 2);
        ASSERT_EQ(name.size(), 12u);
        // The length without trailing blanks is end + 1. The name abcdef, padded to 12, has length
        // 6: it is reported for a field of 5 but not for one of 7. A name of blanks only has no
        // such position and is never counted.
        const size_t end = name.find_last_not_of(' ');
        if (end != std::string::npos && end + 1 > field) ++cut;
      }
      name.resize(std::min<size_t>(name.size(), field));
      expected.push_back(id + std::string(10 - id.size(), ' ') + (hexName == "-" ? '\0' : '\1') +
                         name + std::string(field - name.size(), ' '));
    }
    std::sort(expected.begin(), expected.end());
    const Fields fields = {{"ID", fixedText(10), false}, {"NAME", fixedText(field), true}};
    const RecordLayout layout = layoutOf(fields);
    std::vector<std::string> reports[3];
    for (const int road : {0, 1, 2}) {  // the select, the row road, the block road
      SCOPED_TRACE(road);
      CopyingMessageWriter messages;
      EXPECT_EQ(read(road != 0, messages, {}, &layout, road == 2, namesOf(fields)), expected);
      EXPECT_EQ(usedDirectRead_, road != 0);
      EXPECT_EQ(usedBlockRoad_, road == 2);
      // The reports are reduced to numbers and columns because the select may show a value only as
      // far as it fetched it.
      reports[road] = problemColumns(messages);
    }
    EXPECT_EQ(reports[0].size(), cut);
    for (const std::string& report : reports[0]) EXPECT_EQ(report, "2044 2037 NAME");
    EXPECT_EQ(reports[1], reports[0]);
    EXPECT_EQ(reports[2], reports[0]);
  }
}

TEST_F(OracleDirectRead, ADatafileGoneAfterTheChecksAndADamagedBlockStopTheRead) {
  CopyingMessageWriter messages;
  try {
    // The file is removed after execute, so the checks have already accepted it and a fallback is
    // no longer possible. The read must stop with an error, here for block 2 of file 7, the
    // segment's header.
    read(true, messages, [this] { fs::remove(datafile_); });
    ADD_FAILURE() << "read without its datafile";
  } catch (const ExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getMessageId(), 2090);
    EXPECT_EQ(e.getStatusMessage().getArguments(),
              (std::vector<std::string>{"orcl", "SCOTT.STAFF", "7", "2"}));
  }
  EXPECT_TRUE(usedDirectRead_);

  // Block 8's fourth row directory entry points past the block's end.
  ASSERT_EQ(std::system(("python3 '" + std::string(TALVANE_TEST_DATA) + "/make_datafile.py' '" +
                         datafile_ + "' '" + (dir_ / "rows.txt").string() + "' --typed")
                            .c_str()),
            0);
  {
    std::fstream file(datafile_, std::ios::in | std::ios::out | std::ios::binary);
    // Block 8 starts at 8 * 8192, the directory 110 bytes further on, and its entries have two
    // bytes each, so the fourth is at 65652. The value 32000 is written with its low byte first
    // and lies beyond the 8192 bytes of the block.
    file.seekp(8 * 8192 + 44 + 48 + 18 + 2 * 3);
    const char entry[2] = {static_cast<char>(32000 & 0xFF), static_cast<char>(32000 >> 8)};
    file.write(entry, 2);
  }
  try {
    read(true, messages);
    ADD_FAILURE() << "read a damaged block";
  } catch (const ExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getMessageId(), 2091);
    EXPECT_EQ(e.getStatusMessage().getArguments(),
              (std::vector<std::string>{"orcl", "SCOTT.STAFF", "4", "8"}));
  }
  EXPECT_TRUE(usedDirectRead_);
  // Both reads ended with an error, and the log was not cleared between them, so one rollback
  // belongs to each.
  EXPECT_EQ(count("OCIStmtPrepare ROLLBACK"), 2u) << "each lock ends with its statement";
}

// ---- Direct-path loads -------------------------------------------------------------------

using oratest::loadLayout;

// Fixed-length names arrive blank-padded, as by the array insert.
const char kLoadedRows[] =
    "select \"ID\", coalesce(rtrim(\"NAME\"), '~'), coalesce(\"AMOUNT\"::text, '~'),"
    " coalesce(to_char(\"DAY\", 'YYYY-MM-DD'), '~') from \"SCOTT\".\"LDST\" order by 1;";

class OracleDirectPath : public OracleWrite {
 protected:
  void SetUp() override {
    OracleWrite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The tables are made anew as the superuser, so grants are needed for the connection's user.
    // LDST has a real primary key but all_indexes stays empty: the dictionary shows no index, and
    // the direct path is allowed unless a test adds a row there.
    ASSERT_EQ(superPsql(
                  "drop table if exists \"SCOTT\".\"LSRC\", \"SCOTT\".\"LDST\", all_indexes;\n"
                  "create table \"SCOTT\".\"LSRC\"(\"ID\" numeric(10), \"NAME\" varchar(20),"
                  " \"AMOUNT\" numeric(9,2), \"DAY\" date);\n"
                  "create table \"SCOTT\".\"LDST\"(\"ID\" numeric(10) primary key,"
                  " \"NAME\" varchar(20), \"AMOUNT\" numeric(9,2), \"DAY\" date);\n"
                  "create table all_indexes(table_name varchar(128), table_owner varchar(128),"
                  " uniqueness varchar(9), status varchar(8));\n"
                  "grant all on \"SCOTT\".\"LSRC\", \"SCOTT\".\"LDST\" to public;\n"
                  "grant select on all_indexes to public;\n"),
              "");
  }
  void TearDown() override {
    // A trigger left by a failed test would keep the direct path from being used.
    superPsql("drop trigger if exists keep on \"SCOTT\".\"LDST\";");
    OracleWrite::TearDown();
  }
  // LSRC's rows as records, in ID order.
  void readLoadSource() {
    // Works as readSource does, with the four columns of the load layout. Records are appended to
    // data_, so tests with several cases clear it between them.
    connection_ = connectScott();
    reader_.reset(connection_->createStatementToRead(false, true));
    reader_->setSqlText("select \"ID\", \"NAME\", \"AMOUNT\", \"DAY\" from \"SCOTT\".\"LSRC\""
                        " order by 1");
    reader_->setRecordLayout(loadLayout());
    SilentMessageWriter silent;
    reader_->execute(silent);
    std::vector<unsigned char> area(4096 * 64);
    for (;;) {
      uint32_t used = 0;
      uint32_t records = 0;
      reader_->readIntoBuffer(area.data(), static_cast<uint32_t>(area.size()), used, records,
                              silent);
      if (records == 0) break;
      data_.insert(data_.end(), area.begin(), area.begin() + used);
    }
  }
  // Loads LSRC into LDST with the load method and disposition; answers whether the direct path
  // stayed in use.
  bool load(int32_t method, int32_t disposition, bool abortIfError = false,
            int32_t commitMode = 0) {
    readLoadSource();
    std::unique_ptr<WriteSqlStatement> writer(
        connection_->createStatementToWrite(method, disposition));
    writer->setRecordDescriptor(reader_->getRecordDescriptor());
    writer->setRecordLayout(reader_->getRecordLayout());
    writer->setTableNameAndColumns("SCOTT.LDST", {"ID", "NAME", "AMOUNT", "DAY"});
    writer->setAbortIfError(abortIfError);
    // Commit mode 2 counts in records and gets an interval of 100; the other modes used here have
    // none.
    writer->setCommitModeAndInterval(commitMode, commitMode == 2 ? 100 : 0);
    write(*writer);
    return static_cast<Oci8DirectPathWriteSqlStatement*>(writer.get())->isDirectPathInUse();
  }
  // An empty list when message 2751 was not written exactly once, so a comparison with expected
  // counts fails instead of reading a missing message.
  std::vector<std::string> countsOf() const {
    const auto counts = messages_.all(2751);
    return counts.size() == 1 ? counts[0]->getArguments() : std::vector<std::string>{};
  }
};

TEST_F(OracleDirectPath, RowsNullsNumbersAndDatesArriveThroughColumnArraysAndStreams) {
  // 1,234 rows: more than a column array holds (100 in the stand-in) and streams filled past
  // their buffer, nulls in every nullable column.
  ASSERT_EQ(server().psql("insert into \"SCOTT\".\"LSRC\" select i, case when i % 7 = 0 then"
                          " null else 'name ' || i end, case when i % 11 = 0 then null else"
                          " (i * 1.25 - 300)::numeric(9,2) end, case when i % 13 = 0 then null"
                          " else date '1999-12-31' + i * 37 end from generate_series(1, 1234) i;"
                          "insert into \"SCOTT\".\"LDST\" values (99999, 'old', 1, null);"),
            "");
  EXPECT_TRUE(load(2, 2));
  EXPECT_EQ(server().psql(kLoadedRows),
            server().psql("select \"ID\", coalesce(\"NAME\", '~'), coalesce(\"AMOUNT\"::text, '~'),"
                          " coalesce(to_char(\"DAY\", 'YYYY-MM-DD'), '~') from \"SCOTT\".\"LSRC\""
                          " order by 1;"));
  EXPECT_EQ(countsOf(), (std::vector<std::string>{"1234", "orcl", "SCOTT.LDST", "1234", "0"}));
  EXPECT_TRUE(messages_.all(2089).empty());
  EXPECT_TRUE(messages_.all(2046).empty());
  // The truncate before the prepare; no insert statement executed; saved and finished once.
  const size_t truncate = lineOf("OCIStmtPrepare truncate table \"SCOTT\".\"LDST\"");
  const size_t prepare = lineOf("OCIDirPathPrepare SCOTT.LDST");
  EXPECT_LT(truncate, prepare);
  EXPECT_LT(prepare, logLines().size());
  EXPECT_EQ(countStarting("OCIStmtExecute 1234"), 0u);
  // With 100 rows to a column array, 1234 rows need 13 arrays, so at least 13 streams are loaded.
  // Saving and finishing happen once, at the end of the load.
  EXPECT_GE(countStarting("OCIDirPathLoadStream"), 13u);
  EXPECT_EQ(count("OCIDirPathDataSave 1"), 1u);
  EXPECT_EQ(count("OCIDirPathFinish"), 1u);
}

TEST_F(OracleDirectPath, ARowTheServerRefusesIsReportedAndTheRestLoad) {
  const struct {
    const char* name;
    bool abortIfError;
    const char* ids;  // LDST's ids afterwards
    std::vector<std::string> counts;
  } cases[] = {
      {"going on", false, "1\n2\n3\n4\n", {"4", "orcl", "SCOTT.LDST", "3", "1"}},
      {"abort if error", true, "2\n", {"0", "orcl", "SCOTT.LDST", "0", "0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data_.clear();
    messages_.kept.clear();
    ASSERT_EQ(server().psql("truncate \"SCOTT\".\"LSRC\", \"SCOTT\".\"LDST\";"
                            "insert into \"SCOTT\".\"LSRC\" select i, 'n' || i, i, null"
                            " from generate_series(1, 4) i;"
                            "insert into \"SCOTT\".\"LDST\" values (2, 'there', 0, null);"),
              "");
    EXPECT_TRUE(load(2, 1, c.abortIfError));
    EXPECT_EQ(server().psql("select \"ID\" from \"SCOTT\".\"LDST\" order by 1;"), c.ids);
    const auto rejected = messages_.all(2046);
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0]->getArguments(), std::vector<std::string>{"SCOTT.LDST"});
    ASSERT_EQ(rejected[0]->getAssociatedMessages().size(), 1u);
    EXPECT_EQ(rejected[0]->getAssociatedMessages()[0]->getMessageId(), 1224);
    EXPECT_EQ(trimmed(shownRecord(*rejected[0]).substr(0, 11)), "2");
    EXPECT_EQ(countsOf(), c.counts);
    // The log is not cleared between the cases, so the one that expects no abort has to come
    // first.
    EXPECT_EQ(count("OCIDirPathAbort"), c.abortIfError ? 1u : 0u);
  }
}

TEST_F(OracleDirectPath, ARefusedRowAmongManyBindBuffersIsTheOnlyOneLeftOut) {
  // Small bind buffers: many hand-overs, each converted and loaded while the next is filled.
  setenv("VARNHOLT_DBIO_BINDING_BUFFER_SIZE", "4096", 1);
  ASSERT_EQ(server().psql("insert into \"SCOTT\".\"LSRC\" select i, 'n' || i, i, null"
                          " from generate_series(1, 5000) i;"
                          "insert into \"SCOTT\".\"LDST\" values (4321, 'there', 0, null);"),
            "");
  EXPECT_TRUE(load(2, 1));
  unsetenv("VARNHOLT_DBIO_BINDING_BUFFER_SIZE");
  // Three figures together show that exactly one row is missing: the count finds a lost row, the
  // distinct count a row loaded twice, and the sum, 12498179, that the missing one is 4321. The
  // row that was there before is excluded by its name.
  EXPECT_EQ(server().psql("select count(*), count(distinct \"ID\"), sum(\"ID\") from"
                          " \"SCOTT\".\"LDST\" where \"NAME\" <> 'there';"),
            "4999|4999|" + std::to_string(5000 * 5001 / 2 - 4321) + "\n");
  const auto rejected = messages_.all(2046);
  ASSERT_EQ(rejected.size(), 1u);
  EXPECT_EQ(trimmed(shownRecord(*rejected[0]).substr(0, 11)), "4321");
  EXPECT_EQ(countsOf(), (std::vector<std::string>{"5000", "orcl", "SCOTT.LDST", "4999", "1"}));
  EXPECT_EQ(count("dirpath row rejected: ORA-00001: unique constraint (SCOTT.LDST_pkey) violated"),
            1u);
}

TEST_F(OracleDirectPath, EveryReasonAgainstItFallsBackToInsertsWithOneMessage) {
  const struct {
    const char* name;
    std::string banner;
    std::string change;
    int32_t method;
    int32_t commitMode;
    int reason;
  } cases[] = {
      {"commit interval in records", kBanner11, "", 2, 2, 2842},
      {"9.2.0.4 with an index",
       "Oracle9i Enterprise Edition Release 9.2.0.4.0 - Production",
       "insert into all_indexes values ('LDST', 'SCOTT', 'NONUNIQUE', 'VALID');", 2, 0, 2117},
      {"8.1.7.3", "Oracle8i Enterprise Edition Release 8.1.7.3.0 - Production", "", 2, 0, 2119},
      {"unique index with method 1", kBanner11,
       "insert into all_indexes values ('LDST', 'SCOTT', 'UNIQUE', 'VALID');", 1, 0, 2085},
      {"trigger", kBanner11,
       "create or replace function public.keep_row() returns trigger language plpgsql as"
       " $$ begin return new; end $$;"
       "create trigger keep before insert on \"SCOTT\".\"LDST\" for each row execute function"
       " public.keep_row();",
       2, 0, 2120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data_.clear();
    messages_.kept.clear();
    // The version has to be set before load opens its connection. The script that follows also
    // empties all_indexes and drops the trigger, so that the obstacle of one case does not add a
    // second reason to the next.
    setBanner(c.banner);
    ASSERT_EQ(superPsql("truncate \"SCOTT\".\"LSRC\", \"SCOTT\".\"LDST\", all_indexes;"
                        "drop trigger if exists keep on \"SCOTT\".\"LDST\";"
                        "insert into \"SCOTT\".\"LSRC\" select i, 'n' || i, i, date '2000-01-01'"
                        " from generate_series(1, 50) i;" + c.change),
              "");
    EXPECT_FALSE(load(c.method, 1, false, c.commitMode));
    EXPECT_EQ(server().psql("select count(*) from \"SCOTT\".\"LDST\";"), "50\n");
    const auto fallBacks = messages_.all(2089);
    ASSERT_EQ(fallBacks.size(), 1u);
    EXPECT_EQ(fallBacks[0]->getSeverity(), 0);
    EXPECT_EQ(fallBacks[0]->getArguments(), (std::vector<std::string>{"orcl", "SCOTT.LDST"}));
    std::vector<int> reasons;
    for (const StatusMessage* reason : fallBacks[0]->getAssociatedMessages()) {
      reasons.push_back(reason->getMessageId());
    }
    EXPECT_EQ(reasons, std::vector<int>{c.reason});
    // The log covers the cases so far, so zero here means that not one of them sent a stream
    // before falling back.
    EXPECT_EQ(countStarting("OCIDirPathLoadStream"), 0u);
    EXPECT_GE(countStarting("OCIStmtExecute"), 1u);
  }
}

}  // namespace TALVANE_UNITY_ID
