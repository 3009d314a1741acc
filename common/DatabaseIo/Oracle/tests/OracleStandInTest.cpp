// The Oracle layer against the wrapper stand-in over the PostgreSQL fixture of the ODBC tests,
// with psql as the oracle: a table read by array fetch equals the server's rows, the stand-in's
// log shows the select, row-estimate and partition texts, the three authentication kinds end
// as they should, large objects arrive whole in pieces, and the loader finds the wrapper
// libraries by their names.
#include <dlfcn.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/DBDriverManager.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/ODBC/tests/PostgresServer.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseDriver.h"
#include "common/DatabaseIo/Oracle/Oci8ReadSqlStatement.h"
#include "common/DatabaseIo/Oracle/OciServiceContext.h"
#include "common/DatabaseIo/Oracle/OciServiceWrapper.h"
#include "common/DatabaseIo/Oracle/OracleColumnFormat.h"
#include "common/DatabaseIo/Oracle/OracleLOBObject.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/DatabaseIo/tests/StandInDbms.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

namespace fs = std::filesystem;

std::string osUser() {
  const passwd* entry = getpwuid(geteuid());
  return entry == nullptr ? std::string() : entry->pw_name;
}

std::string standInLibrary(const std::string& name) {
  return std::string(TALVANE_BINARY_DIR) + "/drivers/oracle/lib" + name + ".so";
}

// The cluster with the dictionary the Oracle layer reads, started once per process.
PostgresServer& server() {
  static std::unique_ptr<PostgresServer> instance;
  if (!instance) {
    instance = std::make_unique<PostgresServer>();
    if (instance->started) {
      const std::string out = PostgresServer::command(
          "PGPASSWORD=$(cat '" + instance->dir + "/superpass') psql -X -q -At -v ON_ERROR_STOP=1"
          " -h 127.0.0.1 -p " + instance->port + " -U postgres -d talvane -c \"" +
          "set client_min_messages = warning;"
          "create role scott login password 'tiger';"
          "grant create on database talvane to talvane;\" 2>&1");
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
          "create table ora_settings(name text primary key, value text);\n"
          "insert into ora_settings values ('banner', 'Oracle Database 11g Enterprise Edition"
          " Release 11.2.0.1.0 - 64bit Production'), ('charset', 'AL32UTF8');\n"
          "create table ora_failures(statement text, \"row\" integer, code integer, text text);\n"
          "create table dual(dummy varchar(1)); insert into dual values ('X');\n"
          "create table nls_database_parameters(parameter varchar(30), value varchar(64));\n"
          "insert into nls_database_parameters values ('NLS_CHARACTERSET', 'AL32UTF8');\n"
          "create function nls_charset_id(text) returns numeric language sql as"
          " $$ select case $1 when 'AL32UTF8' then 873 when 'WE8ISO8859P1' then 31 end $$;\n"
          "create table all_tables(owner varchar(30), table_name varchar(30), num_rows numeric);\n"
          "create table all_tab_partitions(table_owner varchar(30), table_name varchar(30),"
          " partition_name varchar(30));\n"
          "create table v$instance(host_name varchar(64)); insert into v$instance values ('db1');\n"
          "create function sys_context(text, text) returns varchar(30) language sql as"
          " $$ select upper(current_user::text)::varchar(30) $$;\n"
          "grant usage on schema \"SCOTT\" to public;\n"
          "grant select on all tables in schema \"SCOTT\" to public;\n"
          "grant select on all tables in schema public to public;\n");
      if (!out.empty() || !fixture.empty()) instance->failure = "fixture: " + out + fixture;
    }
  }
  return *instance;
}

// Runs SQL as the superuser.
std::string superPsql(const std::string& sql) {
  PostgresServer& s = server();
  PostgresServer::write(s.dir + "/super.sql", "set client_min_messages = warning;\n" + sql);
  return PostgresServer::command("PGPASSWORD=$(cat '" + s.dir + "/superpass') psql -X -q -At"
                                 " -v ON_ERROR_STOP=1 -h 127.0.0.1 -p " + s.port +
                                 " -U postgres -d talvane -f '" + s.dir + "/super.sql' 2>&1");
}

