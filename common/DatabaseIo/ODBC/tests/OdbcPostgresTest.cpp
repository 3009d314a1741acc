// The ODBC layer against a real PostgreSQL server through unixODBC and psqlODBC, with psql as
// the oracle: the driver-manager choice by the driver section of odbcinst.ini, logon and DBMS
// identification, the type table, the catalogue lists, and the DB2 wrapper stand-in.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <map>
#include <memory>

#include "common/DatabaseIo/ColumnTypeDescription.h"
#include "common/DatabaseIo/DBDriverManager.h"
#include "common/DatabaseIo/ODBC/OdbcDatabaseConnection.h"
#include "common/DatabaseIo/ODBC/DB2TableOrganization.h"
#include "common/DatabaseIo/ODBC/OdbcDatabaseDriver.h"
#include "common/DatabaseIo/ODBC/OdbcReadSqlStatement.h"
#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/ODBC/tests/PostgresServer.h"
#include "common/DatabaseIo/SchemaListSqlStatement.h"
#include "common/DatabaseIo/TableListForSchemaAndTableTypeSqlStatement.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace TALVANE_UNITY_ID {

using OdbcPostgres = PostgresTest;

// Runs body in a child process and answers the text it wrote: unixODBC keeps what it read of
// its configuration files, so each configuration is tried in a process of its own.
std::string inChild(const std::function<std::string()>& body) {
  // The answer travels one way: the child writes to channel[1] and the parent reads from
  // channel[0]. A test expectation that failed inside body would be recorded in the child only, so
  // body has to report through its text.
  int channel[2];
  if (pipe(channel) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const std::string answer = body();
    if (::write(channel[1], answer.data(), answer.size()) < 0) _exit(1);
    // _exit leaves without running exit handlers or flushing the stdio buffers copied from the
    // parent, which would otherwise write the test's pending output a second time.
    _exit(0);
  }
  // The parent must give up its own writing end before it reads; while that end is open, read
  // never reports the end of the data and the loop below would wait for ever.
  close(channel[1]);
  std::string answer;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0) answer.append(buffer, n);
  close(channel[0]);
  int status = 0;
  // The child is waited for after its text has been read to the end. The other way round, an
  // answer larger than the pipe holds would block the child in write and the parent here. The
  // status is not looked at, so a child that dies early shows as an empty or cut answer.
  waitpid(child, &status, 0);
  return answer;
}

bool mapped(const std::string& library) {
  // The list belongs to the process that reads it, so a call within inChild tells what the child
  // has loaded. Any part of a path matches.
  return PostgresServer::read("/proc/self/maps").find(library) != std::string::npos;
}

