// Loads 1,000,000 rows (NUMBER(10), VARCHAR2(20), NUMBER(9,2), DATE; NAME null in every 7th
// row, AMOUNT in every 11th, DAY in every 13th) by direct path into a table of a PostgreSQL
// cluster started here, through the Oracle wrapper stand-in (the Oracle tests' fixture), and
// prints the load's wall time beside its two phases as the wrapper sees them, each added up over
// the load: the column-array work (from the first row put into a column array to the array's
// reset after its conversion into streams) and the stream loads (dirPathLoadStream). The load
// overlaps the phases when its wall time is below their sum. The records come from a select of
// a source table with the same rows.
//
//   oracle_direct_path_bench [rows]
//
// Needs the stand-in library (<build>/drivers/oracle) and PostgreSQL's server programs.
#include <dlfcn.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The tests' PostgreSQL server (its test fixture class is never made here).
#include <gtest/gtest.h>

#include "common/DatabaseIo/ODBC/tests/PostgresServer.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseDriver.h"
#include "common/DatabaseIo/Oracle/Oci8DirectPathWriteSqlStatement.h"
#include "common/DatabaseIo/Oracle/OciServiceWrapper.h"
#include "common/DatabaseIo/Oracle/tests/DictionaryTables.h"
#include "common/DatabaseIo/Oracle/tests/RecordFields.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/MessageFormatting/StatusMessage.h"

// The stand-in DBMS of the database layer's tests, compiled into this program
// (the run environment).
#define TALVANE_UNITY_ID oracle_direct_path_bench_standin
#include "common/DatabaseIo/tests/StandInDbms.cpp"

#include "bench/oracle_standin_bench.h"

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock's own tick is converted to nanoseconds here, so the sums kept by TimingWrapper
// do not depend on its period.
int64_t nanosecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

// The stand-in's wrapper object with the direct-path phases timed: everything
// else is passed on unchanged.
class TimingWrapper : public OciServiceWrapper {
 public:
  // The inner object is borrowed: this class has no destructor that frees it, and
  // deleteTimingWrapper hands it back to the library that made it.
  explicit TimingWrapper(OciServiceWrapper* inner) : inner_(inner) {}

  // A column array's work starts with its first row and ends with its reset.
  int32_t OCIDirPathColArrayRowGet(void* columnArray, void* error, uint32_t row, uint8_t*** values,
                                   uint32_t** lengths, uint8_t** flags) override {
    // Asking for row 0 opens the interval unless one is already open, so a repeated request for
    // row 0 does not restart the clock. Later rows just pass through.
    if (row == 0 && !arrayOpen_) {
      arrayOpen_ = true;
      arrayStart_ = Clock::now();
      // Only the very first array sets phasesStart; it is the start of the span that main prints
      // at the end.
      if (!firstArray_) {
        firstArray_ = true;
        phasesStart = arrayStart_;
      }
    }
    return inner_->OCIDirPathColArrayRowGet(columnArray, error, row, values, lengths, flags);
  }
  int32_t OCIDirPathColArrayReset(void* columnArray, void* error) override {
    // The reset runs before the time is taken, so it counts as part of the array's work. An array
    // begun at 10 ms whose reset returns at 25 ms adds 15,000,000 ns.
    const int32_t status = inner_->OCIDirPathColArrayReset(columnArray, error);
    // A reset with no row requested since the last one finds no open interval and adds nothing.
    if (arrayOpen_) {
      columnArrays += nanosecondsSince(arrayStart_);
      arrayOpen_ = false;
    }
    return status;
  }
  // Times the inner call alone and adds it up whatever its status, so failed loads are in both the
  // sum and the count.
  int32_t OCIDirPathLoadStream(void* context, void* stream, void* error) override {
    const Clock::time_point start = Clock::now();
    const int32_t status = inner_->OCIDirPathLoadStream(context, stream, error);
    streams += nanosecondsSince(start);
    // Each load overwrites the previous end, so the value left after the load is that of the last
    // one to finish. It is kept as a bare tick count, from which main rebuilds a time point.
    lastStreamEnd = Clock::now().time_since_epoch().count();
    ++streamLoads;
    return status;
  }

