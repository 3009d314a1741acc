// The PostgreSQL server of the ODBC tests (data/pgserver.sh): a cluster initialised into a
// temporary folder under the build tree, served on a free port of 127.0.0.1, with the data
// source "pgtest" of psqlODBC in an odbcinst.ini and odbc.ini of that folder. The environment
// points unixODBC there (ODBCSYSINI, ODBCINI) while the object lives. psql is the oracle:
// psql() runs SQL as the role "talvane" and answers its output.
//
// The server stops and the folder goes when the object goes; a machine without PostgreSQL or
// psqlODBC leaves skipReason set.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/DatabaseIo/DBDriverManager.h"
#include "common/DatabaseIo/DatabaseDriver.h"
#include "common/DatabaseIo/ODBC/OdbcDatabaseConnection.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/MessageFormatting/MessageWriterInterface.h"

class PostgresServer {
 public:
  PostgresServer() {
    std::string base = std::string(TALVANE_BINARY_DIR) + "/pg-fixture.XXXXXX";
    if (mkdtemp(&base[0]) == nullptr) {
      failure = "no temporary folder";
      return;
    }
    dir = base;
    script_ = std::string(TALVANE_TEST_DATA) + "/pgserver.sh";
    const int status =
        std::system(("bash '" + script_ + "' start '" + dir + "' > '" + dir + "/start.log' 2>&1")
                        .c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        skipReason = read(dir + "/start.log");
      } else {
        failure = "the server did not start: " + read(dir + "/start.log") +
                  read(dir + "/initdb.log") + read(dir + "/pg_ctl.log");
      }
      return;
    }
    port = read(dir + "/port");
    while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    started = true;
  }
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;
  ~PostgresServer() {
    if (dir.empty()) return;
    std::system(("bash '" + script_ + "' stop '" + dir + "' > /dev/null 2>&1").c_str());
    std::system(("rm -rf '" + dir + "'").c_str());
  }

  // Runs the SQL through psql as "talvane" (unaligned, tuples only, "|" between fields).
  std::string psql(const std::string& sql) const {
    const std::string file = dir + "/query.sql";
    write(file, "set client_min_messages = warning;\n" + sql);
    return command("PGPASSWORD=secret psql -X -q -At -F'|' -v ON_ERROR_STOP=1 -h 127.0.0.1 -p " +
                   port + " -U talvane -d talvane -f '" + file + "' 2>&1");
  }

  // Standard output and error of a shell command.
  static std::string command(const std::string& text) {
    std::string output;
    FILE* pipe = popen(text.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    return output;
  }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static void write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }

  std::string dir;
  std::string port;
  bool started = false;
  std::string skipReason;
  std::string failure;

 private:
  std::string script_;
};

// Test cases on the one server of the process, started by the first case that needs it and
// stopped at the end of the process, with the fixture's tables: items(id, name, city, amount)
// (empty; the cases fill it), a view, and the DB2 catalogue tables syscat.datatypes,
// syscat.columns and sysibm.sysdummy1 that the DB2 wrapper stand-in reads.
class PostgresTest : public ::testing::Test {
 public:
  static PostgresServer& server() {
    static std::unique_ptr<PostgresServer> instance;
    if (!instance) {
      instance = std::make_unique<PostgresServer>();
      if (instance->started) {
        const std::string out = instance->psql(
            "create table items(id integer primary key, name varchar(20) not null,"
            " city varchar(12), amount numeric(12,2) not null);\n"
            "create view item_names as select name from items;\n"
            "create schema syscat; create table syscat.datatypes(typename varchar(20),"
            " codepage integer); insert into syscat.datatypes values ('VARCHAR', 1208);\n"
            "create table syscat.columns(colname varchar(128), tabname varchar(128),"
            " tabschema varchar(128), generated char(1), \"default\" varchar(254));\n"
            "create schema sysibm; create table sysibm.sysdummy1(ibmreqd char(1));"
            " insert into sysibm.sysdummy1 values ('Y');\n");
        if (!out.empty()) instance->failure = "fixture tables: " + out;
      }
    }
    return *instance;
  }
  static DatabaseConnectionParameters parameters(const std::string& password) {
    DatabaseConnectionParameters p;
    p.connectionName = "PG";
    p.databaseName = "pgtest";
    p.userName = "talvane";
    p.password = scramble_string(password);
    return p;
  }

  // A connected connection to "pgtest" through the driver of the kind.
  static std::unique_ptr<OdbcDatabaseConnection> connect(DBDriverManager& manager,
                                                         int32_t kind = 4) {
    DatabaseDriver* driver = manager.getDriver(kind, nullptr, "pgtest");
    std::unique_ptr<OdbcDatabaseConnection> connection(
        static_cast<OdbcDatabaseConnection*>(driver->createConnection()));
    int32_t authentication = 0;
    SilentMessageWriter writer;
    connection->connect(parameters("secret"), authentication, writer);
    return connection;
  }

  void SetUp() override {
    if (!server().skipReason.empty()) GTEST_SKIP() << server().skipReason;
    ASSERT_TRUE(server().failure.empty()) << server().failure;
  }
};
