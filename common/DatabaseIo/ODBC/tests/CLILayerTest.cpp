// The checked call-level layer over wrapper objects made by the test: the result check, the
// options of a data source's driver section, and who releases the wrapper's objects.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/DatabaseIo/ODBC/CLIConnectionWithExceptions.h"
#include "common/DatabaseIo/ODBC/CLIEnvironmentWithExceptions.h"
#include "common/DatabaseIo/ODBC/CLIErrorReporterWithExceptions.h"
#include "common/DatabaseIo/ODBC/CLIStatementWithExceptions.h"
#include "common/DatabaseIo/ODBC/OdbcLOBObject.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace TALVANE_UNITY_ID {

// Counts of the objects the fakes handed out and got back.
class FakeStatement;

// The fakes hold this struct by reference, so a test declares it before the environment that owns
// them; it then still exists when the last destructor counts. lastStatement is not cleared on
// release, so it may be used only while that statement lives.
struct Ledger {
  FakeStatement* lastStatement = nullptr;  // the last one made
  int connectionsMade = 0;
  int connectionsReleased = 0;
  int statementsMade = 0;
  int statementsReleased = 0;
};

// A null answer stands for success throughout the fakes, since checkResult turns a null record
// into 0. Most calls here answer null and leave their output arguments as the caller set them, so
// a test can rely only on the outputs that a method visibly fills.
class FakeStatement : public CLIStatementObject {
 public:
  explicit FakeStatement(Ledger& ledger) : ledger_(ledger) {}
  void initializeStatement() override {}
  void prepareForReading() override {}
  CLIErrorInformation* getTypeInfo(std::map<std::string, CLITypeDescription>&) override {
    return nullptr;
  }
  CLIErrorInformation* describeColumns(std::vector<CLIColumnDescription>&) override {
    return nullptr;
  }
  CLIErrorInformation* describeParameters(std::vector<CLIColumnDescription>&, int32_t&) override {
    return nullptr;
  }
  CLIErrorInformation* getTypeInfoNumber(int32_t, int64_t&) override { return nullptr; }
  CLIErrorInformation* getTypeInfoOptionalNumber(int32_t, bool&, int32_t&) override {
    return nullptr;
  }
  CLIErrorInformation* getTypeInfoFlag(int32_t, bool&) override { return nullptr; }
  CLIErrorInformation* listTables(const std::string&, int32_t, std::vector<std::string>&,
                                  bool) override {
    return nullptr;
  }
  CLIErrorInformation* listSchemas(std::vector<std::string>& names) override {
    ++schemaListings;
    // Appends without clearing the list, as a wrapper might. A caller that finds "public" twice
    // has therefore listed twice into the same vector.
    names.push_back("public");
    return nullptr;
  }
  CLIErrorInformation* setRowArray(int64_t, int64_t, int64_t&, bool&) override { return nullptr; }
  CLIErrorInformation* setParameterArray(int64_t, int64_t, bool&) override { return nullptr; }
  CLIErrorInformation* getTableCardinality(const std::string&, const std::string&, int32_t&,
                                           bool&) override {
    return nullptr;
  }
  CLIErrorInformation* negotiateParameterRows(int64_t, int64_t&) override { return nullptr; }
  CLIErrorInformation* setParameterRowCount(int64_t) override { return nullptr; }
  CLIErrorInformation* setDescribeMode(int32_t) override { return nullptr; }
  CLIErrorInformation* resetParameterArrayState() override { return nullptr; }
  CLIErrorInformation* prepareParameterArrayStatus(int64_t) override { return nullptr; }
  CLIErrorInformation* isParameterRowProcessed(int64_t, bool&) override { return nullptr; }
  CLIErrorInformation* setParameterBindOffset(int64_t) override { return nullptr; }
  CLIErrorInformation* beginParameterExecution() override { return nullptr; }
  CLIErrorInformation* getRowCount(int64_t&) override { return nullptr; }
  CLIErrorInformation* setStatementLimit(int64_t) override { return nullptr; }
  CLIErrorInformation* fetch(int64_t&) override { return nullptr; }
  CLIErrorInformation* bindColumn(int32_t, int32_t, void*, int64_t, void*) override {
    return nullptr;
  }
  CLIErrorInformation* bindParameter(int32_t, int32_t, int32_t, int64_t, int32_t, void*, int64_t,
                                     void*) override {
    return nullptr;
  }
  CLIErrorInformation* prepare(const std::string&) override { return nullptr; }
  // The first execution waits for data and also answers a record, which must not leak.
  CLIErrorInformation* execute(bool& needsData) override {
    // Both answers are given at once on purpose. A record of code 2 would raise an exception in a
    // checked call, so the 3 that the statement test expects shows that the request for data is
    // looked at before the record.
    needsData = true;
    auto* record = new CLIErrorInformation();
    record->resultCode = 2;
    return record;
  }
  CLIErrorInformation* executeDirect(const std::string&) override { return nullptr; }
  CLIErrorInformation* closeCursor() override { return nullptr; }
  void getDiagnosticText(std::string& text) override { text = "diagnostic"; }
  int32_t getNativeError() override { return 7; }
  void getSqlState(std::string& state) override { state = "23505"; }
  CLIErrorInformation* getDataExtensions(int32_t&, bool&, bool&, bool&) override {
    return nullptr;
  }
  // Answers the scripted lengths one after another (0 when they are used up).
  CLIErrorInformation* getData(int32_t, int32_t, void* buffer, int64_t size, int64_t& length,
                               bool& isNull) override {
    isNull = false;
    // The script position moves on with every call and is not reset when a large object is opened
    // again. With lengths {32768, 100} the third call and those after it answer 0, which the copy
    // test uses to get an empty value.
    length = nextLength < pieceLengths.size() ? pieceLengths[nextLength++] : 0;
    // The scripted length is reported unchanged, but the fill stops at the caller's size, so a
    // script may name a length beyond the buffer without writing past its end.
    if (length > 0) std::memset(buffer, 'x', static_cast<size_t>(std::min(length, size)));
    return nullptr;
  }
  CLIErrorInformation* putData(const void*, int64_t size) override {
    // Keeps the size of the piece and not its bytes. An empty piece leaves an entry of 0, which
    // tells a value sent as empty from a value for which nothing was sent.
    sentPieces.push_back(size);
    return nullptr;
  }
  // Set by the test before the reads begin; one entry is used per getData call.
  std::vector<int64_t> pieceLengths;
  size_t nextLength = 0;
  std::vector<int64_t> sentPieces;
  CLIErrorInformation* paramData(int64_t, bool& needsData) override {
    // Says that no further parameter waits for data, so a loop that sends values piece by piece
    // ends after the first answer.
    needsData = false;
    return nullptr;
  }
  CLIErrorInformation* useLoadInterface(const std::string&) override { return nullptr; }
  CLIErrorInformation* endLoad() override { return nullptr; }
  CLIErrorInformation* abortLoad() override { return nullptr; }
  CLIErrorInformation* getLoadRowCounts(int64_t&, int64_t&) override { return nullptr; }
  CLIErrorInformation* getLoadStatistics(int64_t&, int64_t&, int64_t&, int64_t&, int64_t&,
                                         int64_t&) override {
    return nullptr;
  }
  // The release is counted in the destructor, so it is seen whichever path deletes the object.
  // This is why releaseStatementObject does not count; counting there too would give two releases
  // for one statement.
  ~FakeStatement() override { ++ledger_.statementsReleased; }
  int schemaListings = 0;