  // The calls from here on leave the counters alone, so the ordinary statements that pass through
  // this object do not disturb the sums. Each hands back the inner status as it is, because the
  // caller decides by it how to go on.
  int32_t OCIInitialize(uint32_t mode) override { return inner_->OCIInitialize(mode); }
  int32_t OCIEnvInit(void** environment, uint32_t mode, size_t extraMemory,
                     void** userMemory) override {
    return inner_->OCIEnvInit(environment, mode, extraMemory, userMemory);
  }
  int32_t OCIHandleAlloc(const void* parent, void** handle, uint32_t type, size_t extraMemory,
                         void** userMemory) override {
    return inner_->OCIHandleAlloc(parent, handle, type, extraMemory, userMemory);
  }
  int32_t OCIHandleFree(void* handle, uint32_t type) override {
    return inner_->OCIHandleFree(handle, type);
  }
  int32_t OCIErrorGet(void* handle, uint32_t record, char* sqlState, int32_t* code, char* buffer,
                      uint32_t size, uint32_t type) override {
    return inner_->OCIErrorGet(handle, record, sqlState, code, buffer, size, type);
  }
  int32_t OCISessionBegin(void* service, void* error, void* session, uint32_t credentials,
                          uint32_t mode) override {
    return inner_->OCISessionBegin(service, error, session, credentials, mode);
  }
  int32_t OCISessionEnd(void* service, void* error, void* session, uint32_t mode) override {
    return inner_->OCISessionEnd(service, error, session, mode);
  }
  int32_t OCIServerAttach(void* server, void* error, const char* connectString, int32_t length,
                          uint32_t mode) override {
    return inner_->OCIServerAttach(server, error, connectString, length, mode);
  }
  int32_t OCIServerDetach(void* server, void* error, uint32_t mode) override {
    return inner_->OCIServerDetach(server, error, mode);
  }
  int32_t OCIServerVersion(void* handle, void* error, char* buffer, uint32_t size,
                           uint8_t handleType) override {
    return inner_->OCIServerVersion(handle, error, buffer, size, handleType);
  }
  int32_t OCIAttrGet(const void* handle, uint32_t handleType, void* value, uint32_t* size,
                     uint32_t attribute, void* error) override {
    return inner_->OCIAttrGet(handle, handleType, value, size, attribute, error);
  }
  int32_t OCIAttrSet(void* handle, uint32_t handleType, void* value, uint32_t size,
                     uint32_t attribute, void* error) override {
    return inner_->OCIAttrSet(handle, handleType, value, size, attribute, error);
  }
  int32_t OCIParamGet(const void* handle, uint32_t handleType, void* error, void** parameter,
                      uint32_t position) override {
    return inner_->OCIParamGet(handle, handleType, error, parameter, position);
  }
  int32_t OCITransCommit(void* service, void* error, uint32_t flags) override {
    return inner_->OCITransCommit(service, error, flags);
  }
  int32_t OCITransRollback(void* service, void* error, uint32_t flags) override {
    return inner_->OCITransRollback(service, error, flags);
  }
  int32_t OCIStmtPrepare(void* statement, void* error, const char* text, uint32_t length,
                         uint32_t language, uint32_t mode) override {
    return inner_->OCIStmtPrepare(statement, error, text, length, language, mode);
  }
  int32_t OCIStmtExecute(void* service, void* statement, void* error, uint32_t iterations,
                         uint32_t rowOffset, const void* snapIn, void* snapOut,
                         uint32_t mode) override {
    return inner_->OCIStmtExecute(service, statement, error, iterations, rowOffset, snapIn, snapOut,
                                  mode);
  }
  int32_t OCIDefineByPos(void* statement, void** define, void* error, uint32_t position,
                         void* value, int32_t valueSize, uint16_t dataType, void* indicator,
                         uint16_t* length, uint16_t* returnCode, uint32_t mode) override {
    return inner_->OCIDefineByPos(statement, define, error, position, value, valueSize, dataType,
                                  indicator, length, returnCode, mode);
  }
  int32_t OCIDefineArrayOfStruct(void* define, void* error, uint32_t valueSkip,
                                 uint32_t indicatorSkip, uint32_t lengthSkip,
                                 uint32_t returnCodeSkip) override {
    return inner_->OCIDefineArrayOfStruct(define, error, valueSkip, indicatorSkip, lengthSkip,
                                          returnCodeSkip);
  }
  // The fetches of the source select are not timed here; main reads all the records before it
  // starts its own clock.
  int32_t OCIStmtFetch(void* statement, void* error, uint32_t rows, uint16_t orientation,
                       uint32_t mode) override {
    return inner_->OCIStmtFetch(statement, error, rows, orientation, mode);
  }
  int32_t OCIBindByPos(void* statement, void** bind, void* error, uint32_t position, void* value,
                       int32_t valueSize, uint16_t dataType, void* indicator, uint16_t* length,
                       uint16_t* returnCode, uint32_t maximumArrayLength, uint32_t* currentElement,
                       uint32_t mode) override {
    return inner_->OCIBindByPos(statement, bind, error, position, value, valueSize, dataType,
                                indicator, length, returnCode, maximumArrayLength, currentElement,
                                mode);
  }
  int32_t OCIBindDynamic(void* bind, void* error, void* inContext, void* inCallback,
                         void* outContext, void* outCallback) override {
    return inner_->OCIBindDynamic(bind, error, inContext, inCallback, outContext, outCallback);
  }
  int32_t OCIBindArrayOfStruct(void* bind, void* error, uint32_t valueSkip, uint32_t indicatorSkip,
                               uint32_t lengthSkip, uint32_t returnCodeSkip) override {
    return inner_->OCIBindArrayOfStruct(bind, error, valueSkip, indicatorSkip, lengthSkip,
                                        returnCodeSkip);
  }
  int32_t OCIDescribeAny(void* service, void* error, void* object, uint32_t length,
                         uint8_t objectPointerType, uint8_t level, uint8_t objectType,
                         void* describe) override {
    return inner_->OCIDescribeAny(service, error, object, length, objectPointerType, level,
                                  objectType, describe);
  }
  // Preparing the direct path is in neither phase. Time spent here shows up in neither sum.
  int32_t OCIDirPathPrepare(void* context, void* service, void* error) override {
    return inner_->OCIDirPathPrepare(context, service, error);
  }
  int32_t OCIDirPathAbort(void* context, void* error) override {
    return inner_->OCIDirPathAbort(context, error);
  }
  // Not timed on its own: the conversion happens while the array's interval is open, between its
  // first row and its reset, and so is already contained in columnArrays. Adding it here would
  // count it twice.
  int32_t OCIDirPathColArrayToStream(void* columnArray, void* context, void* stream, void* error,
                                     uint32_t rows, uint32_t rowOffset) override {
    return inner_->OCIDirPathColArrayToStream(columnArray, context, stream, error, rows, rowOffset);
  }
  // The stream sum holds the load calls alone; resetting a stream is not added to it.
  int32_t OCIDirPathStreamReset(void* stream, void* error) override {
    return inner_->OCIDirPathStreamReset(stream, error);
  }
  // Finishing the load is in neither phase, so where it falls within the timed load it adds to the
  // wall time without raising the sum of the phases.
  int32_t OCIDirPathFinish(void* context, void* error) override {
    return inner_->OCIDirPathFinish(context, error);
  }
  int32_t OCIDirPathDataSave(void* context, void* error, uint32_t action) override {
    return inner_->OCIDirPathDataSave(context, error, action);
  }
  int32_t OCIDescriptorFree(void* descriptor, uint32_t type) override {
    return inner_->OCIDescriptorFree(descriptor, type);
  }
  int32_t OCIDescriptorAlloc(const void* environment, void** descriptor, uint32_t type,
                             size_t extraMemory, void** userMemory) override {
    return inner_->OCIDescriptorAlloc(environment, descriptor, type, extraMemory, userMemory);
  }
  int32_t OCINlsGetInfo(void* environment, void* error, char* buffer, uint32_t size,
                        uint16_t item) override {
    return inner_->OCINlsGetInfo(environment, error, buffer, size, item);
  }
  int32_t environmentOperation1(void* environment, void* error, void* a, void* b) override {
    return inner_->environmentOperation1(environment, error, a, b);
  }
  int32_t environmentOperation2(void* environment, void* error, void* a, void* b) override {
    return inner_->environmentOperation2(environment, error, a, b);
  }
  int32_t OCILobClose(void* service, void* error, void* locator) override {
    return inner_->OCILobClose(service, error, locator);
  }
  int32_t OCILobGetChunkSize(void* service, void* error, void* locator,
                             uint32_t* chunkSize) override {
    return inner_->OCILobGetChunkSize(service, error, locator, chunkSize);
  }
  int32_t serviceOperation1(void* service, void* error, void* a, void* b) override {
    return inner_->serviceOperation1(service, error, a, b);
  }
  int32_t serviceOperation2(void* service, void* error, void* a, void* b) override {
    return inner_->serviceOperation2(service, error, a, b);
  }
  int32_t OCILobOpen(void* service, void* error, void* locator, uint8_t mode) override {
    return inner_->OCILobOpen(service, error, locator, mode);
  }
  int32_t OCILobRead(void* service, void* error, void* locator, uint32_t* amount, uint32_t offset,
                     void* buffer, uint32_t bufferLength, void* context, void* callback,
                     uint16_t characterSetId, uint8_t characterSetForm) override {
    return inner_->OCILobRead(service, error, locator, amount, offset, buffer, bufferLength,
                              context, callback, characterSetId, characterSetForm);
  }
  int32_t OCILobWrite(void* service, void* error, void* locator, uint32_t* amount, uint32_t offset,
                      void* buffer, uint32_t bufferLength, uint16_t characterSetId,
                      uint8_t characterSetForm) override {
    return inner_->OCILobWrite(service, error, locator, amount, offset, buffer, bufferLength,
                               characterSetId, characterSetForm);
  }
  int32_t OCILobFileSetName(void* environment, void* error, void** locator, const char* directory,
                            uint16_t directoryLength, const char* fileName,
                            uint16_t fileNameLength) override {
    return inner_->OCILobFileSetName(environment, error, locator, directory, directoryLength,
                                     fileName, fileNameLength);
  }