// The loaded stand-in's entry points (loaded once, kept for the process).
void entryPoints(ServiceWrapperGetEntryPoint& getEntry, ServiceWrapperDeleteEntryPoint& deleteEntry) {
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
    if (!s.skipReason.empty()) GTEST_SKIP() << s.skipReason;
    ASSERT_TRUE(s.started) << s.failure;
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    setenv("TLVORA_STANDIN_TCP",
           ("host=127.0.0.1 port=" + s.port + " dbname=talvane").c_str(), 1);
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
    p.password = password.empty() ? std::string() : scramble_string(password);
    int32_t kindUsed = 0;
    connection->connect(p, kindUsed, writer);
    connection->setExecutionEnvironment(run_.get());
    if (used != nullptr) *used = kindUsed;
    return connection;
  }
  std::unique_ptr<Oci8DatabaseConnection> connectScott() {
    SilentMessageWriter silent;
    return connect(2, "scott", "tiger", silent);
  }
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }
  size_t count(const std::string& line) const {
    const std::vector<std::string> lines = logLines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
  }
  size_t countStarting(const std::string& prefix) const {
    size_t n = 0;
    for (const std::string& line : logLines()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  Oci8DatabaseDriver driver_;
  standin::RunEnvironment run_;
  std::string log_;
};

void fillEmp(int rows) {
  std::ostringstream sql;
  sql << "truncate \"SCOTT\".\"EMP\"; truncate all_tables; truncate all_tab_partitions;\n"
      << "insert into \"SCOTT\".\"EMP\" select i, 'n' || lpad(((i * 7919) % 5003)::text, 5, '0'),"
      << " date '2000-01-01' + (i % 3000), case when i % 100 = 0 then null else"
      << " (i * 1.25)::numeric(7,2) end from generate_series(1, " << rows << ") i;\n";
  EXPECT_EQ(server().psql(sql.str()), "");
}

// EMP's records: EMPNO and SAL as edited numbers (SAL after a null indicator), ENAME
// blank-padded, HIREDATE as YYYYMMDD.
RecordLayout empLayout() {
  RecordLayout layout;
  auto add = [&](const char* name, const std::function<void(ValueFormatCreator&)>& designate,
                 bool nullable) {
    std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
    designate(*creator);
    std::unique_ptr<ValueFormat> format(creator->getValueFormat());
    FieldInformation field;
    const ColumnValueId id(name);
    field.setValueId(id);
    field.setColumnName(name);
    field.setValueFormat(*format);
    if (nullable) {
      field.setNullIndicatorId(ColumnValueNullIndicatorId(id));
      creator->designateFixedRaw(1);
      std::unique_ptr<ValueFormat> indicator(creator->getValueFormat());
      field.setNullIndicatorFormat(*indicator);
    }
    layout.addField(field);
  };
  auto number = [](uint32_t length) {
    return [length](ValueFormatCreator& c) {
      std::unique_ptr<EditedNumericFormattingOptions> options(newEditedNumericFormattingOptions());
      options->setDecimalPoint(".");
      options->setThousandsSeparator("");
      c.designateFixedEditedNumeric(*options, length, 2, static_cast<EncodingEnum>(7));
    };
  };
  add("EMPNO", number(11), false);
  add("ENAME", [](ValueFormatCreator& c) { c.designateFixedChar(20, static_cast<EncodingEnum>(7)); },
      false);
  add("HIREDATE",
      [](ValueFormatCreator& c) {
        DatePattern pattern;
        pattern.addYear(false);
        pattern.addMonth(false, false);
        pattern.addDay(false, false);
        c.designateCharDate(pattern, 8, nullptr, nullptr, static_cast<EncodingEnum>(7));
      },
      false);
  add("SAL", number(12), true);
  return layout;
}

constexpr size_t kEmpRecord = 11 + 20 + 8 + 1 + 12;

std::string trimmed(const std::string& text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return std::string();
  return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// psql's line of an EMP record.
std::string empLine(const std::string& record) {
  const std::string empno = trimmed(record.substr(0, 11));
  const std::string ename = trimmed(record.substr(11, 20));
  const std::string day = record.substr(31, 8);
  std::string sal;
  if (record[39] != '\0') {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::strtod(trimmed(record.substr(40, 12)).c_str(),
                                                         nullptr));
    sal = text;
  }
  return std::to_string(std::stol(empno)) + "|" + ename + "|" + day + "|" + sal;
}

const char kEmpOracle[] =
    "select \"EMPNO\", \"ENAME\", to_char(\"HIREDATE\", 'YYYYMMDD'),"
    " coalesce(to_char(\"SAL\", 'FM99990.00'), '') from \"SCOTT\".\"EMP\""
    " order by \"ENAME\" collate \"C\", \"EMPNO\";";

// Reads the statement into stage buffers; the records sorted by ENAME and EMPNO as lines.
std::vector<std::string> readSorted(ReadSqlStatement& statement, MessageWriterInterface& writer,
                                    HalvornEngineExecutionEnvironment* environment) {
  statement.setExecutionEnvironment(environment);
  standin::StageBuffers stage(4, static_cast<uint32_t>(kEmpRecord * 4000));
  stage.startConsumer();
  statement.read(stage.manager(), writer);
  stage.join();
  std::vector<std::string> records = standin::fixedRecords(stage.filled, kEmpRecord);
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

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

TEST_F(OracleStandIn, ATableReadEqualsTheServersRowsAndItsEstimateComesFromTheStatistics) {
  fillEmp(70000);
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
  quoted->setTableName("SCOTT.O'NEIL");
  EXPECT_FALSE(quoted->getEstimatedRowCount(rows, writer));
  EXPECT_EQ(count("OCIStmtPrepare select NUM_ROWS from ALL_TABLES where TABLE_NAME = 'O''NEIL'"
                  " and OWNER = 'SCOTT'"),
            1u);
}

TEST_F(OracleStandIn, TwoPartitionsAreReadOnTwoSessionsAndOneIsReadWhole) {
  fillEmp(5000);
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
    const size_t sessions = countStarting("OCISessionBegin");
    EXPECT_EQ(readSorted(*statement, writer, run_.get()), linesOf(server().psql(kEmpOracle)));
    for (const auto& m : writer.messages()) ADD_FAILURE() << m.id << " " << m.arguments[0];
    EXPECT_EQ(countStarting("OCISessionBegin"), sessions + 2);
    for (const char* partition : {"P1", "P2"}) {
      const std::string text =
          std::string("select  * from \"SCOTT\".\"EMP\" partition (") + partition + ") ";
      EXPECT_EQ(count("OCIStmtPrepare " + text), 2u) << partition;
      EXPECT_GE(countStarting("OCIStmtFetch 32767 " + text), 1u) << partition;
    }
    // The whole-table cursor was executed and never fetched.
    EXPECT_EQ(count("OCIStmtExecute 0 0 select  * from \"SCOTT\".\"EMP\""), 1u);
    EXPECT_EQ(countStarting("OCIStmtFetch 32767 select  * from \"SCOTT\".\"EMP\"\n"), 0u);
    EXPECT_EQ(count("OCIStmtFetch 32767 select  * from \"SCOTT\".\"EMP\""), 0u);
  }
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
    EXPECT_EQ(superPsql(c.osAccepted ? "drop role if exists \"" + me + "\"; create role \"" + me +
                                           "\" login;"
                                     : "drop role if exists \"" + me + "\";"),
              "");
    standin::RecordingMessageWriter writer;
    int32_t used = 0;
    std::unique_ptr<Oci8DatabaseConnection> connection;
    try {
      connection = connect(c.kind, c.user, c.password, writer, &used);
      EXPECT_EQ(c.error, 0);
    } catch (const ExceptionWithStatus& e) {
      const StatusMessage m = e.getStatusMessage();
      EXPECT_EQ(m.getMessageId(), c.error);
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
    if (c.message2997) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].id, 2997);
      EXPECT_EQ(messages[0].arguments, (std::vector<std::string>{"orcl"}));
    } else {
      EXPECT_TRUE(messages.empty());
    }
    // Later sessions log on the way that worked.
    std::remove(log_.c_str());
    std::unique_ptr<DatabaseConnection> further(connection->createConnection());
    EXPECT_EQ(count(c.used == 3 ? "OCISessionBegin 2" : "OCISessionBegin 1"), 1u);
    EXPECT_EQ(countStarting("OCISessionBegin"), 1u);
  }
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
  context->stmtExecute(handle, error, 0, 0, 0, true);
  void* locator = context->allocateLobLocator(false);
  int16_t indicator = -5;
  void* define = nullptr;
  context->defineByPos(handle, &define, error, 1, &locator, 8, 112, &indicator, nullptr);
  context->defineArrayOfStruct(define, error, 8, 2);
  EXPECT_EQ(context->stmtFetch(handle, error, 1, true), 0);
  EXPECT_EQ(indicator, 0);
  OracleInternalLOBObject lob;
  lob.setConnection(connection.get());
  lob.setLocator(locator);
  ASSERT_TRUE(lob.open(1));
  std::string read;
  char buffer[32768];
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
  lob.freeLocator(locator);
  environment->handleFree(handle, oci::kHandleStatement);
  environment->handleFree(error, oci::kHandleError);
}