 private:
  Ledger& ledger_;
};

class FakeConnection : public CLIConnectionObject {
 public:
  explicit FakeConnection(Ledger& ledger) : ledger_(ledger) {}
  CLIErrorInformation* allocate() override { return nullptr; }
  // A wrong password answers the driver's status record.
  CLIErrorInformation* connect(const std::string&, const std::string&,
                               const std::string& password) override {
    // The password alone decides the result; the data source and the user are ignored. Nothing is
    // remembered either, so the other calls work the same before, after or without a logon.
    if (password == "secret") return nullptr;
    auto* record = new CLIErrorInformation();
    record->messageNumber = 1163;
    // Code 2 is the one checkResult turns into an ExceptionWithStatus when it may throw. The
    // message number and argument set here are what the failed logon test finds in that exception.
    record->resultCode = 2;
    record->messageArgument = "28P01: password authentication failed for user \"talvane\"";
    return record;
  }
  CLIErrorInformation* isDriverVersionSupported(bool& supported) override {
    supported = true;
    return nullptr;
  }
  CLIErrorInformation* getIdentifierQuote(std::string& quote) override {
    quote = "\"";
    return nullptr;
  }
  CLIErrorInformation* getDbmsProductName(std::string& name) override {
    name = "PostgreSQL";
    return nullptr;
  }
  CLIErrorInformation* supportsRowStatus(bool&) override { return nullptr; }
  CLIErrorInformation* supportsSchemas(bool&) override { return nullptr; }
  CLIErrorInformation* supportsParameterArrays(bool&) override { return nullptr; }
  CLIErrorInformation* setAutoCommitOff() override { return nullptr; }
  CLIErrorInformation* setAutoCommitOn() override { return nullptr; }
  CLIErrorInformation* getCapabilityFlagA(bool&) override { return nullptr; }
  CLIErrorInformation* getCapabilityFlagB(bool&) override { return nullptr; }
  CLIStatementObject* createStatementObject() override {
    ++ledger_.statementsMade;
    // Remembered so that a test can reach the fake behind a checked statement, to script its
    // lengths or read the sizes sent. The next statement made replaces it.
    ledger_.lastStatement = new FakeStatement(ledger_);
    return ledger_.lastStatement;
  }
  void releaseStatementObject(CLIStatementObject* statement) override { delete statement; }
  CLIErrorInformation* commit() override { return nullptr; }
  CLIErrorInformation* rollback() override { return nullptr; }
  CLIErrorInformation* getCapabilityFlagC(bool&) override { return nullptr; }
  bool isRestrictedDb2Server() override { return false; }
  CLIErrorInformation* getFirstVersionText(std::string&) override { return nullptr; }
  CLIErrorInformation* getSecondVersionText(std::string&) override { return nullptr; }
  CLIErrorInformation* getCodePage(int32_t&) override { return nullptr; }
  CLIErrorInformation* getWrapperDbmsName(std::string& name) override {
    name = "ODBC";
    return nullptr;
  }
  CLIErrorInformation* getUserName(std::string&) override { return nullptr; }
  CLIErrorInformation* getCatalogName(std::string&) override { return nullptr; }