TEST_F(OdbcPostgres, TheDriverSectionChoosesTheDriverManager) {
  const std::string driverPath = PostgresServer::command("ls /usr/lib/*/odbc/psqlodbcw.so");
  // ls may list several libraries, one to a line; the first is taken.
  const std::string psqlodbc = driverPath.substr(0, driverPath.find('\n'));
  // Kept so that the data sources can be put back after the last row, since the children overwrite
  // the same file on disk.
  const std::string odbcIni = PostgresServer::read(server().dir + "/odbc.ini");
  struct Case {
    const char* line;     // added to the driver section
    const char* source;   // the data source asked for
    bool ownSection;      // false: the data source names the driver by a path no section has
    int32_t kind;         // the driver made; 2 ends with message 2230
  };
  // The manager switch outweighs the length: TLVSQLLEN=4 alone gives kind 2, but together with
  // TLVODBCDRIVERMANAGER=No it gives kind 4. The value may have blanks around it and may be N or
  // No. A source that is not listed has no driver section to consult, so the same length of 4
  // leaves it at kind 3.
  const Case cases[] = {
      {"TLVSQLLEN = 8", "pgtest", true, 3},
      {"", "pgtest", true, 3},
      {"TLVODBCDRIVERMANAGER= N ", "pgtest", true, 4},
      {"TLVODBCDRIVERMANAGER=No\nTLVSQLLEN=4", "pgtest", true, 4},
      {"TLVSQLLEN=4", "pgtest", true, 2},
      {"TLVSQLLEN=9", "pgtest", true, 2},  // 2938 is swallowed by the choice
      {"", "pgtest", false, 2},            // 2939 likewise
      {"TLVSQLLEN=4", "unlisted", true, 3},
  };
  for (const Case& c : cases) {
    // Both files are written before the manager is made, so that unixODBC in this new process
    // reads the configuration of this row and no other.
    const std::string answer = inChild([&]() -> std::string {
      std::string sections = "[PostgreSQL Unicode]\nDriver = " + psqlodbc + "\n" + c.line + "\n";
      std::string sources = odbcIni;
      // The only section left describes another library, while the data source names the psqlODBC
      // library by its path, so looking up a section for it finds none.
      if (!c.ownSection) {
        sections = "[Other]\nDriver = /usr/lib/nothing/else.so\n";
        // The entry has to be in odbc.ini in just this spelling: if find fails, replace throws
        // std::out_of_range.
        sources.replace(sources.find("Driver = PostgreSQL Unicode"),
                        std::string("Driver = PostgreSQL Unicode").size(), "Driver = " + psqlodbc);
      }
      PostgresServer::write(server().dir + "/odbcinst.ini", sections);
      PostgresServer::write(server().dir + "/odbc.ini", sources);
      DBDriverManager manager;
      try {
        // Kind 2 is requested in every row; the configuration decides whether the driver that
        // comes back is of kind 3 or 4.
        auto* driver = dynamic_cast<OdbcDatabaseDriver*>(manager.getDriver(2, nullptr, c.source));
        // Each kind loads a wrapper library of its own. Looking for it among the mapped files
        // shows that the library was really loaded, not just that the kind was set.
        const char* wrapper = driver->getKind() == 3 ? "libVHODBCDriver_64L.so"
                                                     : "libODBCDriver_64.so";
        return "kind " + std::to_string(driver->getKind()) + (mapped(wrapper) ? " mapped" : "");
      } catch (const ExceptionWithStatus& e) {
        // An exception cannot cross to the parent process, so its number and last argument are
        // turned into text.
        const StatusMessage message = e.getStatusMessage();
        return "message " + std::to_string(message.getMessageId()) + " " +
               message.getArguments().back();
      }
    });
    std::string expected;
    // A driver of kind 2 cannot be made here: the choice ends in an exception whose last argument
    // is the library libodbcVH.so.
    if (c.kind == 2) {
      expected = "message 2230 libodbcVH.so";
    } else {
      expected = "kind " + std::to_string(c.kind) + " mapped";
    }
    EXPECT_EQ(answer, expected) << c.line << " / " << c.source;
  }
  // The later tests log on through this file and need the original data sources.
  PostgresServer::write(server().dir + "/odbc.ini", odbcIni);
}

TEST_F(OdbcPostgres, LogsOnAndIdentifiesTheServer) {
  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> connection = connect(manager);
  EXPECT_TRUE(mapped("libODBCDriver_64.so"));
  // A server that is not classified keeps its own product name, while its DBMS name is the general
  // "ODBC".
  EXPECT_EQ(connection->getDbmsId(), kDbmsOtherOdbc);
  EXPECT_EQ(connection->getDbmsProductName(), "PostgreSQL");
  EXPECT_EQ(connection->getDbmsName(), "ODBC");
  EXPECT_EQ(connection->getIdentifierQuote(), "\"");
  EXPECT_EQ(connection->getCurrentSchema(), "talvane");
  EXPECT_EQ(connection->getCurrentUser(), "talvane");
  EXPECT_EQ(connection->getBindLengthSize(), 8);
  EXPECT_EQ(connection->getDecimalSeparator(), ".");
  EXPECT_FALSE(connection->supportsFastLoad());
  EXPECT_FALSE(connection->supportsLargeObjects());
  EXPECT_TRUE(connection->supportsTruncate());
  // Other DBMSs than SQL Server, DB2, Access and MySQL take no commit interval.
  EXPECT_TRUE(connection->supportsCommitInterval(0));
  EXPECT_FALSE(connection->supportsCommitInterval(1000));

  // A further connection logs on by itself: the server sees two sessions of the role.
  std::unique_ptr<DatabaseConnection> further(connection->createConnection());
  EXPECT_TRUE(further->isConnected());
  // The session of psql that asks the question is left out by its application name. At least two
  // are asked for, not exactly two, as other sessions of the role may still be open. psql prints a
  // true value as t.
  EXPECT_EQ(server().psql("select count(*) >= 2 from pg_stat_activity where usename = 'talvane'"
                          " and application_name <> 'psql';"),
            "t\n");
}

