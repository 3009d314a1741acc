// The Sybase connection, reads, inserts, procedure calls and bulk copy over the in-process
// stand-in of the client and a small server (FakeSybaseServer): logons and "use", ASE and IQ
// told apart by the version text, type tables, catalogue texts, reading a table into records,
// writing those records back by prepared insert, procedure and bulk copy, with the failures the
// writers must report.
#include <algorithm>
#include <functional>
#include <memory>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/ColumnTypeDescription.h"
#include "common/DatabaseIo/SchemaListSqlStatement.h"
#include "common/DatabaseIo/Sybase/SybaseBulkCopyWriteSqlStatement.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseConnection.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseDriver.h"
#include "common/DatabaseIo/Sybase/SybaseReadSqlStatement.h"
#include "common/DatabaseIo/Sybase/SybaseSqlStatement.h"
#include "common/DatabaseIo/Sybase/SybaseStoredProcedure.h"
#include "common/DatabaseIo/Sybase/SybaseTableOrganization.h"
#include "common/DatabaseIo/Sybase/SybaseWriteSqlStatement.h"
#include "common/DatabaseIo/Sybase/tests/FakeSybaseServer.h"
#include "common/DatabaseIo/TableListForSchemaAndTableTypeSqlStatement.h"
#include "common/DatabaseIo/tests/StandInDbms.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace TALVANE_UNITY_ID {

using sybtest::FakeSybaseServer;
using sybtest::FakeTable;

// Keeps the messages in the order they were written, so that a test can look at the last one,
// count them, or clear the list to leave out what an earlier step reported.
class KeepingWriter : public MessageWriterInterface {
 public:
  void writeMessage(const StatusMessage& message) override { messages.push_back(message); }
  std::vector<StatusMessage> messages;
};

// The length goes in as the room available and comes back as the length used, to which the text is
// then cut. For "p" the room is 1 * 4 + 64 = 68 bytes.
std::string scrambled(const std::string& plain) {
  std::string out(plain.size() * 4 + 64, '\0');
  int length = static_cast<int>(out.size());
  scramble_text(plain.data(), static_cast<int>(plain.size()), &out[0], &length);
  out.resize(static_cast<size_t>(length));
  return out;
}

// A connection over the stand-in; the server object outlives it.
struct Session {
  explicit Session(const std::string& version = "") {
    if (!version.empty()) server->version = version;
  }
  void open(const std::string& database = "TDSTEST[sales]") {
    // The context has to be initialized before the connection is built on it. The session keeps no
    // pointer of its own and never deletes it.
    auto* context = new SybaseContext(server.get());
    context->initialize();
    connection.reset(new SybaseDatabaseConnection(context));
    connection->setExecutionEnvironment(run.get());
    DatabaseConnectionParameters p;
    p.connectionName = "syb";
    p.databaseName = database;
    p.userName = "u";
    p.password = scrambled("p");
    p.authenticationKind = 2;
    int32_t kind = 0;
    connection->connect(p, kind, writer);
  }
  // Records of the table read through the Sybase read statement.
  std::vector<unsigned char> readRecords(const std::string& table,
                                         std::unique_ptr<ReadSqlStatement>& reader) {
    // The reader is handed back to the caller because the record descriptor and layout needed to
    // interpret or write the data are taken from it later.
    reader.reset(connection->createStatementToRead(false, true));
    reader->setTableName(table);
    reader->execute(writer);
    std::vector<unsigned char> data;
    std::vector<unsigned char> area(1 << 20);
    // Each call fills the area from its start, so its bytes are appended to data before the next
    // call overwrites them. A call that returns no records ends the loop.
    for (;;) {
      uint32_t bytes = 0;
      uint32_t records = 0;
      reader->readIntoBuffer(area.data(), static_cast<uint32_t>(area.size()), bytes, records,
                             writer);
      if (records == 0) break;
      data.insert(data.end(), area.begin(), area.begin() + bytes);
    }
    return data;
  }

  // Members are destroyed in reverse order of declaration. The connection comes last so that it
  // goes first, while the server, the run environment and the writer it was given still exist.
  std::unique_ptr<FakeSybaseServer> server = std::make_unique<FakeSybaseServer>();
  standin::RunEnvironment run;
  KeepingWriter writer;
  std::unique_ptr<SybaseDatabaseConnection> connection;
};

// An id of 0 means that nothing was thrown, so a comparison with an expected id also fails when
// the call unexpectedly succeeds.
StatusMessage thrown(const std::function<void()>& call) {
  try {
    call();
  } catch (const AbstractExceptionWithStatus& e) {
    return e.getStatusMessage();
  }
  return StatusMessage(0, 0);
}

