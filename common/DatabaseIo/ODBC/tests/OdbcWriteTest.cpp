// Loading records into PostgreSQL tables through the ODBC write statement, with psql as the
// oracle: array inserts of a whole table, the count message, rejected rows found one at a time,
// abort on the first error, and emptying the table (TRUNCATE or "delete from").
#include <memory>
#include <mutex>
#include <vector>

#include "common/DatabaseIo/DBDriverManager.h"
#include "common/DatabaseIo/ODBC/OdbcWriteSqlStatement.h"
#include "common/DatabaseIo/ODBC/tests/ItemRecords.h"
#include "common/DatabaseIo/ODBC/tests/PostgresServer.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace TALVANE_UNITY_ID {

using namespace odbctest;

using OdbcWrite = PostgresTest;

// Keeps copies of the messages written.
class KeepingWriter : public MessageWriterInterface {
 public:
  // The copies outlive the load, so a test can search them once it has ended.
  void writeMessage(const StatusMessage& message) override { messages.emplace_back(message); }
  std::vector<StatusMessage> messages;
};

// Reads the source query with the items layout and writes its records into public.copy.
struct Load {
  // The whole load runs in the constructor; a test then only inspects the members. An exception
  // from a step leaves the constructor and fails the test.
  Load(DBDriverManager& manager, const std::string& sourceQuery, int32_t disposition,
       int32_t commitMode, int32_t abortOnError)
      : connection(PostgresTest::connect(manager)) {
    reader.reset(connection->createStatementToRead(false, true));
    reader->setSqlText(sourceQuery);
    reader->setRecordLayout(itemsLayout());
    SilentMessageWriter silent;
    reader->execute(silent);
    uint32_t recordLength = 0;
    // Called for the record length it puts into its second argument; readRecords needs that length
    // to cut the stream into records.
    fieldsOf(reader->getRecordLayout(), recordLength);
    // The source is read to its end before the writer exists, so emptying or filling the target
    // cannot change what is read.
    data = readRecords(*reader, recordLength);
    // The tests pass disposition 0 to add to a fresh table and 2 where rows already in the table
    // have to go first.
    writer.reset(static_cast<WriteSqlStatement*>(connection->createStatementToWrite(0, disposition)));
    // The writer takes descriptor and layout from the reader, so both sides agree on the place of
    // each field in the bytes of data.
    writer->setRecordDescriptor(reader->getRecordDescriptor());
    writer->setRecordLayout(reader->getRecordLayout());
    writer->setTableNameAndColumns("public.copy", {"id", "name", "city", "amount"});
    writer->setCommitModeAndInterval(commitMode, 0);
    writer->setCommitOption(abortOnError);
    writer->execute(messages);
    writer->prepareTarget(messages);
    // The second argument counts bytes, not records, and is 32 bits wide, which bounds the size of
    // a source a test may load.
    writer->writeRecords(data.data(), static_cast<uint32_t>(data.size()), messages);
    writer->endWriting(messages);
    writer->reportWriteCounts(messages);
  }
  // Returns the first message with the id, or nullptr. The pointer leads into the vector and holds
  // only until another message is added.
  const StatusMessage* find(int id) const {
    for (const StatusMessage& message : messages.messages) {
      if (message.getMessageId() == id) return &message;
    }
    return nullptr;
  }

  // Declared first and so destroyed last, after the reader and writer that were created from it.
  std::unique_ptr<OdbcDatabaseConnection> connection;
  std::unique_ptr<ReadSqlStatement> reader;
  std::unique_ptr<WriteSqlStatement> writer;
  std::vector<unsigned char> data;
  KeepingWriter messages;
};

// The server is shared by the cases of the process, so each case starts from a fresh table. Its
// primary key is what makes a repeated id fail. psql answers nothing on success, and errors come
// back in the same string, hence the comparison with "".
void makeCopyTable(PostgresServer& server) {
  EXPECT_EQ(server.psql("drop table if exists copy;"
                        " create table copy(id integer primary key, name varchar(20) not null,"
                        " city varchar(12), amount numeric(12,2) not null);"),
            "");
}