TEST_F(OdbcPostgres, AWrongPasswordFailsWithTheDriversText) {
  DBDriverManager manager;
  DatabaseDriver* driver = manager.getDriver(4, nullptr, "pgtest");
  // The driver gives a connection that is not logged on yet; the logon happens in connect, so its
  // failure falls within the try block.
  std::unique_ptr<DatabaseConnection> connection(driver->createConnection());
  int32_t authentication = 0;
  SilentMessageWriter writer;
  try {
    connection->connect(parameters("wrong"), authentication, writer);
    // FAIL records the failure and returns from the test; it throws nothing that the handler below
    // could take for the expected exception.
    FAIL() << "connected";
  } catch (const ExceptionWithStatus& e) {
    const StatusMessage message = e.getStatusMessage();
    EXPECT_EQ(message.getMessageId(), 1163);
    // Only a part of the text is compared, because the driver puts its own words around the
    // server's message.
    EXPECT_NE(message.getArguments().at(0).find("password authentication failed"),
              std::string::npos)
        << message.getArguments().at(0);
  }
  EXPECT_FALSE(connection->isConnected());
}

TEST_F(OdbcPostgres, TypeTableAndCatalogueListsAgreeWithTheServer) {
  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> connection = connect(manager);
  std::vector<ColumnTypeDescription> types;
  connection->getColumnTypeDescription(types);
  const auto varchar = std::find_if(types.begin(), types.end(), [](const auto& type) {
    return type.getTypeName() == "varchar";
  });
  ASSERT_NE(varchar, types.end());
  EXPECT_EQ(varchar->getTypeCode(), 34);
  EXPECT_FALSE(varchar->omitsLength());
  // The comparison is strict, so types of the same name may follow each other. The search for
  // varchar above is linear and does not rely on this order.
  EXPECT_TRUE(std::is_sorted(types.begin(), types.end(), [](const auto& a, const auto& b) {
    return a.getTypeName() < b.getTypeName();
  }));
  // PostgreSQL keeps six fraction digits of a timestamp.
  EXPECT_EQ(connection->getTimestampFractionDigits(), 6);

  SilentMessageWriter writer;
  std::unique_ptr<SchemaListSqlStatement> schemas(connection->createSchemaListSqlStatement());
  // The names can be fetched only after the statement has been executed; the table lists below
  // follow the same two steps.
  schemas->execute(writer);
  std::vector<std::string> schemaNames;
  schemas->getSchemaNames(schemaNames);
  // The server holds syscat and sysibm as ordinary schemas; they carry the catalogue tables that
  // the DB2 tests fill and query.
  for (const char* name : {"public", "syscat", "sysibm"}) {
    EXPECT_NE(std::find(schemaNames.begin(), schemaNames.end(), name), schemaNames.end()) << name;
  }

  // Type 1 lists the base tables and type 2 the views; each is compared with the information
  // schema's answer for the same kind.
  const struct {
    int32_t type;
    const char* oracle;
  } lists[] = {
      {1, "select table_name from information_schema.tables where table_schema = 'public'"
          " and table_type = 'BASE TABLE' order by 1;"},
      {2, "select table_name from information_schema.views where table_schema = 'public'"
          " order by 1;"},
  };
  for (const auto& list : lists) {
    std::unique_ptr<TableListForSchemaAndTableTypeSqlStatement> tables(
        connection->createTableListForSchemaAndTableTypeSqlStatement("public", list.type));
    tables->execute(writer);
    std::vector<std::string> names;
    tables->getTableNames(names);
    // The order in which the statement delivers the names is not under test, so they are sorted
    // before the comparison with the sorted oracle.
    std::sort(names.begin(), names.end());
    std::string text;
    // One name to a line, as psql prints them; an empty list gives an empty text, just like a
    // query without rows.
    for (const std::string& name : names) text += name + "\n";
    EXPECT_EQ(text, server().psql(list.oracle)) << list.type;
  }
}

