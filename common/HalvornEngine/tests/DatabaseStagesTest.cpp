// The database read and write stages over the stand-in DBMS's statements, driven by hand: the
// buffers a write stage gives back, a producer that sends nothing but its end, and the buffers
// a partitioned read asks for.
#include <cstdlib>

#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/WriteSqlStatement.h"
#include "common/DatabaseIo/tests/StandInDbms.h"
#include "common/StageController/BufferManager.h"
#include "common/StageController/DatabaseStages.h"
#include "common/StageController/StageBuffer.h"
#include "common/StageController/StageController.h"

namespace TALVANE_UNITY_ID {

const char kSourceText[] = "select  * from \"s\".\"src\"";
const char kTargetText[] = "select \"c1\", \"c2\", \"c3\" from \"s\".\"t\"";

// Records of three 4-byte character fields read from the stand-in, and a write statement of
// them into s.t, executed as a graph's write statements are.
class WriteStageHarness {
 public:
  WriteStageHarness() {
    DatabaseConnectionParameters parameters;
    parameters.connectionName = "conn";
    parameters.databaseName = "db";
    parameters.userName = "SCOTT";
    int32_t kind = 0;
    connection.connect(parameters, kind, writer);
    connection.setExecutionEnvironment(run.get());
    standin::Result source{{{"c1", 4, false}, {"c2", 4, false}, {"c3", 4, false}}, {}};
    for (int i = 0; i < 6; ++i) source.rows.push_back({std::to_string(i), "x", "y"});
    connection.results()[kSourceText] = source;
    connection.results()[kTargetText] = {
        {{"c1", 4, false}, {"c2", 4, false}, {"c3", 4, false}}, {}};
    reader.reset(connection.createStatementToRead(false, false));
    reader->setTableName("s.src");
    reader->execute(writer);
    std::vector<unsigned char> area(12 * 100);
    uint32_t bytes = 0;
    uint32_t records = 0;
    reader->readIntoBuffer(area.data(), static_cast<uint32_t>(area.size()), bytes, records,
                           writer);
    data.assign(area.begin(), area.begin() + bytes);
    statement.reset(connection.createStatementToWrite(0, 1));
    statement->setRecordDescriptor(reader->getRecordDescriptor());
    statement->setRecordLayout(reader->getRecordLayout());
    statement->setTableNameAndColumns("s.t", {"c1", "c2", "c3"});
    statement->setCommitMode(0, 0, 1);
    statement->execute(writer);
  }
  int count(const std::string& text) {
    int n = 0;
    for (const auto& executed : connection.executed()) n += executed == text;
    return n;
  }