// The first column holds the row number counted from 1, the others their column name and the row
// index modulo 7. Row index 2 of columns A and B is "3", "B2"; from the eighth row on the values
// of B repeat.
FakeTable charTable(const std::vector<std::string>& names, int rows, int32_t length = 8) {
  FakeTable table;
  for (const auto& name : names) table.columns.push_back({name, length});
  for (int i = 0; i < rows; ++i) {
    std::vector<std::string> row;
    for (size_t c = 0; c < names.size(); ++c) {
      row.push_back(c == 0 ? std::to_string(i + 1) : names[c] + std::to_string(i % 7));
    }
    table.rows.push_back(row);
  }
  return table;
}

TEST(SybaseConnection, LogonsRunUseOnlyForADatabaseName) {
  // The database is what stands in the last pair of brackets, and the rest is the server:
  // "A[x]B[sales]" gives "A[x]B" and sales. Without the closing bracket the whole text is the
  // server name, and empty brackets name no database.
  const struct {
    const char* name;
    const char* server;
    const char* use;  // null: no "use"
  } cases[] = {
      {"TDSTEST[sales]", "TDSTEST", "use sales"},
      {"TDSTEST[]", "TDSTEST", nullptr},
      {"TDSTEST", "TDSTEST", nullptr},
      {"PRODSRV[sales", "PRODSRV[sales", nullptr},
      {"A[x]B[sales]", "A[x]B", "use sales"},
  };
  for (const auto& c : cases) {
    Session s;
    s.open(c.name);
    const auto& log = s.server->log;
    const auto connect = std::find(log.begin(), log.end(), std::string("connect ") + c.server);
    // This has to stop the test on failure, because the line after the connect is read through the
    // same iterator below.
    ASSERT_NE(connect, log.end()) << c.name;
    EXPECT_TRUE(s.server->logged("user u")) << c.name;
    EXPECT_TRUE(s.server->logged("password p")) << c.name;
    EXPECT_TRUE(s.server->logged("property 9124 1")) << c.name;
    if (c.use != nullptr) {
      // The "use" must directly follow the connect, before any other statement runs in the wrong
      // database.
      EXPECT_EQ(*(connect + 1), std::string("language ") + c.use) << c.name;
    }
    int uses = 0;
    // Searching backwards from position 0 tests for a beginning, and each match adds 1 to the
    // count.
    for (const auto& line : log) uses += line.rfind("language use ", 0) == 0;
    // Every login (the connection's and the detection's further one) runs its "use".
    EXPECT_EQ(uses, c.use != nullptr ? 2 : 0) << c.name;
  }
}

TEST(SybaseConnection, TheVersionTextTellsAseFromIqAndChoosesTheTypeTable) {
  // "Adaptive Server IQ" shares its first words with ASE and must still be found as IQ. Missing
  // parts count as 0, as in "15.1/", and an empty part is passed over: "12.5..1" gives 12, 5 and
  // 1.
  const struct {
    const char* version;
    int32_t kind;
    int64_t major, minor, third;
    int32_t rows;
  } cases[] = {
      {"Adaptive Server Enterprise/15.0.3/EBF 16548/P", 0, 15, 0, 3, 26},
      {"Sybase IQ/12.7.0/060817/P/ESD 4", 1, 12, 7, 0, 34},
      {"Adaptive Server IQ/15.1/", 1, 15, 1, 0, 34},
      {"Adaptive Server Enterprise/12.5..1/x", 0, 12, 5, 1, 26},
  };
  for (const auto& c : cases) {
    Session s(c.version);
    s.open();
    EXPECT_EQ(s.connection->getServerKind(), c.kind) << c.version;
    EXPECT_EQ(s.connection->getMajorVersion(), c.major) << c.version;
    EXPECT_EQ(s.connection->getMinorVersion(), c.minor) << c.version;
    EXPECT_EQ(s.connection->getThirdVersion(), c.third) << c.version;
    ColumnTypeDescription* table = nullptr;
    int32_t rows = 0;
    s.connection->getColumnTypeDescription(table, rows);
    EXPECT_EQ(rows, c.rows) << c.version;
    EXPECT_EQ(table[0].getTypeName(), c.kind == 0 ? "BINARY" : "BIGINT") << c.version;
    // The array form passes ownership to the caller, who has to free it with delete[].
    delete[] table;
    // A further connection carries the kind it was made with.
    std::unique_ptr<DatabaseConnection> further(s.connection->createConnection());
    EXPECT_EQ(static_cast<SybaseDatabaseConnection*>(further.get())->getServerKind(), c.kind);
  }
  // A version text of neither kind makes the logon itself fail, and the message must quote that
  // text so that the user sees what the server answered.
  Session other("Microsoft SQL Server 2019 (RTM)");
  const StatusMessage m = thrown([&] { other.open(); });
  EXPECT_EQ(m.getMessageId(), 2163);
  ASSERT_FALSE(m.getArguments().empty());
  EXPECT_NE(m.getArguments()[0].find("Microsoft SQL Server 2019"), std::string::npos);
}