  // Lets deleteTimingWrapper reach the wrapped object before it deletes this one.
  OciServiceWrapper* inner() const { return inner_; }

  // The sums are atomic because array work and stream loads may overlap on different threads, and
  // main reads them from its own.
  std::atomic<int64_t> columnArrays{0};  // nanoseconds
  std::atomic<int64_t> streams{0};       // nanoseconds
  std::atomic<int64_t> streamLoads{0};
  // From the first column array to the end of the last stream load.
  Clock::time_point phasesStart;
  // Ticks of Clock since its epoch, 0 until a stream load has ended. The raw count is stored so
  // that it can be atomic.
  std::atomic<Clock::rep> lastStreamEnd{0};

 private:
  OciServiceWrapper* inner_;
  // Only the statement's one column-array activity fills arrays.
  bool arrayOpen_ = false;
  // Stays true once the first array has begun, unlike arrayOpen_, which goes back to false at each
  // reset.
  bool firstArray_ = false;
  // Valid only while arrayOpen_ is true.
  Clock::time_point arrayStart_;
};

// The driver's hooks are plain functions without a context argument, so what they need is kept at
// namespace level. main fills in both pointers before it gives the hooks to the driver.
GetOciServiceWrapperObjectFunction standInGet = nullptr;
DeleteOciServiceWrapperObjectFunction standInDelete = nullptr;
// Lets main read the counters of an object that the driver holds.
TimingWrapper* timing = nullptr;  // deleted with the driver