 private:
  Ledger& ledger_;
};

class FakeEnvironment : public CLIEnvironmentObject {
 public:
  explicit FakeEnvironment(Ledger& ledger) : ledger_(ledger) {}
  CLIErrorInformation* initialize() override { return nullptr; }
  CLIErrorInformation* getDataSources(std::vector<CLIDataSourceEntry>& entries) override {
    entries = dataSources;
    return nullptr;
  }
  CLIErrorInformation* getSqlLenSize(int32_t& size) override {
    size = 8;
    return nullptr;
  }
  CLIErrorInformation* queryEnvironmentValue(uint32_t&, int32_t, int32_t, int32_t,
                                             int32_t) override {
    return nullptr;
  }
  uint32_t getErrorMessageNumber() override { return 1163; }
  CLIConnectionObject* createConnection() override {
    ++ledger_.connectionsMade;
    return new FakeConnection(ledger_);
  }
  void deleteConnection(CLIConnectionObject* connection) override {
    // Counted here and not in the connection's destructor, so a connection that is deleted without
    // going back through its environment shows up as a difference between made and released.
    ++ledger_.connectionsReleased;
    delete connection;
  }
  CLIErrorInformation* queryDriverValue(int32_t&, int32_t, int32_t) override { return nullptr; }
  CLIErrorInformation* getDriverSections(std::vector<CLIDriverSection>& out) override {
    // Hands out a copy on each call, so a test can change the sections between two lookups and see
    // whether the layer asks again.
    out = sections;
    return nullptr;
  }
  std::vector<CLIDataSourceEntry> dataSources;
  std::vector<CLIDriverSection> sections;

 private:
  Ledger& ledger_;
};

// Makes a result record on the heap for the check. The tests pass it straight into checkResult and
// keep no pointer, so the check has to take it over.
CLIErrorInformation* record(int32_t kind, int32_t code, int32_t number = 1163,
                            const char* argument = "") {
  auto* r = new CLIErrorInformation();
  r->kind = kind;
  r->resultCode = code;
  r->messageNumber = number;
  r->messageArgument = argument;
  // The path has a directory in front so that the test can see it cut off: the exception names
  // "Statement.cpp", and the line arrives as the text "412".
  r->sourceFile = "wrapper/Statement.cpp";
  r->line = 412;
  return r;
}