TEST(SybaseConnection, ARefusedUseAndAStatementWithRowsFailWithTheirTexts) {
  Session s;
  // The refusal has to be in place before open(), since the "use" runs as part of the logon and
  // its failure comes out of connect().
  s.server->refusals["use nosuch"] =
      "Attempt to locate entry in sysdatabases for database 'nosuch' by name failed";
  const StatusMessage use = thrown([&] { s.open("TDSTEST[nosuch]"); });
  EXPECT_EQ(use.getMessageId(), 2163);
  EXPECT_EQ(use.getArguments().at(0),
            "Attempt to locate entry in sysdatabases for database 'nosuch' by name failed");
  Session t;
  t.open();
  // The table exists and has rows, so the server has no reason to refuse the select. The failure
  // comes from the simple statement, which accepts no result rows and quotes its own SQL text.
  t.server->tables["T"] = charTable({"A"}, 2);
  SybaseSimpleSqlStatement statement(t.connection.get(), false);
  statement.setSqlText("select * from T");
  const StatusMessage rows = thrown([&] { statement.execute(t.writer); });
  EXPECT_EQ(rows.getMessageId(), 2163);
  EXPECT_EQ(rows.getArguments().at(0), "the statement returns rows: select * from T");
}

TEST(SybaseCatalogue, ListsAndQuestionsQuoteTheirNames) {
  Session ase;
  ase.open();
  ase.server->answers["select name from sysusers where uid != gid"] = {"dbo", "u"};
  std::unique_ptr<SchemaListSqlStatement> schemas(ase.connection->createSchemaListSqlStatement());
  schemas->execute(ase.writer);
  std::vector<std::string> names;
  schemas->getSchemaNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"dbo", "u"}));
  // The quote in the name is doubled, so O'NEIL stays one literal instead of ending the string
  // early.
  EXPECT_EQ(SybaseTableListForSchemaAndTableTypeSqlStatement::buildQuery("O'NEIL", 1),
            "select name from sysobjects where type='U' and uid = all (select uid from sysusers "
            "where name='O''NEIL')");
  EXPECT_NE(SybaseTableListForSchemaAndTableTypeSqlStatement::buildQuery("dbo", 3)
                .find("type='' and"),
            std::string::npos);
  // The trigger questions compare the table part with sysobjects.name and the owner apart.
  SybaseASETableOrganization organization(ase.connection.get(), "dbo.t");
  EXPECT_NE(organization.triggerQuery(true).find(
                "name = ('t') and uid = (select uid from sysusers where name = 'dbo')"),
            std::string::npos);
  EXPECT_NE(organization.indexQuery().find("object_id('dbo.t')"), std::string::npos);
  // The trigger question has three outcomes to keep apart: no row gives 2 for "none", a row gives
  // 1 for "there is one", and 0 stands for a question that could not be answered, as the
  // constraint check below shows.
  ase.server->answers[organization.triggerQuery(true)] = {};
  EXPECT_EQ(organization.hasEnabledInsertTrigger(ase.writer), 2);
  ase.server->answers[organization.triggerQuery(true)] = {"1"};
  EXPECT_EQ(organization.hasEnabledInsertTrigger(ase.writer), 1);
  // Only the first 40 characters of the query serve as the key of this refusal.
  ase.server->refusals[organization.constraintQuery().substr(0, 40)] = "permission denied";
  EXPECT_EQ(organization.hasConstraints(ase.writer), 0);
  // A refused question is not thrown. The call returns 0 and the organization keeps the failure,
  // so the caller can still report the server's text.
  ASSERT_NE(organization.getKeptFailure(), nullptr);
  EXPECT_EQ(organization.getKeptFailure()->getArguments().at(0), "permission denied");

  Session iq("Sybase IQ/12.7.0/x");
  iq.open();
  iq.server->answers["select name from sysuserlist where user_group = 'N'"] = {"u"};
  std::unique_ptr<SchemaListSqlStatement> iqSchemas(iq.connection->createSchemaListSqlStatement());
  iqSchemas->execute(iq.writer);
  // Emptied so that the names of the ASE list cannot mix with those of the IQ list in the
  // comparison.
  names.clear();
  iqSchemas->getSchemaNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"u"}));
  // In a name of three parts the middle one is the owner, so "db.own.Orders" gives own.
  SybaseIQTableOrganization iqOrganization(iq.connection.get(), "db.own.Orders");
  EXPECT_EQ(iqOrganization.getOwner(), "own");
  EXPECT_EQ(iqOrganization.hasEnabledTriggers(iq.writer), 2);
  EXPECT_EQ(SybaseIQTableOrganization::identityQuery("Orders", "own"),
            "Select cname from SYS.SYSCOLUMNS where default_value = 'autoincrement' and "
            "upper(tname) = upper('Orders') and creator ='own'");
}

