// Reads a generated Oracle-style datafile (common/DatabaseIo/Oracle/tests/data/make_datafile.py
// --big: rows of ID VARCHAR2(10) and NAME VARCHAR2(20)) with the direct read statement itself, as
// a task's source does: the dictionary and the share lock through the Oracle wrapper stand-in over
// a PostgreSQL cluster started here, then every block below the high-water mark read and every
// row written as a record (ID as 10 characters, NAME as 20 after a null indicator) into four stage
// buffers of 4 MiB that a consumer thread takes and gives back. Prints the rows, the seconds and
// MB/s of the file from the first record asked for to the last buffer taken, and the allocations
// per 1,000 rows (counted by the program's allocator) after the first buffer.
//
//   oracle_direct_read_bench DATAFILE [row]
//
// "row" puts every row together and builds its record value by value (the block road off).
// Needs the stand-in library (<build>/drivers/oracle) and PostgreSQL's server programs.
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

// The tests' PostgreSQL server (its test fixture class is never made here).
#include <gtest/gtest.h>

#include "bench/counting_allocator.h"
#include "common/DatabaseIo/ODBC/tests/PostgresServer.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseDriver.h"
#include "common/DatabaseIo/Oracle/Oci8DirectReadSqlStatement.h"
#include "common/DatabaseIo/Oracle/OciServiceWrapper.h"
#include "common/DatabaseIo/Oracle/tests/DictionaryTables.h"
#include "common/DatabaseIo/Oracle/tests/RecordFields.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/MessageFormatting/StatusMessage.h"

// The stand-in DBMS of the database layer's tests, compiled into this program
// (the run environment and the stage buffers).
#define TALVANE_UNITY_ID oracle_direct_read_bench_standin
#include "common/DatabaseIo/tests/StandInDbms.cpp"

#include "bench/oracle_standin_bench.h"