TEST_F(OdbcWrite, ATableLoadsWithArrayInsertsAsPsqlCopiesIt) {
  // Past any 16-bit count of rows or array inserts.
  fillItems(server(), 70000);
  makeCopyTable(server());
  DBDriverManager manager;
  Load load(manager, "select * from items", 0, 1, 0);
  EXPECT_EQ(load.writer->getSqlText(),
            "insert  into \"public\".\"copy\" (\"id\", \"name\", \"city\", \"amount\")"
            " values (?, ?, ?, ?)");
  // Arguments of 2751 are records read, data source, table, records inserted and records rejected.
  const StatusMessage* counts = load.find(2751);
  ASSERT_NE(counts, nullptr);
  EXPECT_EQ(counts->getArguments(),
            (std::vector<std::string>{"70000", "pgtest", "public.copy", "70000", "0"}));
  // More than 1000 rows per buffer shows that rows went in as arrays, not singly.
  EXPECT_GT(load.writer->getBindingBufferRecordCount(), 1000);
  // The fixed-length text fields arrive blank-padded in the varchar columns.
  const std::string copied = server().psql(
      "\\copy (select id, rtrim(name), rtrim(city), amount from copy order by id) to stdout"
      " with (delimiter '|')");
  const std::string source = server().psql(
      "\\copy (select * from items order by id) to stdout with (delimiter '|')");
  // 20 is the full width of the name column: each name must have arrived with its padding, which
  // the rtrim above takes off for the comparison.
  EXPECT_EQ(server().psql("select count(*) from copy where length(name) <> 20;"), "0\n");
  EXPECT_EQ(copied.size(), source.size());
  // Compared as a bool so that a mismatch does not print two texts of 70000 lines.
  EXPECT_TRUE(copied == source);
}

// The view turns the ids 1 to 5 into 1, 2, 1, 4, 5, read in the order 1, 1, 2, 4, 5. The second 1
// breaks the primary key, so four records load and one is rejected.
TEST_F(OdbcWrite, ARejectedRowIsReportedWithTheDriversCauseAndTheOthersLoad) {
  fillItems(server(), 5);
  makeCopyTable(server());
  EXPECT_EQ(server().psql("create or replace view five as select case when id = 3 then 1 else id"
                          " end as id, name, city, amount from items;"),
            "");
  DBDriverManager manager;
  // Sorting by name within equal ids fixes which of the two records with id 1 comes first.
  Load load(manager, "select * from five order by 1, 2 desc", 2, 1, 0);
  const StatusMessage* rejected = load.find(2046);
  ASSERT_NE(rejected, nullptr);
  EXPECT_EQ(rejected->getArguments(), std::vector<std::string>{"public.copy"});
  ASSERT_EQ(rejected->getAssociatedMessages().size(), 1u);
  // The driver's own text hangs below the rejection as an associated message; the rejection itself
  // names just the table.
  const StatusMessage& cause = *rejected->getAssociatedMessages()[0];
  EXPECT_EQ(cause.getMessageId(), 1163);
  EXPECT_NE(cause.getArguments().at(0).find("duplicate key value violates unique constraint"),
            std::string::npos)
      << cause.getArguments().at(0);
  EXPECT_NE(rejected->getRecordInformation(), nullptr);
  const StatusMessage* counts = load.find(2751);
  ASSERT_NE(counts, nullptr);
  EXPECT_EQ(counts->getArguments(),
            (std::vector<std::string>{"5", "pgtest", "public.copy", "4", "1"}));
  EXPECT_EQ(server().psql("select id from copy order by id;"), "1\n2\n4\n5\n");
}

// With the same order 1, 1, 2, 4, 5 the second record fails, so 4 and 5 must not arrive. The count
// looks at ids above 3 and leaves open what becomes of the records before them.
TEST_F(OdbcWrite, AbortOnErrorInsertsNothingAfterTheRejectedRecord) {
  fillItems(server(), 5);
  makeCopyTable(server());
  EXPECT_EQ(server().psql("create or replace view five as select case when id = 3 then 1 else id"
                          " end as id, name, city, amount from items;"),
            "");
  DBDriverManager manager;
  Load load(manager, "select * from five order by 1, 2 desc", 2, 0, 1);
  EXPECT_NE(load.find(2046), nullptr);
  EXPECT_TRUE(load.writer->isFinished());
  EXPECT_EQ(server().psql("select count(*) from copy where id > 3;"), "0\n");
}

// The table holds ids 11 to 20 before the load and must hold exactly 1 to 10 after it. The child
// table is empty, so the foreign key blocks TRUNCATE but no deletion of rows.
TEST_F(OdbcWrite, EmptyingFallsBackToDeleteWhereTruncateIsRefused) {
  fillItems(server(), 20);
  makeCopyTable(server());
  // A table referenced by a foreign key cannot be truncated, but its rows can be deleted.
  EXPECT_EQ(server().psql("insert into copy select * from items where id > 10;"
                          " create table child(id integer references copy(id));"),
            "");
  {
    // The block closes the load's connections before child is dropped; a transaction still open
    // there could hold locks the drop would wait for.
    DBDriverManager manager;
    Load load(manager, "select * from items where id <= 10", 2, 1, 0);
    EXPECT_EQ(server().psql("select count(*), min(id), max(id) from copy;"), "10|1|10\n");
  }
  // While child refers to copy, the plain drop in makeCopyTable would fail for a later case.
  EXPECT_EQ(server().psql("drop table child;"), "");
  // The row counts alone would not tell how the table was emptied; the server's log does.
  EXPECT_NE(PostgresServer::read(server().dir + "/server.log")
                .find("delete from \"public\".\"copy\""),
            std::string::npos);
}

}  // namespace TALVANE_UNITY_ID