TEST(SybaseRead, ATableIsDescribedThenReadWholeAndTheEndIsConsumed) {
  for (const char* version : {"Adaptive Server Enterprise/15.0.3/EBF 16548/P", "Sybase IQ/12.7.0/x"}) {
    Session s(version);
    s.open();
    s.server->tables["items"] = charTable({"id", "name"}, 10000);
    // The logon has filled the log already; clearing it makes the counts below concern the read
    // alone.
    s.server->log.clear();
    std::unique_ptr<ReadSqlStatement> reader;
    const std::vector<unsigned char> data = s.readRecords("items", reader);
    // A record is just its two columns of 8 bytes, 16 in all, so 10000 rows make 160000 bytes.
    ASSERT_EQ(data.size(), 10000u * 16) << version;
    // The first, a middle and the last row are compared, which would show a record lost or shifted
    // between buffers. For i = 4999 the record is "5000" and "name1", each filled with blanks to 8
    // bytes, since 4999 % 7 is 1.
    for (int i : {0, 4999, 9999}) {
      const std::string record(reinterpret_cast<const char*>(data.data()) + i * 16, 16);
      std::string id = std::to_string(i + 1);
      id.resize(8, ' ');
      std::string name = "name" + std::to_string(i % 7);
      name.resize(8, ' ');
      EXPECT_EQ(record, id + name) << version << " " << i;
    }
    const auto& log = s.server->log;
    const bool ase = std::string(version).rfind("Adaptive", 0) == 0;
    EXPECT_EQ(s.server->logged("options 5024 1"), ase) << version;
    EXPECT_EQ(s.server->logged("options 5024 0"), ase) << version;
    // IQ runs the query for its description and cancels its rows.
    EXPECT_EQ(s.server->logged("cancel 6000"), !ase) << version;
    // The query runs twice on either server, once to describe the columns and once to fetch the
    // rows.
    EXPECT_EQ(s.server->count("language select  * from items"), 2) << version;
    (void)log;
  }
}

TEST(SybaseRead, ColumnsWithoutClientFormAndTwoIdentitiesAreRefused) {
  Session s;
  s.open();
  FakeTable notes;
  notes.columns = {{"id", 8}, {"body", 16, 4}};  // TEXT
  notes.rows = {{"1", "text"}};
  s.server->tables["notes"] = notes;
  std::unique_ptr<ReadSqlStatement> reader(s.connection->createStatementToRead(false, true));
  reader->setTableName("notes");
  // The refusal comes while the statement is executed, before any record is read, and names the
  // offending column.
  const StatusMessage text = thrown([&] { reader->execute(s.writer); });
  EXPECT_EQ(text.getMessageId(), 2107) << (text.getArguments().empty() ? "" : text.getArguments()[0]);
  EXPECT_EQ(text.getArguments().at(0), "body");

  s.server->tables["T"] = charTable({"A", "B"}, 1);
  SybaseReadSqlStatement identities(s.connection.get(), false);
  identities.setTableName("T");
  // The columns must be described before the identity column can be marked among them. The same
  // description is then completed twice: first with two identity names, which fails, then with
  // one, which must still work after that failure.
  identities.describeColumns(s.writer);
  SybaseASETableOrganization organization(s.connection.get(), "T");
  s.server->answers[organization.identityQuery()] = {"A", "B"};
  const StatusMessage two = thrown([&] { identities.completeColumnDescriptions(s.writer); });
  EXPECT_EQ(two.getMessageId(), 2163);
  s.server->answers[organization.identityQuery()] = {"B"};
  const ColumnList& marked = identities.completeColumnDescriptions(s.writer);
  // Columns are numbered from 1 here, so 1 is A and 2 is B, and just B carries the mark.
  EXPECT_FALSE(marked.getColumnInformation(1).getAttributeFlag());
  EXPECT_TRUE(marked.getColumnInformation(2).getAttributeFlag());
}

TEST(SybaseRead, TheRowCountQuestionByServerKind) {
  Session ase;
  ase.open();
  SybaseReadSqlStatement reader(ase.connection.get(), false);
  reader.setTableName("dbo.orders");
  // The qualified name is taken apart, so that the table and its owner are compared separately.
  EXPECT_NE(reader.rowCountQuery().find("ind.name='orders'"), std::string::npos);
  EXPECT_NE(reader.rowCountQuery().find("usr.name='dbo'"), std::string::npos);
  ase.server->answers[reader.rowCountQuery()] = {"12345"};
  int64_t rows = 0;
  EXPECT_TRUE(reader.getEstimatedRowCount(rows, ase.writer));
  EXPECT_EQ(rows, 12345);
  // Counted in 64 bits: a table of 2^32 rows and more is not cut.
  ase.server->answers[reader.rowCountQuery()] = {"6442450944"};
  EXPECT_TRUE(reader.getEstimatedRowCount(rows, ase.writer));
  EXPECT_EQ(rows, 6442450944);
  SybaseReadSqlStatement unowned(ase.connection.get(), false);
  unowned.setTableName("orders");
  // Without an owner in the table name, the user of the logon, u, is taken as the owner.
  EXPECT_NE(unowned.rowCountQuery().find("usr.name='u'"), std::string::npos);
  // No answer was prepared for this question, and a missing count is told by false instead of an
  // exception.
  EXPECT_FALSE(unowned.getEstimatedRowCount(rows, ase.writer));
  Session iq("Sybase IQ/15.1/x");
  iq.open();
  SybaseReadSqlStatement counting(iq.connection.get(), false);
  counting.setTableName("dbo.orders");
  EXPECT_EQ(counting.rowCountQuery(), "select count(*) from orders");
}