TEST_F(OdbcPostgres, TheDb2StandInIsDb2AndOnlyItsDriverOffersTheFastLoader) {
  DBDriverManager manager;
  // Kind 5 reaches the same PostgreSQL server through the DB2 wrapper, and the connection then
  // takes itself for DB2 in everything asked below.
  std::unique_ptr<OdbcDatabaseConnection> db2 = connect(manager, 5);
  EXPECT_EQ(db2->getDbmsId(), kDbmsDb2);
  EXPECT_EQ(db2->getDbmsName(), "DB2");
  EXPECT_EQ(db2->getErrorMessageNumber(), 2185u);
  EXPECT_TRUE(db2->supportsFastLoad());
  EXPECT_TRUE(db2->supportsLargeObjects());
  // The code page came from the DB2 catalogue (1208: UTF-8).
  EXPECT_EQ(db2->getCharacterSetId(), 1208);
  // Encoding 0 is what code page 1208 maps to in OdbcColumnFormat::getEncodingForCodePage.
  EXPECT_EQ(db2->getCharacterEncoding(), 0);
  EXPECT_TRUE(db2->supportsCommitInterval(1000));

  // The DB2 wrapper reached through kind 4 has no quota manager: no fast loader there.
  void* library = dlopen("libVHDB28xDriver_64.so", RTLD_NOW);
  // Without the library there is nothing for dlsym to look in, so the test ends here with the
  // loader's reason.
  ASSERT_NE(library, nullptr) << dlerror();
  // This driver is built without the manager, so the test itself hands it the wrapper's two entry
  // points before a connection is made. It is declared before the connection and therefore
  // outlives it.
  OdbcDatabaseDriver driver(4);
  driver.setServiceWrapper(
      reinterpret_cast<ServiceWrapperGetEntryPoint>(dlsym(library, "getCLIEnvironment")),
      reinterpret_cast<ServiceWrapperDeleteEntryPoint>(dlsym(library, "deleteCLIEnvironment")));
  std::unique_ptr<DatabaseConnection> connection(driver.createConnection());
  int32_t authentication = 0;
  SilentMessageWriter writer;
  connection->connect(parameters("secret"), authentication, writer);
  // The DBMS is the same as above and only the driver's kind differs, so the fast loader cannot
  // depend on the DBMS alone.
  EXPECT_EQ(connection->getDbmsId(), kDbmsDb2);
  EXPECT_FALSE(connection->supportsFastLoad());
}

TEST_F(OdbcPostgres, DataSourceNamesByDriverDescription) {
  DBDriverManager manager;
  // The cast gives null if the manager made a driver of another class, which the next line
  // catches.
  auto* driver = dynamic_cast<OdbcDatabaseDriver*>(manager.getDriver(4, nullptr, "pgtest"));
  ASSERT_NE(driver, nullptr);
  const std::vector<std::string> all = driver->getDataSourceNames("*");
  EXPECT_NE(std::find(all.begin(), all.end(), "pgtest"), all.end());
  EXPECT_FALSE(driver->getDataSourceNames("PostgreSQL").empty());
  // A description without data sources is answered by an empty list, not by an exception.
  EXPECT_TRUE(driver->getDataSourceNames("SQL Server").empty());
}

