// What the Oracle benchmarks share to run over the wrapper stand-in: the tests' PostgreSQL
// cluster with the login scott (password tiger), the stand-in pointed at it and its library
// opened from the build tree, and a connection as scott. Included by a benchmark after the
// stand-in DBMS of the database layer's tests (its run environment).
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/DatabaseIo/ODBC/tests/PostgresServer.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseDriver.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/MessageFormatting/MessageWriterInterface.h"

namespace oraclebench {

// Runs sql as the cluster's superuser (after creating the role scott): empty, or what psql said.
inline std::string runAsSuperuser(const PostgresServer& server, const std::string& sql) {
  PostgresServer::write(server.dir + "/super.sql",
                        "set client_min_messages = warning;\n"
                        "create role scott login password 'tiger';\n"
                        "grant create on database talvane to talvane;\n" + sql);
  return PostgresServer::command("PGPASSWORD=$(cat '" + server.dir +
                                 "/superpass') psql -X -q -At -v ON_ERROR_STOP=1 -h 127.0.0.1"
                                 " -p " + server.port + " -U postgres -d talvane -f '" +
                                 server.dir + "/super.sql' 2>&1");
}

// Points the stand-in at the cluster and opens its library: the handle, or null (the reason
// printed).
inline void* openStandIn(const PostgresServer& server) {
  setenv("TLVORA_STANDIN_TCP", ("host=127.0.0.1 port=" + server.port + " dbname=talvane").c_str(),
         1);
  setenv("TLVORA_STANDIN_LOCAL",
         ("host=" + server.dir + " port=" + server.port + " dbname=talvane").c_str(), 1);
  const std::string library =
      std::string(TALVANE_BINARY_DIR) + "/drivers/oracle/libVHOracle111xDriver_64.so";
  void* handle = dlopen(library.c_str(), RTLD_NOW);
  if (handle == nullptr) std::fprintf(stderr, "%s\n", dlerror());
  return handle;
}

// A connection of the driver as scott in the run environment.
inline std::unique_ptr<Oci8DatabaseConnection> connectScott(
    Oci8DatabaseDriver& driver, HalvornEngineExecutionEnvironment* run) {
  SilentMessageWriter silent;
  std::unique_ptr<Oci8DatabaseConnection> connection(
      static_cast<Oci8DatabaseConnection*>(driver.createConnection()));
  DatabaseConnectionParameters parameters;
  parameters.connectionName = "ORCL";
  parameters.databaseName = "orcl";
  parameters.authenticationKind = 2;
  parameters.userName = "scott";
  parameters.password = scramble_string("tiger");
  int32_t kindUsed = 0;
  connection->connect(parameters, kindUsed, silent);
  connection->setExecutionEnvironment(run);
  return connection;
}

}  // namespace oraclebench