  standin::RunEnvironment run;
  standin::RecordingMessageWriter writer;
  standin::Connection connection{standin::Profile::Oracle};
  std::unique_ptr<ReadSqlStatement> reader;
  std::unique_ptr<WriteSqlStatement> statement;
  std::vector<unsigned char> data;  // six records
};

// A controller that starts nothing: the tests run the stage in their own thread.
class IdleController : public StageController {
 public:
  explicit IdleController(MessageWriterInterface* writer) : StageController(nullptr, writer) {}
  void notifyThatBufferManagerHasRecievedFirstFilledBuffer(BufferManager*) override {}
};

std::vector<DataBuffer*> stageBuffers(int count) {
  std::vector<DataBuffer*> made;
  for (int i = 0; i < count; ++i) {
    made.push_back(new StageBuffer(12 * 100, 12, StageBuffer::WRITE_BUFFER));
  }
  return made;
}

// With buffers A, B and C (C last and empty), A goes back once B is written; C, which holds
// nothing to write, goes back at once and B stays: the work on a buffer's rows may still refer
// to it until a next buffer is written.
TEST(DatabaseWriteStage, GivesEachBufferBackOnlyAfterTheNextIsWritten) {
  WriteStageHarness h;
  IdleController controller(&h.writer);
  auto* stage = new DatabaseWriteStage(h.statement.get(), &controller);
  controller.addStage(stage, false);
  auto* manager = new BufferManager(stageBuffers(3), &controller);
  controller.addBufferManager(manager);
  stage->setInputBufferManager(manager, 0);
  DataBuffer* a = manager->getFreeBuffer();
  DataBuffer* b = manager->getFreeBuffer();
  DataBuffer* c = manager->getFreeBuffer();
  for (DataBuffer* buffer : {a, b}) {
    std::memcpy(buffer->getBuffer(), h.data.data() + (buffer == a ? 0 : 36), 36);
    buffer->setFilledSize(36);
    manager->putFilledBuffer(buffer);
  }
  c->setLastBuffer(true);
  manager->putFilledBuffer(c);
  EXPECT_FALSE(stage->hasDeferredCommit());
  EXPECT_TRUE(stage->execute());
  EXPECT_EQ(manager->getFreeBuffer(), a);
  EXPECT_EQ(manager->getFreeBuffer(), c);
  EXPECT_FALSE(manager->hasEmptyBuffer()) << "the last buffer written stays with the stage";
  EXPECT_EQ(h.connection.scripts().tables["s.t"].size(), 6u);
  EXPECT_EQ(stage->getStatistics()->getRecordsRejected(), 0);
}

// A producer that sends only its end: the target is prepared, nothing written, and the stage
// ends as finished.
TEST(DatabaseWriteStage, AnEmptyLastBufferEndsTheWriteNormally) {
  WriteStageHarness h;
  IdleController controller(&h.writer);
  auto* stage = new DatabaseWriteStage(h.statement.get(), &controller);
  controller.addStage(stage, false);
  auto* manager = new BufferManager(stageBuffers(2), &controller);
  controller.addBufferManager(manager);
  stage->setInputBufferManager(manager, 0);
  DataBuffer* end = manager->getFreeBuffer();
  end->setLastBuffer(true);
  manager->putFilledBuffer(end);
  stage->run();
  EXPECT_TRUE(h.connection.scripts().tables["s.t"].empty());
  // The stage's outcome is the event it posted: finished, not an abort.
  EXPECT_FALSE(controller.waitForCompletion(100)) << "one finished stage of none started";
  EXPECT_EQ(controller.getStatus(), 0);
  try {
    stage->setInputBufferManager(nullptr, 0);
    ADD_FAILURE();
  } catch (const RuntimeExceptionWithStatus& exception) {
    EXPECT_EQ(exception.getStatusMessage().getArguments()[0], "bufferManagerPtr != 0");
  }
}

TEST(DatabaseReadStage, APartitionedReadAsksForTwoBuffersPerConcurrentPartition) {
  setenv("TLV_DBIO_PARTITIONED_READ_CONCURRENCY_LEVEL", "4", 1);
  standin::RecordingMessageWriter writer;
  DatabaseConnectionParameters parameters;
  parameters.databaseName = "db";
  int32_t kind = 0;
  standin::Connection connection(standin::Profile::Oracle);
  connection.connect(parameters, kind, writer);
  connection.scripts().partitionedReads = true;
  connection.results()["select  * from \"t\""] = {{{"V", 6, false}}, {}};
  connection.scripts().partitions["select  * from \"t\""] = {"p1", "p2"};
  connection.results()["select  * from \"u\""] = {{{"V", 6, false}}, {}};
  std::unique_ptr<ReadSqlStatement> partitioned(connection.createStatementToRead(false, false));
  std::unique_ptr<ReadSqlStatement> whole(connection.createStatementToRead(false, false));
  unsetenv("TLV_DBIO_PARTITIONED_READ_CONCURRENCY_LEVEL");
  partitioned->setTableName("t");
  partitioned->execute(writer);
  whole->setTableName("u");
  whole->execute(writer);
  IdleController controller(&writer);
  DatabaseReadStage partitionedStage(partitioned.get(), &controller);
  DatabaseReadStage wholeStage(whole.get(), &controller);
  EXPECT_EQ(partitionedStage.getNumberOfBuffers(), 8);
  EXPECT_EQ(wholeStage.getNumberOfBuffers(), 3) << "a table of one partition reads whole";
}

}  // namespace TALVANE_UNITY_ID