namespace {

constexpr uint32_t kRecord = 10 + 1 + 20;

// Prints each message's number: the direct read says nothing when it is in use.
class PrintingWriter : public MessageWriterInterface {
 public:
  void writeMessage(const StatusMessage& message) override {
    std::fprintf(stderr, "message %d\n", message.getMessageId());
  }
};

// The stand-in's tables, the dictionary rows of SCOTT.BIG (object 7001, its segment's header at
// block 2 of relative file 4, absolute file 7, tablespace 5) and the table itself, without rows:
// the direct read only describes it.
std::string fixture(const std::string& datafile, const std::string& host) {
  return "create schema \"SCOTT\";\n"
         + std::string(oratest::kStandInSettings) +
         "create table all_tables(owner varchar(30), table_name varchar(30), num_rows numeric,"
         " cluster_name varchar(128), iot_type varchar(12), partitioned varchar(3));\n"
         "insert into all_tables values ('SCOTT', 'BIG', null, null, null, 'NO');\n"
         "create table all_tab_partitions(table_owner varchar(30), table_name varchar(30),"
         " partition_name varchar(30));\n"
         "create table v$instance(host_name varchar(64));\n"
         "insert into v$instance values ('" + host + "');\n"
         "create function sys_context(text, text) returns varchar(30) language sql as"
         " $$ select upper(current_user::text)::varchar(30) $$;\n"
         "create table all_constraints(owner varchar(30), table_name varchar(30),"
         " constraint_name varchar(30), constraint_type varchar(1));\n"
         "create table all_ind_columns(table_owner varchar(30), table_name varchar(30),"
         " index_name varchar(30), column_name varchar(30));\n"
         "create table \"SCOTT\".\"BIG\"(\"ID\" varchar(10) not null, \"NAME\" varchar(20));\n"
         "create schema sys; grant usage on schema sys to public;\n" +
         oratest::kDictionaryTables +
         "insert into sys.user$ values (8, 'SCOTT');\n"
         "insert into sys.obj$ values (7001, 8, 'BIG');\n"
         "insert into sys.col$ values (7001, 1, 1, 'ID'), (7001, 2, 2, 'NAME');\n"
         "insert into sys.sys_dba_segs values (7, 4, 2, 'USERS', 5, 8192, 0, 'BIG', 'SCOTT',"
         " 'TABLE');\n"
         "insert into v$datafile values (7, 4, 5, 8192, '" + datafile + "');\n"
         "insert into all_objects values (7001, 'BIG', 'SCOTT');\n"
         "grant usage on schema \"SCOTT\" to public;\n"
         "grant select, update on all tables in schema \"SCOTT\" to public;\n"
         "grant select on all tables in schema sys to public;\n"
         "grant select on all tables in schema public to public;\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "row") != 0)) {
    std::fprintf(stderr, "usage: %s DATAFILE [row]\n", argv[0]);
    return 2;
  }
  char resolved[PATH_MAX];
  if (realpath(argv[1], resolved) == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  const std::string datafile = resolved;
  const bool blockRoad = argc == 2;
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  PostgresServer server;
  if (!server.started) {
    std::fprintf(stderr, "no PostgreSQL cluster: %s%s\n", server.skipReason.c_str(),
                 server.failure.c_str());
    return 1;
  }
  const std::string out = oraclebench::runAsSuperuser(server, fixture(datafile, host));
  if (!out.empty()) {
    std::fprintf(stderr, "fixture: %s\n", out.c_str());
    return 1;
  }
  void* handle = oraclebench::openStandIn(server);
  if (handle == nullptr) return 1;
  Oci8DatabaseDriver driver;
  driver.setServiceWrapper(reinterpret_cast<ServiceWrapperGetEntryPoint>(
                               dlsym(handle, "getOciServiceWrapperObject")),
                           reinterpret_cast<ServiceWrapperDeleteEntryPoint>(
                               dlsym(handle, "deleteOciServiceWrapperObject")));
  standin::RunEnvironment run;
  std::unique_ptr<Oci8DatabaseConnection> connection =
      oraclebench::connectScott(driver, run.get());

  RecordLayout layout;
  oratest::addField(layout, "ID", oratest::fixedText(10), false);
  oratest::addField(layout, "NAME", oratest::fixedText(20), true);
  std::unique_ptr<ReadSqlStatement> statement(connection->createStatementToRead(true, true));
  auto* reader = dynamic_cast<Oci8DirectReadSqlStatement*>(statement.get());
  if (reader == nullptr) return 1;
  reader->setBlockRoad(blockRoad);
  statement->setTableName("SCOTT.BIG");
  statement->setTableNameForMessages("SCOTT.BIG");
  statement->setRecordLayout(layout);
  statement->setExecutionEnvironment(run.get());
  PrintingWriter messages;
  statement->execute(messages);
  if (!reader->isDirectReadInUse() ||
      statement->getRecordDescriptor()->getMinimumLength() != kRecord) {
    std::fprintf(stderr, "the direct read is not in use or records are not of %u bytes\n",
                 kRecord);
    return 1;
  }

  // The consumer: each buffer's bytes counted and one byte of each record summed, then given back.
  std::vector<DataBuffer*> buffers;
  for (int i = 0; i < 4; ++i) {
    buffers.push_back(new StageBuffer(4 << 20, 0, StageBuffer::WRITE_BUFFER));
  }
  StageBufferManager manager(buffers);
  uint64_t bytes = 0;
  uint64_t checksum = 0;
  uint64_t allocationsAtStart = 0;
  bool first = true;
  std::thread consumer([&] {
    for (;;) {
      DataBuffer* buffer = manager.getFilledBuffer();
      if (buffer == nullptr) return;
      const unsigned char* data = buffer->getBuffer();
      const uint32_t filled = buffer->getFilledSize();
      for (uint32_t at = 0; at + kRecord <= filled; at += kRecord) checksum += data[at + 9];
      bytes += filled;
      if (first) {
        first = false;
        allocationsAtStart = bench_allocations.load();
      }
      const bool last = buffer->isLastBuffer();
      buffer->reset();
      manager.putFreeBuffer(buffer);
      if (last) return;
    }
  });
  const auto start = std::chrono::steady_clock::now();
  statement->read(&manager, messages);
  consumer.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const uint64_t allocations = bench_allocations.load() - allocationsAtStart;
  const bool usedBlockRoad = reader->usesBlockRoad();
  statement->close();
  struct stat file {};
  stat(datafile.c_str(), &file);
  const uint64_t rows = bytes / kRecord;
  std::printf("rows %llu  %.2f s  %.1f MB/s  %.4f allocations per 1,000 rows  (%s road,"
              " checksum %llu)\n",
              static_cast<unsigned long long>(rows), seconds,
              static_cast<double>(file.st_size) / seconds / 1e6,
              rows == 0 ? 0.0
                        : static_cast<double>(allocations) * 1000.0 / static_cast<double>(rows),
              usedBlockRoad ? "block" : "row", static_cast<unsigned long long>(checksum));
  return usedBlockRoad == blockRoad ? 0 : 1;
}