// Covers the ways a record can end: null gives 0, code 1 is returned even when throwing is
// allowed, code 2 is returned or thrown depending on the second argument, and a record that
// carries code 0 is an unexpected condition with an exception type of its own.
TEST(CLIErrorReporter, CodesAndExceptionsOfTheResultRecords) {
  using Check = CLIErrorReporterWithExceptions;
  EXPECT_EQ(Check::checkResult(nullptr, true), 0u);
  EXPECT_EQ(Check::checkResult(record(0, 1), true), 1u);  // handled by the caller: no throw
  EXPECT_EQ(Check::checkResult(record(0, 2), false), 2u);
  EXPECT_EQ(Check::checkResult(record(1, 2), false), 2u);  // the kind is not looked at
  try {
    Check::checkResult(record(0, 2, 2185, "SQL0803N duplicate key"), true);
    FAIL() << "no exception";
  } catch (const ExceptionWithStatus& e) {
    const StatusMessage message = e.getStatusMessage();
    EXPECT_EQ(message.getMessageId(), 2185);
    EXPECT_EQ(message.getSeverity(), 2);
    ASSERT_EQ(message.getArguments().size(), 1u);
    EXPECT_EQ(message.getArguments()[0], "SQL0803N duplicate key");
  }
  try {
    // A success should come as a null pointer, so a record with code 0 contradicts itself. It
    // raises message 1326 with the place taken from the record, in place of the record's own
    // number 1163.
    Check::checkResult(record(1, 0), true);
    FAIL() << "no exception";
  } catch (const RuntimeExceptionWithStatus& e) {
    const StatusMessage message = e.getStatusMessage();
    EXPECT_EQ(message.getMessageId(), 1326);
    ASSERT_EQ(message.getArguments().size(), 3u);
    EXPECT_EQ(message.getArguments()[0], "unexpected condition");
    EXPECT_EQ(message.getArguments()[1], "Statement.cpp");
    EXPECT_EQ(message.getArguments()[2], "412");
  }
}