TEST_F(OdbcPostgres, Db2ColumnDefaultsComeFromTheCatalogue) {
  // The table is made anew and syscat.columns is emptied first, so rows left by an earlier run
  // cannot change the result. The four columns cover the flags 'A' and 'D', and a blank flag with
  // and without a default value.
  ASSERT_EQ(server().psql(
                "drop table if exists gen; create table gen(id integer, code integer,"
                " note varchar(10), plain integer);"
                " delete from syscat.columns; insert into syscat.columns values"
                " ('id', 'gen', 'public', 'A', '1'), ('code', 'gen', 'public', ' ', '5'),"
                " ('note', 'gen', 'public', 'D', ''), ('plain', 'gen', 'public', ' ', null);"),
            "");
  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> db2 = connect(manager, 5);
  SilentMessageWriter writer;
  std::unique_ptr<ReadSqlStatement> reader(db2->createStatementToRead(false, true));
  reader->setTableName("public.gen");
  // The order matters: the table is named, its columns are described, and only then are the
  // descriptions completed with what the catalogue says of the defaults.
  reader->describeColumns(writer);
  const ColumnList& columns = reader->completeColumnDescriptions(writer);
  // Traced from the rows inserted above: id has flag 'A' and becomes kind 1; note has 'D' and
  // becomes 2. With a blank flag the default value decides: code has '5' and becomes 3, plain has
  // null and becomes 0.
  const struct {
    const char* name;
    int32_t kind;
  } expected[] = {{"id", 1}, {"code", 3}, {"note", 2}, {"plain", 0}};
  ASSERT_EQ(columns.getColumnCount(), 4);
  for (int32_t i = 1; i <= 4; ++i) {
    // Columns are numbered from 1, the expected rows from 0.
    EXPECT_EQ(columns.getColumnInformation(i).getName(), expected[i - 1].name);
    EXPECT_EQ(columns.getColumnInformation(i).getKind(), expected[i - 1].kind)
        << expected[i - 1].name;
  }

  // A quote in a name is doubled in the catalogue's literals: the SYSIBM query (the SYSCAT
  // ones find nothing) matches the name.
  ASSERT_EQ(server().psql("create table if not exists sysibm.syscolumns(name varchar(128),"
                          " tbname varchar(128), tbcreator varchar(128), \"default\" char(1));"
                          " insert into sysibm.syscolumns values ('x', 'o''neil', 'public', 'I');"),
            "");
  std::map<std::string, int32_t> defaults;
  // The name is passed with its quote as it is; doubling it is left to the class.
  DB2TableOrganization quoted(db2.get(), "public.o'neil");
  EXPECT_TRUE(quoted.getColumnDefaults(defaults, writer));
  // The flag 'I' of column x gives 1. The insert above adds the row again on every run against the
  // same server, but the map still holds x once.
  EXPECT_EQ(defaults, (std::map<std::string, int32_t>{{"x", 1}}));
  // Neither trigger catalogue exists here: no answer, the failures kept.
  DB2TableOrganization organization(db2.get(), "public.gen");
  // 0 stands for an unanswered question here: the failed queries do not throw, and the last
  // failure can be fetched afterwards.
  EXPECT_EQ(organization.hasInsertTriggers(writer), 0);
  ASSERT_NE(organization.getLastFailure(), nullptr);
  // The same number that the DB2 connection gives as its error message number.
  EXPECT_EQ(organization.getLastFailure()->getMessageId(), 2185);
}

// SQL Server's schema question runs on PostgreSQL as well (both have the information schema):
// a name with a quote is one literal there, and the owner's schema is found.
TEST_F(OdbcPostgres, TheSchemaQuestionDoublesTheQuotesOfItsNames) {
  ASSERT_EQ(server().psql("create schema if not exists owned;"), "");
  // The query comes without a closing semicolon and ends in its conditions, so the test can append
  // one more and narrow the answer to the schema just made.
  EXPECT_EQ(server().psql(OdbcDatabaseConnection::sqlServerSchemaQuery("talvane", "talvane") +
                          " and schema_name = 'owned';"),
            "owned\n");
  // The name has to arrive as 'o''neil'. With the quote left single, the literal would end after
  // the o and the rest would not parse. Neither name here matches anything, so both answers are
  // empty.
  EXPECT_EQ(server().psql(OdbcDatabaseConnection::sqlServerSchemaQuery("o'neil", "") + ";"), "");
  EXPECT_EQ(server().psql(OdbcDatabaseConnection::sqlServerSchemaQuery("talvane", "it's") + ";"),
            "");
}

TEST(OdbcReadRows, ALargeObjectColumnIsFetchedOneRowAtATime) {
  struct Case {
    bool largeObject;
    const char* setting;  // ODBC_BINDING_BUFFER_RECORD_COUNT_FOR_VH_TEST, null: unset
    int32_t rows;         // 0: the binding buffer decides
  };
  // The setting is read like atoi does: leading blanks are skipped and reading stops at the first
  // character that is no digit, so " 12abc" gives 12. Results that are not positive, from "0", "x"
  // or "-3", count as no setting. A large object column always gives 1, even against a setting of
  // "10".
  const Case cases[] = {{false, nullptr, 0}, {false, "10", 10}, {false, " 12abc", 12},
                        {false, "0", 0},     {false, "x", 0},   {false, "-3", 0},
                        {true, nullptr, 1},  {true, "10", 1},   {true, "0", 1}};
  for (const Case& c : cases) {
    // An unset setting is a null pointer, which must not be streamed as a string, hence the
    // replacement text.
    EXPECT_EQ(OdbcReadSqlStatement::rowsPerFetch(c.largeObject, c.setting), c.rows)
        << c.largeObject << " " << (c.setting ? c.setting : "(unset)");
  }
}

}  // namespace TALVANE_UNITY_ID