// Reads the source table into records and makes a writer of them.
struct WriteFixture {
  // The records come from a real read, so their layout is the reader's own. T is created empty
  // with the same columns, and the log is cleared last so that it holds just what the write does.
  explicit WriteFixture(int rows, const std::string& version = "") : s(version) {
    s.open();
    s.server->tables["src"] = charTable({"A", "B"}, rows);
    data = s.readRecords("src", reader);
    s.server->tables["T"] = charTable({"A", "B"}, 0);
    s.server->log.clear();
  }
  template <typename Statement>
  void attach(Statement* statement) {
    statement->setRecordDescriptor(reader->getRecordDescriptor());
    statement->setRecordLayout(reader->getRecordLayout());
  }
  // The interval goes with mode 2 only, as 10; the other modes get 0. The arguments are in another
  // order than those of createStatementToWrite, which takes the direct path and the disposition
  // first.
  std::unique_ptr<WriteSqlStatement> writer(int32_t mode = 0, int32_t errorSetting = 0,
                                            int32_t directPath = 0, int32_t disposition = 0) {
    std::unique_ptr<WriteSqlStatement> made(
        s.connection->createStatementToWrite(directPath, disposition));
    attach(made.get());
    made->setCommitModeAndInterval(mode, mode == 2 ? 10 : 0);
    made->setCommitOption(errorSetting);
    return made;
  }
  // The order is fixed: the records are written, endWriting finishes what is still pending, and
  // close comes last. The result is the count that writeRecords gave.
  uint64_t write(WriteSqlStatement& statement) {
    const uint64_t n =
        statement.writeRecords(data.data(), static_cast<uint32_t>(data.size()), s.writer);
    statement.endWriting(s.writer);
    statement.close();
    return n;
  }
  Session s;
  // Declared after the session, the reader is destroyed before the connection that made it.
  std::unique_ptr<ReadSqlStatement> reader;
  std::vector<unsigned char> data;
};

TEST(SybaseWrite, APreparedInsertWritesEveryRecord) {
  WriteFixture f(5);
  auto statement = f.writer();
  statement->setTableNameAndColumns("T", {"A", "B"});
  EXPECT_EQ(statement->getSqlText(), "insert  into T (A, B) values (?, ?)");
  statement->execute(f.s.writer);
  EXPECT_TRUE(f.s.server->logged("prepare id0 insert  into T (A, B) values (?, ?)"));
  EXPECT_EQ(f.write(*statement), 5u);
  const auto& rows = f.s.server->tables["T"].rows;
  ASSERT_EQ(rows.size(), 5u);
  // The values arrive filled with blanks to 8 characters, as they stand in the fixed-length record
  // fields.
  EXPECT_EQ(rows[2], (std::vector<std::string>{"3       ", "B2      "}));
  EXPECT_EQ(f.s.server->count("dynamic 718 id0"), 1) << "the parameters are bound once";
  EXPECT_TRUE(f.s.server->logged("dynamic 711 id0"));
}

TEST(SybaseWrite, CommitModesAndTheErrorSettingChooseChainedMode) {
  // In mode 0 the error setting decides, and of 0, 1 and 2 just 1 turns chained mode on. Modes 1
  // and 2 turn it on even with the error setting 0, since they commit for themselves.
  const struct {
    int32_t mode;
    int32_t errorSetting;
    const char* text;
  } cases[] = {
      {0, 1, "language set chained on"},
      {0, 0, "language set chained off"},
      {0, 2, "language set chained off"},
      {1, 0, "language set chained on"},
      {2, 0, "language set chained on"},
  };
  for (const auto& c : cases) {
    WriteFixture f(1);
    auto statement = f.writer(c.mode, c.errorSetting);
    statement->setTableNameAndColumns("T", {"A", "B"});
    statement->execute(f.s.writer);
    EXPECT_TRUE(f.s.server->logged(c.text)) << c.mode << "/" << c.errorSetting;
    // The expected value is derived from the text: chained mode off means that each statement
    // commits on its own.
    EXPECT_EQ(statement->isAutoCommit(), std::string(c.text).find("off") != std::string::npos);
  }
}