TEST(CLIEnvironment, FindKeyValueTakesTheFirstLineOfTheKeyTrimmed) {
  struct Case {
    std::vector<std::string> lines;
    const char* key;
    bool found;
    const char* value;
  };
  // The rows show that keys match without regard to case, that blanks and tabs around key and
  // value are dropped, and that the first of two lines wins (8, not 4). In the third row the value
  // is "TLVSQLLEN" as the line spells it, not the lower-case key that was asked for.
  const Case cases[] = {
      {{"Driver = /usr/lib/psqlodbcw.so "}, "driver", true, "/usr/lib/psqlodbcw.so"},
      {{"TLVSQLLEN\t=\t8", "TLVSQLLEN=4"}, "TLVSQLLEN", true, "8"},
      {{"", "=", "TLVSQLLEN"}, "tlvsqllen", true, "TLVSQLLEN"},  // a key alone gives the key
      {{"TLVSQLLEN =  "}, "TLVSQLLEN", true, ""},
      {{"Setup = x"}, "Driver", false, "unchanged"},
  };
  for (const Case& c : cases) {
    // A marker that no line contains. It proves that a key that is not found leaves the caller's
    // value alone, which differs from a key found with nothing after its equals sign.
    std::string value = "unchanged";
    EXPECT_EQ(CLIEnvironmentWithExceptions::findKeyValue(c.lines, c.key, value), c.found)
        << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
}

TEST(CLIEnvironment, DataSourceOptionsFromTheDriverSection) {
  struct Case {
    const char* line;   // the option line of the data source's section ("" none)
    // 0 means that no length was chosen: the option is absent or has nothing after its equals
    // sign. The lengths the rows accept are 4 and 8; 3, 9 and the half-numeric "8x" are refused.
    int32_t sqlLen;     // -1: message 2938
    // Stays true unless the option says no. "no", " N " and "False" switch it off, so case and
    // blanks do not matter, but "0" is not taken as a no.
    bool builtIn;
  };
  const Case cases[] = {
      {"TLVSQLLEN = 8", 8, true},        {"TLVSQLLEN=4", 4, true},
      {"TLVSQLLEN=3", -1, true},         {"TLVSQLLEN=9", -1, true},
      {"TLVSQLLEN=8x", -1, true},        {"TLVSQLLEN=", 0, true},
      {"", 0, true},                     {"TLVODBCDRIVERMANAGER=no", 0, false},
      {"TLVODBCDRIVERMANAGER= N ", 0, false}, {"TLVODBCDRIVERMANAGER=False", 0, false},
      {"TLVODBCDRIVERMANAGER=0", 0, true},
  };
  for (const Case& c : cases) {
    Ledger ledger;
    // The environment owns the fake and deletes it through the function passed with it. The raw
    // pointer is kept just to fill in the sections and is valid as long as the environment is.
    auto* fake = new FakeEnvironment(ledger);
    // The wanted section is placed second, so taking the first section without comparing names
    // would miss the option line.
    fake->sections = {{"Other", {"Driver=/lib/other.so"}},
                      {"PostgreSQL Unicode", {"Driver=/lib/psqlodbcw.so", c.line}}};
    CLIEnvironmentWithExceptions environment(
        fake, [](void* object) { delete static_cast<CLIEnvironmentObject*>(object); });
    // The blank and the tab around the description must be trimmed before it can match the section
    // "PostgreSQL Unicode".
    const CLIDataSourceEntry entry{"pgtest", " PostgreSQL Unicode\t"};
    if (c.sqlLen < 0) {
      try {
        environment.getSqlLenOption(entry);
        ADD_FAILURE() << c.line;
      } catch (const ExceptionWithStatus& e) {
        EXPECT_EQ(e.getStatusMessage().getMessageId(), 2938) << c.line;
      }
    } else {
      EXPECT_EQ(environment.getSqlLenOption(entry), c.sqlLen) << c.line;
    }
    // Asked for the refused lengths as well: a bad TLVSQLLEN must not disturb the reading of the
    // other option.
    EXPECT_EQ(environment.useBuiltInDriverManager(entry), c.builtIn) << c.line;
  }
}

TEST(CLIEnvironment, ASectionIsFoundByNameBeforeByItsDriverPath) {
  Ledger ledger;
  auto* fake = new FakeEnvironment(ledger);
  // The three sections share one driver path but give different options, so the number answered
  // tells which section was picked: utf32 gives 4 and utf16 gives 1.
  fake->sections = {{"A", {"Driver=/lib/psqlodbcw.so", "UnicodeTranslationOption=utf32"}},
                    {"/lib/psqlodbcw.so", {"UnicodeTranslationOption=utf16"}},
                    {"B", {"Driver=/lib/psqlodbcw.so", "UnicodeTranslationOption=utf8"}}};
  CLIEnvironmentWithExceptions environment(
      fake, [](void* object) { delete static_cast<CLIEnvironmentObject*>(object); });
  // The section named as the description wins over an earlier one whose Driver line matches.
  EXPECT_EQ(environment.getUnicodeTranslationOption({"n", "/lib/psqlodbcw.so"}), 1);
  // Takes away the section that matched by name, leaving A and B, which both match by their Driver
  // line. The first of them, A, wins and gives 4. The change is seen only because the sections are
  // fetched again for the second lookup.
  fake->sections.erase(fake->sections.begin() + 1);
  EXPECT_EQ(environment.getUnicodeTranslationOption({"n", "/lib/psqlodbcw.so"}), 4);
  // No section: 2939 with the data source's name, whichever key is asked.
  for (const char* key : {"TLVSQLLEN", "TLVODBCDRIVERMANAGER", "UnicodeTranslationOption"}) {
    std::string value;
    try {
      environment.getDataSourceOption({"nosection", "/lib/unknown.so"}, key, value);
      ADD_FAILURE() << key;
    } catch (const ExceptionWithStatus& e) {
      EXPECT_EQ(e.getStatusMessage().getMessageId(), 2939);
      EXPECT_EQ(e.getStatusMessage().getArguments().at(0), "nosection");
    }
  }
}

TEST(CLIStatement, AStatementOnItsOwnLogonTakesTheLogonWithIt) {
  Ledger ledger;
  {
    CLIEnvironmentWithExceptions environment(
        new FakeEnvironment(ledger),
        [](void* object) { delete static_cast<CLIEnvironmentObject*>(object); });
    // Held as a plain pointer because the statement made below takes the logon over. Once that
    // statement is deleted, logon must not be used or deleted again.
    CLIConnectionWithExceptions* logon = environment.createConnection();
    logon->allocate();
    logon->connect("pgtest", "talvane", "secret");
    CLIStatementWithExceptions* statement = logon->createStatement(true, true);
    // A data-at-execution answer is 3 and its record is dropped.
    EXPECT_EQ(statement->execute(true), 3u);
    std::vector<std::string> names;
    // The fake would add "public" if its list reached the caller. With false as the second
    // argument the answer is false and names stays empty; the same call with true gives the one
    // name.
    EXPECT_FALSE(statement->listSchemas(names, false));
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(statement->listSchemas(names, true));
    EXPECT_EQ(names, std::vector<std::string>{"public"});
    delete statement;
    EXPECT_EQ(ledger.statementsReleased, 1);
    EXPECT_EQ(ledger.connectionsReleased, 1);

    std::unique_ptr<CLIConnectionWithExceptions> shared(environment.createConnection());
    // A statement made with both arguments false leaves its logon alone. The count of released
    // connections stays at 1, and the shared logon is released later by its unique_ptr.
    delete shared->createStatement(false, false);
    EXPECT_EQ(ledger.connectionsReleased, 1);
  }
  // Checked after the inner block, when the shared logon and then the environment are gone. Two
  // connections and two statements were made by then, so a missing or a double release would make
  // the counts differ.
  EXPECT_EQ(ledger.connectionsReleased, ledger.connectionsMade);
  EXPECT_EQ(ledger.statementsReleased, ledger.statementsMade);
}

TEST(CLIConnection, AFailedLogonRaisesTheDriversText) {
  Ledger ledger;
  CLIEnvironmentWithExceptions environment(
      new FakeEnvironment(ledger),
      [](void* object) { delete static_cast<CLIEnvironmentObject*>(object); });
  std::unique_ptr<CLIConnectionWithExceptions> logon(environment.createConnection());
  try {
    logon->connect("pgtest", "talvane", "wrong");
    FAIL() << "no exception";
  } catch (const ExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getMessageId(), 1163);
    // Searches for a part of the text, so the test does not depend on the state code in front of
    // it or the user name behind it.
    EXPECT_NE(e.getStatusMessage().getArguments().at(0).find("password authentication failed"),
              std::string::npos);
  }
}