void* getTimingWrapper() {
  timing = new TimingWrapper(standInGet());
  return timing;
}

// The inner object goes back through the library's own delete function, the partner of the one
// that made it. This has to come first, since inner() cannot be asked once the timing object is
// gone.
void deleteTimingWrapper(void* wrapper) {
  auto* timed = static_cast<TimingWrapper*>(wrapper);
  standInDelete(timed->inner());
  delete timed;
}

using oratest::loadLayout;

// Counts the messages that tell of a fall-back to inserts (2089) or of a refused row (2046).
class CountingWriter : public MessageWriterInterface {
 public:
  void writeMessage(const StatusMessage& message) override {
    // Messages may come from more than one thread of the load, so the counting is serialized.
    std::lock_guard<std::mutex> lock(mutex_);
    if (message.getMessageId() == 2089 || message.getMessageId() == 2046) ++refusals;
  }
  // A plain int that main reads without the lock, after endWriting has returned and the writer has
  // been destroyed.
  int refusals = 0;

 private:
  std::mutex mutex_;
};

// Created after the stand-in's own tables (kStandInSettings).
const char kFixture[] =
    "create schema \"SCOTT\";\n"
    "create table all_tables(owner varchar(30), table_name varchar(30), "
    "num_rows numeric);\n"
    "create table all_tab_partitions(table_owner varchar(30), table_name "
    "varchar(30),"
    " partition_name varchar(30));\n"
    "create table v$instance(host_name varchar(64)); insert into v$instance "
    "values ('db1');\n"
    "create function sys_context(text, text) returns varchar(30) language sql "
    "as"
    " $$ select upper(current_user::text)::varchar(30) $$;\n"
    "create table all_constraints(owner varchar(30), table_name varchar(30),"
    " constraint_name varchar(30), constraint_type varchar(1));\n"
    "create table all_ind_columns(table_owner varchar(30), table_name "
    "varchar(30),"
    " index_name varchar(30), column_name varchar(30));\n"
    "create table all_indexes(table_name varchar(128), table_owner "
    "varchar(128),"
    " uniqueness varchar(9), status varchar(8));\n"
    "create table \"SCOTT\".\"LSRC\"(\"ID\" numeric(10), \"NAME\" varchar(20),"
    " \"AMOUNT\" numeric(9,2), \"DAY\" date);\n"
    "create table \"SCOTT\".\"LDST\"(\"ID\" numeric(10), \"NAME\" varchar(20),"
    " \"AMOUNT\" numeric(9,2), \"DAY\" date);\n"
    "grant usage on schema \"SCOTT\" to public;\n"
    "grant insert, update, delete, truncate on all tables in schema \"SCOTT\" "
    "to public;\n"
    "grant select on all tables in schema \"SCOTT\" to public;\n"
    "grant select on all tables in schema public to public;\n";

}  // namespace