TEST_F(OracleStandIn, TheTableOfAStatementAndTheConnectionsOneValueQueries) {
  std::unique_ptr<Oci8DatabaseConnection> connection = connectScott();
  SilentMessageWriter silent;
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
  EXPECT_EQ(server().psql("truncate ora_failures;"), "");
}

// Loading the wrapper by its names: runs in a child whose LD_LIBRARY_PATH begins with a folder
// holding only the named files (the loader reads the path at start).
struct LoaderCase {
  const char* name;
  const char* source;  // a library of the build
  const char* file;    // its name in the folder
};

const LoaderCase kLoaderCases[] = {
    {"OnlyTheOracle10WrapperLoadsQuietly", "drivers/oracle/libVHOracle101xDriver_64.so",
     "libVHOracle101xDriver_64.so"},
    {"AWrapperWithoutItsDeleteEntryPoint", "tests/dbwrappers/libtlvtest_wrapper_nodelete.so",
     "libVHOracle111xDriver_64.so"},
};

TEST(OracleLoaderChild, Case) {
  const char* which = getenv("TLV_TEST_ORACLE_LOADER_CASE");
  if (which == nullptr) GTEST_SKIP() << "runs in its own process";
  DBDriverManager manager;
  if (std::string(which) == "0") {
    DatabaseDriver* driver = manager.getDriver(0, nullptr, "");
    auto* oracle = dynamic_cast<Oci8DatabaseDriver*>(driver);
    ASSERT_NE(oracle, nullptr);
    EXPECT_NE(oracle->getWrapper(), nullptr);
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
    if (child == 0) {
      const char* old = getenv("LD_LIBRARY_PATH");
      const std::string path = folder.string() + (old != nullptr ? ":" + std::string(old) : "");
      setenv("LD_LIBRARY_PATH", path.c_str(), 1);
      setenv("TLV_TEST_ORACLE_LOADER_CASE", std::to_string(i).c_str(), 1);
      unsetenv("GTEST_TOTAL_SHARDS");
      unsetenv("GTEST_SHARD_INDEX");
      if (freopen(output.c_str(), "w", stdout) == nullptr) _exit(126);
      execl("/proc/self/exe", "test_common_DatabaseIo_Oracle",
            "--gtest_filter=OracleLoaderChild.Case", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string text = PostgresServer::read(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << "\n" << text;
    EXPECT_NE(text.find("[       OK ] OracleLoaderChild.Case"), std::string::npos)
        << c.name << "\n" << text;
  }
  fs::remove_all(base);
}

}  // namespace TALVANE_UNITY_ID