// A large object whose opening fails, as a file that cannot be read.
class UnreadableLob : public DatabaseLOBObject {
 public:
  void setReference(const char*, std::uint32_t) override {}
  std::uint32_t getTransferSize() const override { return 16; }
  bool open(int) override {
    // The error is stored before false is returned, because copyFrom takes text and code from this
    // object and reports them as its own.
    setLastError("cannot open lob.bin", 2721);
    return false;
  }
  bool close() override { return true; }
  bool read(void*, std::uint32_t, std::uint32_t& count) override {
    // Reads succeed with no bytes, just as at the end of an empty value. A copy that ignored the
    // failed open would therefore send one empty piece, and the copy test would notice it.
    count = 0;
    return true;
  }
  bool write(const void*, std::uint32_t, std::uint32_t& count) override {
    count = 0;
    return false;
  }
  LOBObject* clone() const override { return new UnreadableLob(); }
  bool isSameKind(const LOBObject*) const override { return false; }
  bool reservedOperation3() const override { return false; }
  bool copyFrom(LOBObject*) override { return false; }
};

// A logon of the fake environment and statements on it, each with its fake object.
struct FakeLogon {
  FakeLogon()
      : environment(new FakeEnvironment(ledger),
                    [](void* object) { delete static_cast<CLIEnvironmentObject*>(object); }),
        logon(environment.createConnection()) {}
  // Gives the checked statement to the caller and its fake through the argument. The fake belongs
  // to the statement and dies with it. A caller declares the result after the FakeLogon, so that
  // the statement is destroyed while its logon still exists.
  std::unique_ptr<CLIStatementWithExceptions> statement(FakeStatement*& fake) {
    std::unique_ptr<CLIStatementWithExceptions> made(logon->createStatement(false, false));
    fake = ledger.lastStatement;
    return made;
  }
  // The order of these three members matters. Each is built from the one before, and they are
  // destroyed in reverse: the logon goes back to the environment, the environment deletes its
  // fake, and the ledger outlives both.
  Ledger ledger;
  CLIEnvironmentWithExceptions environment;
  std::unique_ptr<CLIConnectionWithExceptions> logon;
};