TEST(SybaseWrite, ProcedureCallsAreFoundByTheirFirstWord) {
  // The first word must be EXEC or EXECUTE as a whole, in any case and after any blanks, so
  // "EXECP" and "executes x" are plain SQL. The name ends at the next blank and keeps its
  // qualifiers, as "db..P" shows.
  const struct {
    const char* text;
    const char* name;  // null: plain SQL
  } cases[] = {
      {"EXEC P", "P"},           {"exec P @a = ?", "P"},   {"  Execute db..P", "db..P"},
      {"executes x", nullptr},   {"EXECP", nullptr},       {"insert into T values (?)", nullptr},
  };
  for (const auto& c : cases) {
    std::string name;
    EXPECT_EQ(SybaseWriteSqlStatement::findProcedureName(c.text, name), c.name != nullptr)
        << c.text;
    if (c.name != nullptr) {
      EXPECT_EQ(name, c.name) << c.text;
    }
  }
  WriteFixture f(3);
  SybaseStoredProcedure probe("P", nullptr, f.s.connection.get());
  f.s.server->answers[probe.existenceQuery()] = {"1"};
  // The parameter query answers @a and @b as inputs (status2 1) of CHAR(8).
  FakeTable parameters;
  for (const char* column : {"name", "type", "usertype", "length", "prec", "scale", "status",
                             "status2"}) {
    parameters.columns.push_back({column, 32});
  }
  parameters.rows = {{"@a", "47", "1", "8", "0", "0", "0", "1"},
                     {"@b", "47", "1", "8", "0", "0", "0", "1"},
                     {"@out", "56", "7", "4", "0", "0", "0", "2"}};
  f.s.server->tableAnswers[probe.parameterQuery()] = parameters;
  auto statement = f.writer();
  statement->setSqlText("EXEC P");
  statement->execute(f.s.writer);
  EXPECT_TRUE(f.s.server->logged("rpc P 189"));
  EXPECT_EQ(f.write(*statement), 3u);
  EXPECT_TRUE(f.s.server->logged("call P [1       ] [B0      ] [<none>]"));
  EXPECT_FALSE(f.s.server->logged("prepare id0 EXEC P"));
  std::vector<SybaseStoredProcedure::Parameter> described;
  static_cast<SybaseWriteSqlStatement*>(statement.get())->getProcedure()->getParameterFormats(
      described);
  ASSERT_EQ(described.size(), 3u);
  EXPECT_FALSE(described[2].input);
}

// The server may name a parameter with up to 256 bytes; the description's name field holds
// 132, so a longer name is cut to it and nothing is written past the field.
TEST(SybaseWrite, AParameterNameLongerThanTheDescriptionsFieldIsCut) {
  WriteFixture f(1);
  SybaseStoredProcedure probe("P", nullptr, f.s.connection.get());
  f.s.server->answers[probe.existenceQuery()] = {"1"};
  FakeTable parameters;
  for (const char* column : {"name", "type", "usertype", "length", "prec", "scale", "status",
                             "status2"}) {
    // The name column needs the larger width because the name built below has 1 + 255 = 256
    // characters.
    parameters.columns.push_back({column, std::string(column) == "name" ? 256 : 32});
  }
  const std::string name = "@" + std::string(255, 'n');
  parameters.rows = {{name, "47", "1", "8", "0", "0", "0", "1"},
                     {"@b", "47", "1", "8", "0", "0", "0", "1"}};
  f.s.server->tableAnswers[probe.parameterQuery()] = parameters;
  auto statement = f.writer();
  statement->setSqlText("EXEC P");
  statement->execute(f.s.writer);
  std::vector<SybaseStoredProcedure::Parameter> described;
  static_cast<SybaseWriteSqlStatement*>(statement.get())->getProcedure()->getParameterFormats(
      described);
  ASSERT_EQ(described.size(), 2u);
  EXPECT_EQ(described[0].format.nameLength, sybase::kMaxName);
  // The field is compared by its length and not as zero-terminated text, because the cut name
  // takes up all kMaxName characters.
  EXPECT_EQ(std::string(described[0].format.name, sybase::kMaxName), name.substr(0, 132));
}