int main(int argc, char** argv) {
  // Sets the size of the source table; the loops below go by what they actually read.
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  // Declared first and so destroyed last: the server is still there when the driver and anything
  // connected to it are torn down.
  PostgresServer server;
  if (!server.started) {
    std::fprintf(stderr, "no PostgreSQL cluster: %s%s\n", server.skipReason.c_str(),
                 server.failure.c_str());
    return 1;
  }
  // The output of all the setup steps is gathered in one string. They are expected to be silent,
  // so any text at all is treated as a failure below.
  std::string out = oraclebench::runAsSuperuser(server, "");
  out += server.psql(std::string(oratest::kStandInSettings) + kFixture);
  // Row 5 is 'name 5', -293.75 and 2000-01-05. Row 77 has neither name nor amount, being divisible
  // by 7 and 11, but has the day 2000-03-17. Amounts lie between -300 and 124698.75, so they fit
  // numeric(9,2), and days repeat after 20000 rows.
  out += server.psql(
      "insert into \"SCOTT\".\"LSRC\" select i, case when i % 7 = 0 then null"
      " else 'name ' || i end, case when i % 11 = 0 then null else"
      " (i % 100000 * 1.25 - 300)::numeric(9,2) end, case when i % 13 = 0 then"
      " null else date '1999-12-31' + i % 20000 end from generate_series(1, " +
      std::to_string(rows) + ") i;");
  if (!out.empty()) {
    std::fprintf(stderr, "fixture: %s\n", out.c_str());
    return 1;
  }
  // Opened after the server is up, since the helper is given the running server.
  void* handle = oraclebench::openStandIn(server);
  if (handle == nullptr) return 1;
  // The functions are looked up by their plain names, so the library has to export them with C
  // linkage.
  standInGet = reinterpret_cast<GetOciServiceWrapperObjectFunction>(
      dlsym(handle, "getOciServiceWrapperObject"));
  standInDelete = reinterpret_cast<DeleteOciServiceWrapperObjectFunction>(
      dlsym(handle, "deleteOciServiceWrapperObject"));
  Oci8DatabaseDriver driver;
  // The hooks are set before connecting, so that the connection works through the timing wrapper
  // from its first call.
  driver.setServiceWrapper(getTimingWrapper, deleteTimingWrapper);
  standin::RunEnvironment run;
  SilentMessageWriter silent;
  std::unique_ptr<Oci8DatabaseConnection> connection =
      oraclebench::connectScott(driver, run.get());

  // The source's records.
  std::unique_ptr<ReadSqlStatement> reader(connection->createStatementToRead(false, true));
  // The select names the columns in the order of loadLayout() and of the target's column list, so
  // the records that come out can be loaded as they are.
  reader->setSqlText("select \"ID\", \"NAME\", \"AMOUNT\", \"DAY\" from \"SCOTT\".\"LSRC\"");
  reader->setRecordLayout(loadLayout());
  reader->execute(silent);
  std::vector<unsigned char> records;
  // An area of 4 MiB that is filled again in each round; the records are gathered in the vector
  // above.
  std::vector<unsigned char> area(1 << 22);
  for (;;) {
    uint32_t used = 0;
    uint32_t count = 0;
    reader->readIntoBuffer(area.data(), static_cast<uint32_t>(area.size()), used, count, silent);
    // A round without records is the end of the source. It is tested before the copy, so nothing
    // is appended for it.
    if (count == 0) break;
    records.insert(records.end(), area.begin(), area.begin() + used);
  }

  // The load gets a writer of its own that counts, whereas the messages of the source read are
  // dropped.
  CountingWriter messages;
  std::unique_ptr<WriteSqlStatement> writer(connection->createStatementToWrite(2, 1));
  // The load describes its records with the reader's descriptor and layout, and the reader is kept
  // until the writer has been destroyed.
  writer->setRecordDescriptor(reader->getRecordDescriptor());
  writer->setRecordLayout(reader->getRecordLayout());
  writer->setTableNameAndColumns("SCOTT.LDST", {"ID", "NAME", "AMOUNT", "DAY"});
  writer->execute(messages);
  writer->prepareTarget(messages);
  // The source is in memory and the target is prepared by now, so the wall time covers just
  // writeRecords and endWriting. Rows or streams that are finished only in endWriting are thereby
  // counted.
  const Clock::time_point start = Clock::now();
  writer->writeRecords(records.data(), static_cast<uint32_t>(records.size()), messages);
  writer->endWriting(messages);
  const double wall = static_cast<double>(nanosecondsSince(start)) / 1e9;
  // This has to be asked while the writer still exists. The static_cast does no check at run time;
  // it relies on createStatementToWrite(2, 1) having made the direct-path statement.
  const bool direct =
      static_cast<Oci8DirectPathWriteSqlStatement*>(writer.get())->isDirectPathInUse();
  writer.reset();
  // psql counts in a session of its own and so sees committed rows only, which makes this a check
  // of what the load really left in the table.
  const std::string loaded = server.psql("select count(*) from \"SCOTT\".\"LDST\";");
  reader.reset();
  connection.reset();

  // The connection is closed by now, so the counters no longer change. The wrapper itself is still
  // there because the driver, which deletes it, lives until main returns.
  const double arrays = static_cast<double>(timing->columnArrays.load()) / 1e9;
  const double streams = static_cast<double>(timing->streams.load()) / 1e9;
  std::printf("rows %ld  loaded %s", rows, loaded.c_str());
  std::printf("direct path %s, %d refusals, %lld stream loads\n", direct ? "in use" : "off",
              messages.refusals, static_cast<long long>(timing->streamLoads.load()));
  std::printf("load (wall)       %8.2f s\n", wall);
  std::printf("column arrays     %8.2f s\n", arrays);
  std::printf("stream loads      %8.2f s\n", streams);
  // A quotient below 1 shows that the phases overlapped: arrays of 4 s and streams of 5 s in a
  // wall time of 6 s give 0.67. The wall time also holds work outside both phases, which raises
  // the quotient.
  std::printf("phases added up   %8.2f s   load / phases %.2f\n", arrays + streams,
              wall / (arrays + streams));
  // The stored ticks are turned back into a time point, and the difference is scaled by the
  // clock's period. With a nanosecond clock, 2,500,000,000 ticks times 1 / 1,000,000,000 give 2.5
  // s. The cast to double comes first, so the division keeps the fraction.
  const double span =
      static_cast<double>(
          (Clock::time_point(Clock::duration(timing->lastStreamEnd.load())) - timing->phasesStart)
              .count()) *
      Clock::period::num / Clock::period::den;
  // Unlike the wall time, the span leaves out what happens before the first array and after the
  // last stream load, so it shows the overlap of the phases more directly.
  std::printf("first array to last stream load %.2f s   span / phases %.2f\n", span,
              span / (arrays + streams));
  // Success means that the direct path was in use and no fall-back or refused row was reported.
  // The row count is printed but does not affect the exit code.
  return direct && messages.refusals == 0 ? 0 : 1;
}