TEST(OdbcLOBObject, PiecesOfACharacterValueLoseTheDriversTerminator) {
  const struct {
    // Width of the terminator in bytes. It is taken off a full piece and not off a shorter last
    // one: with width 1, 32768 becomes 32767 while 4466 stays, which adds up to a value of 70000
    // bytes. With width 2, 32768 becomes 32766 and 10 stays 10.
    int32_t terminator;
    std::vector<int64_t> lengths;
    std::vector<uint32_t> counts;
  } cases[] = {{1, {32768, 32768, 4466, 0}, {32767, 32767, 4466, 0}},
               {0, {32768, 0}, {32768, 0}},
               {2, {32768, 10}, {32766, 10}}};
  for (const auto& c : cases) {
    FakeLogon fakes;
    FakeStatement* fake = nullptr;
    std::unique_ptr<CLIStatementWithExceptions> statement = fakes.statement(fake);
    fake->pieceLengths = c.lengths;
    // Handed to the large object by address, so it is declared first and stays alive for as long
    // as the object reads.
    OdbcLobSource source;
    source.column = 2;
    source.cType = 3;
    OdbcLOBObject lob;
    lob.setStatement(statement.get());
    lob.setSource(&source);
    lob.setTerminatorWidth(c.terminator);
    ASSERT_TRUE(lob.open(1));
    std::vector<unsigned char> buffer(OdbcLOBObject::kPieceSize);
    for (uint32_t expected : c.counts) {
      // Starts at a value that no case expects, so a read that succeeds without setting the count
      // fails the comparison.
      uint32_t count = 99;
      ASSERT_TRUE(lob.read(buffer.data(), OdbcLOBObject::kPieceSize, count));
      EXPECT_EQ(count, expected);
    }
  }
}

TEST(OdbcLOBObject, CopyingSendsThePiecesAndNothingFromAnUnreadableSource) {
  FakeLogon fakes;
  FakeStatement* readingFake = nullptr;
  FakeStatement* writingFake = nullptr;
  // Reading and writing use separate statements, so the lengths scripted on one and the sizes
  // recorded on the other cannot mix.
  std::unique_ptr<CLIStatementWithExceptions> reading = fakes.statement(readingFake);
  std::unique_ptr<CLIStatementWithExceptions> writing = fakes.statement(writingFake);
  OdbcLOBObject target;
  target.setStatement(writing.get());

  // A source that cannot be opened: the parameter gets no data, not an empty value.
  UnreadableLob unreadable;
  EXPECT_FALSE(target.copyFrom(&unreadable));
  EXPECT_TRUE(writingFake->sentPieces.empty());
  std::string text;
  int code = 0;
  // The target is asked, not the source: the caller of a failed copy sees just the target, so the
  // reason has to be carried over to it.
  target.getLastError(text, code);
  EXPECT_EQ(text, "cannot open lob.bin");
  EXPECT_EQ(code, 2721);

  OdbcLobSource source;
  source.column = 1;
  source.cType = 1;
  OdbcLOBObject value;
  value.setStatement(reading.get());
  value.setSource(&source);
  // No terminator width is set on this value, so both lengths must arrive unchanged. The end of
  // the value must not add a third, empty piece.
  readingFake->pieceLengths = {32768, 100};
  EXPECT_TRUE(target.copyFrom(&value));
  EXPECT_EQ(writingFake->sentPieces, (std::vector<int64_t>{32768, 100}));

  // An empty value is sent as one empty piece.
  writingFake->sentPieces.clear();
  // The script was used up by the copy before, so the first read already answers 0. The value
  // opens normally and is merely empty, unlike the unreadable source above, and so one piece of
  // length 0 is sent.
  EXPECT_TRUE(target.copyFrom(&value));
  EXPECT_EQ(writingFake->sentPieces, (std::vector<int64_t>{0}));
}

}  // namespace TALVANE_UNITY_ID