TEST(SybaseWrite, FailedRowsAreRejectedAndPrintsAreInformation) {
  WriteFixture f(4);
  // One row fails and another is stored although its trigger prints a text. Of four records three
  // must be loaded and one rejected, so a print must not count as a failure.
  f.s.server->rowFailures[2] = "Attempt to insert duplicate key row in object 'T'";
  f.s.server->rowWarnings[3] = "a trigger printed this";
  auto statement = f.writer();
  statement->setTableNameAndColumns("T", {"A", "B"});
  statement->execute(f.s.writer);
  // Drops what execute reported, so that the counts below concern the writing of the rows.
  f.s.writer.messages.clear();
  EXPECT_EQ(f.write(*statement), 3u);
  EXPECT_EQ(statement->getLoadedRowCount(), 3u);
  EXPECT_EQ(statement->getRejectedRowCount(), 1u);
  EXPECT_EQ(f.s.server->tables["T"].rows.size(), 3u);
  int rejected = 0;
  int information = 0;
  for (const StatusMessage& m : f.s.writer.messages) {
    // A rejected row is reported as 2046, and the server's own text hangs on it as an associated
    // message.
    if (m.getMessageId() == 2046) {
      ++rejected;
      ASSERT_FALSE(m.getAssociatedMessages().empty());
      EXPECT_EQ(m.getAssociatedMessages()[0]->getArguments().at(0),
                "Attempt to insert duplicate key row in object 'T'");
    }
    // A print uses the same id as a failure, 2163; the severity of 0 is what tells it apart as
    // information.
    if (m.getMessageId() == 2163 && m.getSeverity() == 0) {
      ++information;
      EXPECT_EQ(m.getArguments().at(0), "a trigger printed this");
    }
  }
  EXPECT_EQ(rejected, 1);
  EXPECT_EQ(information, 1);
}

TEST(SybaseWrite, ARefusedTruncateIsReportedAndReplacedByADelete) {
  WriteFixture f(2);
  f.s.server->tables["T"].rows = {{"old", "row"}};
  f.s.server->refusals["truncate table T"] = "TRUNCATE TABLE permission denied on object T";
  // The last argument, disposition 2, is what makes prepareTarget try the truncate.
  auto statement = f.writer(0, 0, 0, 2);
  statement->setTableNameAndColumns("T", {"A", "B"});
  statement->execute(f.s.writer);
  statement->prepareTarget(f.s.writer);
  EXPECT_TRUE(f.s.server->logged("language delete from T"));
  bool reported = false;
  for (const StatusMessage& m : f.s.writer.messages) {
    if (m.getMessageId() != 2184) continue;
    reported = true;
    EXPECT_EQ(m.getSeverity(), 0);
    EXPECT_EQ(m.getArguments(), (std::vector<std::string>{"T", "syb"}));
  }
  EXPECT_TRUE(reported);
  EXPECT_EQ(f.write(*statement), 2u);
  // Two rows and not three: the old row is gone, so the delete really replaced the refused
  // truncate.
  EXPECT_EQ(f.s.server->tables["T"].rows.size(), 2u);
}

TEST(SybaseWrite, AValueThatFailsItsConversionIsRejectedNotSent) {
  Session s;
  s.open();
  // NUMERIC(10,2) values read as texts; written back, the stand-in client's conversion fails
  // every value.
  FakeTable source;
  source.columns = {{"A", 12, 16, 10, 2}, {"B", 8}};
  source.rows = {{"1.50", "x"}, {"-2.25", "y"}, {"3", "z"}};
  s.server->tables["nsrc"] = source;
  std::unique_ptr<ReadSqlStatement> reader;
  const std::vector<unsigned char> data = s.readRecords("nsrc", reader);
  ASSERT_FALSE(data.empty());
  s.server->tables["N"].columns = source.columns;
  std::unique_ptr<WriteSqlStatement> statement(s.connection->createStatementToWrite(0, 0));
  statement->setRecordDescriptor(reader->getRecordDescriptor());
  statement->setRecordLayout(reader->getRecordLayout());
  statement->setTableNameAndColumns("N", {"A", "B"});
  // The failures belong to the single values, so execute itself must succeed. Should it throw, the
  // message id is shown and the test ends here.
  try {
    statement->execute(s.writer);
  } catch (const AbstractExceptionWithStatus& e) {
    FAIL() << e.getStatusMessage().getMessageId();
  }
  const uint64_t written =
      statement->writeRecords(data.data(), static_cast<uint32_t>(data.size()), s.writer);
  statement->endWriting(s.writer);
  statement->close();
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(statement->getRejectedRowCount(), 3u);
  EXPECT_TRUE(s.server->tables["N"].rows.empty());
  // No insert reached the server, which proves that the rows were rejected on the client side and
  // not refused by the server.
  EXPECT_EQ(s.server->executions, 0);
}

