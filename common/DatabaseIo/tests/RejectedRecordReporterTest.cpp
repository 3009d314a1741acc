// Rejected-record reports over records read from the stand-in DBMS: the record each message
// carries, the counts, and the cause attached after the message's own associated messages.
#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/RejectedRecordReporter.h"
#include "common/DatabaseIo/WriteSqlStatement.h"
#include "common/DatabaseIo/tests/KeepingMessageWriter.h"
#include "common/DatabaseIo/tests/StandInDbms.h"
#include "common/Generic/Utilities/MemoryDescriptor.h"
#include "common/Generic/Utilities/RecordInformation.h"
#include "common/Generic/Utilities/WorkBuffer.h"

namespace TALVANE_UNITY_ID {

std::string shownRecord(const StatusMessage& message) {
  if (message.getRecordInformation() == nullptr) return "(none)";
  MemoryDescriptor record;
  WorkBuffer work(nullptr, 0, UINT32_MAX);
  message.getRecordInformation()->getRecord(record, &work, 0);
  return std::string(static_cast<const char*>(record.address), record.length);
}

// Three records "aaa1xx", "bbb2xx", "ccc3xx" of two fields read from the stand-in.
struct ThreeRecords {
  ThreeRecords() {
    DatabaseConnectionParameters p;
    int32_t kind = 0;
    connection.connect(p, kind, silent);
    connection.results()["select r"] = {{{"A", 4, false}, {"B", 2, false}},
                                        {{"aaa1", "xx"}, {"bbb2", "xx"}, {"ccc3", "xx"}}};
    statement.reset(connection.createStatementToRead(false, false));
    statement->setSqlText("select r");
    statement->execute(silent);
    uint32_t records = 0;
    statement->readIntoBuffer(area, sizeof area, bytes, records, silent);
  }
  SilentMessageWriter silent;
  standin::Connection connection{standin::Profile::Odbc};
  std::unique_ptr<ReadSqlStatement> statement;
  unsigned char area[100];
  uint32_t bytes = 0;
};

TEST(RejectedRecordReporter, ReportsTheNumberedRecordWithItsCauseAndCountsIt) {
  ThreeRecords r;
  ASSERT_EQ(r.bytes, 18u);
  standin::KeepingMessageWriter writer;
  RejectedRecordReporter reporter(r.area, r.bytes, r.statement.get(), &writer);
  EXPECT_EQ(reporter.getMessageWriter(), &writer);
  StatusMessage message(2046, "s.t", 2);
  message.addAssociatedMessage(new StatusMessage(9001, 2));
  const StatusMessage cause(9002, "refused", 2);
  reporter.reportRejectedRecord(0, message, cause);
  reporter.reportRejectedRecord(2, message, cause);
  // The buffer is reused before the messages are shown: each keeps its record.
  std::fill(std::begin(r.area), std::end(r.area), '#');
  ASSERT_EQ(writer.kept.size(), 2u);
  EXPECT_EQ(shownRecord(writer.kept[0]), "aaa1xx");
  EXPECT_EQ(shownRecord(writer.kept[1]), "ccc3xx");
  const auto& associated = writer.kept[0].getAssociatedMessages();
  ASSERT_EQ(associated.size(), 2u);
  EXPECT_EQ(associated[0]->getMessageId(), 9001);
  EXPECT_EQ(associated[1]->getMessageId(), 9002);
  EXPECT_EQ(reporter.getRejectedRecordCount(), 2u);
  EXPECT_EQ(reporter.getRejectedByteCount(), 12u);
  // The caller's message is left as it was.
  EXPECT_EQ(message.getAssociatedMessages().size(), 1u);
}

TEST(RejectedRecordReporter, ARecordInErrorIsShownButNotCounted) {
  ThreeRecords r;
  standin::KeepingMessageWriter writer;
  RejectedRecordReporter reporter(r.area, r.bytes, r.statement.get(), &writer);
  reporter.reportRecordInError(1, StatusMessage(2042, "x", 2));
  reporter.reportRecordInError(7, StatusMessage(2042, "y", 2));
  std::fill(std::begin(r.area), std::end(r.area), '#');
  ASSERT_EQ(writer.kept.size(), 2u);
  EXPECT_EQ(shownRecord(writer.kept[0]), "bbb2xx");
  // A number beyond the buffer shows an empty record; the message is still written.
  EXPECT_EQ(shownRecord(writer.kept[1]), "");
  EXPECT_EQ(reporter.getRejectedRecordCount(), 0u);
  EXPECT_EQ(reporter.getRejectedByteCount(), 0u);
}

TEST(RejectedRecordReporter, ATargetReportsRecordsInErrorAsWarningsUnlessItStopsAtTheFirst) {
  // A record the target shows with a message still leaves the rest loaded: only a target that
  // ends the load at its first error (ABORTIF ERROR) keeps the message's own severity.
  const struct {
    bool abortIfError;
    int severity;
    int associated;
  } cases[] = {{false, 1, 1}, {true, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.abortIfError);
    ThreeRecords r;
    std::unique_ptr<WriteSqlStatement> target(r.connection.createStatementToWrite(0, 0));
    target->setRecordDescriptor(r.statement->getRecordDescriptor());
    target->setAbortIfError(c.abortIfError);
    standin::KeepingMessageWriter writer;
    RejectedRecordReporter reporter(r.area, r.bytes, target.get(), &writer);
    StatusMessage message(2046, "s.t", 2);
    message.addAssociatedMessage(new StatusMessage(1163, "refused", 2));
    reporter.reportRecordInError(1, message);
    ASSERT_EQ(writer.kept.size(), 1u);
    EXPECT_EQ(writer.kept[0].getSeverity(), c.severity);
    ASSERT_EQ(writer.kept[0].getAssociatedMessages().size(), 1u);
    EXPECT_EQ(writer.kept[0].getAssociatedMessages()[0]->getSeverity(), c.associated);
    EXPECT_EQ(shownRecord(writer.kept[0]), "bbb2xx");
    // The caller's message is left as it was.
    EXPECT_EQ(message.getSeverity(), 2);
    EXPECT_EQ(message.getAssociatedMessages()[0]->getSeverity(), 2);
  }
}

}  // namespace TALVANE_UNITY_ID