TEST(SybaseBulkCopy, AFailedBatchIsRetriedRowByRow) {
  WriteFixture f(100);
  // This is the first column of the 37th row, filled with blanks to the 8 characters it has in the
  // record.
  f.s.server->bulkRejectedValue = "37      ";
  auto statement = f.writer(0, 0, 2);
  auto* bulk = dynamic_cast<SybaseBulkCopyWriteSqlStatement*>(statement.get());
  ASSERT_NE(bulk, nullptr);
  statement->setTableNameAndColumns("T", {"A", "B"});
  statement->execute(f.s.writer);
  EXPECT_TRUE(bulk->isBulkCopyOpen());
  statement->prepareTarget(f.s.writer);
  f.s.writer.messages.clear();
  EXPECT_EQ(f.write(*statement), 99u);
  EXPECT_EQ(f.s.server->tables["T"].rows.size(), 99u);
  EXPECT_EQ(statement->getRejectedRowCount(), 1u);
  EXPECT_TRUE(f.s.server->logged("blk_rowxfer 100"));
  // The batch of 100 fails because of one row, so all 100 are sent again one by one: 99 are stored
  // and just the 37th is rejected.
  EXPECT_EQ(f.s.server->count("blk_rowxfer 1"), 100);
  // The failed batch is not reported by itself; the one message belongs to the row that failed
  // again on its own.
  ASSERT_EQ(f.s.writer.messages.size(), 1u);
  const StatusMessage& m = f.s.writer.messages[0];
  EXPECT_EQ(m.getMessageId(), 2046);
  ASSERT_FALSE(m.getAssociatedMessages().empty());
  EXPECT_EQ(m.getAssociatedMessages()[0]->getMessageId(), 2163);
  EXPECT_EQ(m.getAssociatedMessages()[0]->getArguments().at(0),
            "Check constraint violation occurred.");
  // No table check for direct path 2.
  for (const auto& line : f.s.server->log) EXPECT_EQ(line.find("sysstat2"), std::string::npos);
}

TEST(SybaseBulkCopy, AnInsertTriggerOrACommitIntervalFallsBackToInserts) {
  const struct {
    const char* name;
    int32_t directPath;
    int32_t mode;
    bool trigger;
    // The ids expected as associated messages of 2089, in this order: 2120 for the trigger, 2884
    // for a commit mode other than 0.
    std::vector<int> reasons;
  } cases[] = {
      {"insert trigger", 1, 0, true, {2120}},
      {"commit interval", 2, 2, false, {2884}},
      {"both", 1, 1, true, {2120, 2884}},
  };
  for (const auto& c : cases) {
    WriteFixture f(5);
    SybaseASETableOrganization organization(f.s.connection.get(), "T");
    // No constraints are found, so a trigger is the one thing about the table that can rule out
    // bulk copy.
    f.s.server->answers[organization.constraintQuery()] = {};
    f.s.server->answers[organization.triggerQuery(true)] =
        c.trigger ? std::vector<std::string>{"1"} : std::vector<std::string>{};
    auto statement = f.writer(c.mode, 0, c.directPath);
    statement->setTableNameAndColumns("T", {"A", "B"});
    statement->execute(f.s.writer);
    auto* bulk = dynamic_cast<SybaseBulkCopyWriteSqlStatement*>(statement.get());
    // The fallback shows in the statement's own state: the direct path is back to 0 and the
    // binding buffer holds a single record.
    EXPECT_EQ(bulk->getDirectPath(), 0) << c.name;
    EXPECT_EQ(statement->getBindingBufferRecordCount(), 1) << c.name;
    ASSERT_FALSE(f.s.writer.messages.empty()) << c.name;
    // The reference points into the writer's vector, so it has to be read before the write below,
    // which may add messages and move them.
    const StatusMessage& m = f.s.writer.messages.back();
    EXPECT_EQ(m.getMessageId(), 2089) << c.name;
    EXPECT_EQ(m.getSeverity(), 0) << c.name;
    std::vector<int> reasons;
    for (const StatusMessage* a : m.getAssociatedMessages()) reasons.push_back(a->getMessageId());
    EXPECT_EQ(reasons, c.reasons) << c.name;
    EXPECT_EQ(f.write(*statement), 5u) << c.name;
    EXPECT_EQ(f.s.server->executions, 5) << c.name;
    // The decision falls before bulk copy is started, so nothing was allocated for it.
    EXPECT_FALSE(f.s.server->logged("blk_alloc 12500")) << c.name;
  }
  // A refused opening: 2089 with 2188, then inserts.
  WriteFixture refused(2);
  // Here nothing speaks against bulk copy until its start fails, so 2188 is the only reason given
  // and both rows still arrive by insert.
  refused.s.server->failures["initializeBulkCopy"] = 0;
  auto statement = refused.writer(0, 0, 2);
  statement->setTableNameAndColumns("T", {"A", "B"});
  statement->execute(refused.s.writer);
  const StatusMessage& m = refused.s.writer.messages.back();
  EXPECT_EQ(m.getMessageId(), 2089);
  ASSERT_EQ(m.getAssociatedMessages().size(), 1u);
  EXPECT_EQ(m.getAssociatedMessages()[0]->getMessageId(), 2188);
  EXPECT_EQ(refused.write(*statement), 2u);
}

}  // namespace TALVANE_UNITY_ID
