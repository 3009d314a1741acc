// Connections over the stand-in DBMS: connect once, authentication kinds, the one-column text
// query, copies and the base answers.
#include "common/DatabaseIo/DatabaseConnection.h"
#include "common/DatabaseIo/tests/StandInDbms.h"

namespace TALVANE_UNITY_ID {

DatabaseConnectionParameters parametersWithKind(int32_t kind) {
  DatabaseConnectionParameters parameters;
  parameters.connectionName = "conn";
  parameters.databaseName = "db";
  parameters.authenticationKind = kind;
  parameters.userName = "scott";
  parameters.password = "scrambled";
  parameters.clientIdentifier = "client";
  return parameters;
}

// Asking for kind 0 means the profile's default: Oracle and Teradata then use 2 and Odbc uses 1,
// while Sap stays at 0. A supported kind other than 0 is used as given, so Oracle asked for 3 uses
// 3.
TEST(DatabaseConnection, ConnectsOnceWithTheDefaultOrAGivenKind) {
  const struct {
    standin::Profile profile;
    int32_t asked;
    int32_t used;
  } cases[] = {
      {standin::Profile::Oracle, 0, 2},   {standin::Profile::Oracle, 3, 3},
      {standin::Profile::Oracle, 1, 1},   {standin::Profile::Odbc, 0, 1},
      {standin::Profile::Teradata, 0, 2}, {standin::Profile::Sap, 0, 0},
  };
  for (const auto& c : cases) {
    standin::Connection connection(c.profile);
    standin::RecordingMessageWriter writer;
    // No case expects -1, so a match below proves that connect wrote the output itself.
    int32_t kind = -1;
    connection.connect(parametersWithKind(c.asked), kind, writer);
    EXPECT_EQ(kind, c.used) << c.asked;
    EXPECT_TRUE(connection.isConnected());
    EXPECT_EQ(connection.getAuthenticationKind(), c.used);
    EXPECT_EQ(connection.getUserName(), "scott");
    EXPECT_EQ(connection.connects(), 1);

    // A second connect takes nothing: neither the parameters nor a logon.
    DatabaseConnectionParameters other = parametersWithKind(c.asked);
    // Both values differ from those of the first connect, so a connect that took over its
    // parameters before noticing the open connection would be caught by the getters below.
    other.userName = "other";
    other.databaseName = "otherdb";
    kind = -1;
    connection.connect(other, kind, writer);
    EXPECT_EQ(connection.getUserName(), "scott");
    EXPECT_EQ(connection.getDatabaseName(), "db");
    EXPECT_EQ(connection.connects(), 1);
  }
}

// Kind 3 is good for the Oracle profile but not for Odbc, so the refusal depends on the DBMS and
// not on a fixed range of kinds.
TEST(DatabaseConnection, RefusesAnUnsupportedAuthenticationKind) {
  standin::Connection connection(standin::Profile::Odbc);
  standin::RecordingMessageWriter writer;
  int32_t kind = -1;
  try {
    connection.connect(parametersWithKind(3), kind, writer);
    // Reached only when connect returns normally; FAIL then leaves the test at once, so the checks
    // after the catch block do not run.
    FAIL() << "kind 3 accepted";
  } catch (const ExceptionWithStatus& e) {
    const StatusMessage m = e.getStatusMessage();
    EXPECT_EQ(m.getMessageId(), 2976);
    EXPECT_EQ(m.getArguments(),
              (std::vector<std::string>{"Operating System", "STANDIN-ODBC"}));
    EXPECT_EQ(m.getSeverity(), 2);
  }
  // The variable held -1 before the call, so 0 shows that connect sets its output even when it
  // ends by throwing.
  EXPECT_EQ(kind, 0);
  EXPECT_FALSE(connection.isConnected());
  // The count stays at 0 because the kind is refused before a logon is made.
  EXPECT_EQ(connection.connects(), 0);
  EXPECT_EQ(connection.getAuthenticationKindName(), "Operating System");
}

TEST(DatabaseConnection, AFailedLogonLeavesItUnconnectedAndALaterConnectTriesAgain) {
  standin::Connection connection(standin::Profile::Oracle);
  standin::RecordingMessageWriter writer;
  int32_t kind = -1;
  // Holds for one logon only: the same parameters fail in the first connect below and succeed in
  // the second.
  connection.failNextLogon();
  EXPECT_THROW(connection.connect(parametersWithKind(0), kind, writer), ExceptionWithStatus);
  EXPECT_FALSE(connection.isConnected());
  connection.connect(parametersWithKind(0), kind, writer);
  EXPECT_TRUE(connection.isConnected());
  connection.disconnectIfConnected();
  // The repeated call finds nothing to close, which is why two calls give a single counted
  // disconnect.
  connection.disconnectIfConnected();
  EXPECT_FALSE(connection.isConnected());
  EXPECT_EQ(connection.disconnects(), 1);
}

// Neither connection is connected here, so these answers must come from the profile alone. Kind 0
// counts as supported for both: for Oracle it asks for the default 2, for Sap it is the default
// itself.
TEST(DatabaseConnection, AuthenticationKindAnswers) {
  standin::Connection oracle(standin::Profile::Oracle);
  standin::Connection sap(standin::Profile::Sap);
  const struct {
    DatabaseConnection* connection;
    int32_t kind;
    bool supported;
  } cases[] = {{&oracle, 0, true}, {&oracle, 1, true}, {&oracle, 4, false},
               {&sap, 0, true},    {&sap, 2, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.connection->isAuthenticationKindSupported(c.kind), c.supported) << c.kind;
  }
  EXPECT_EQ(oracle.getDefaultAuthenticationKind(), 2);
  EXPECT_EQ(sap.getDefaultAuthenticationKind(), 0);
}

TEST(DatabaseConnection, CopiesKeepTheCharacterSetAndTheQuote) {
  standin::Connection connection(standin::Profile::Oracle);
  standin::RecordingMessageWriter writer;
  int32_t kind = 0;
  // Set ahead of connect, because the connection takes over the name and the number while
  // connecting.
  connection.setReportedCharacterSet("AL32UTF8", 873);
  connection.connect(parametersWithKind(0), kind, writer);
  EXPECT_EQ(connection.getCharacterSetName(), "AL32UTF8");
  // Copied after the connect, so the copy has to carry what was learnt from the DBMS as well as
  // the parameters and the connected state.
  standin::Connection copy(connection);
  EXPECT_EQ(copy.getCharacterSetName(), "AL32UTF8");
  EXPECT_EQ(copy.getCharacterSetId(), 873);
  EXPECT_EQ(copy.getCharacterEncoding(), 7);
  EXPECT_EQ(copy.getIdentifierQuote(), "\"");
  EXPECT_EQ(copy.getUserName(), "scott");
  EXPECT_TRUE(copy.isConnected());

  standin::Connection fresh(standin::Profile::Oracle);
  // Until a connect, the name and the number are the placeholders UNKNOWN and -1, whereas the
  // encoding is 7 from the start.
  EXPECT_EQ(fresh.getCharacterSetName(), "UNKNOWN");
  EXPECT_EQ(fresh.getCharacterSetId(), -1);
  EXPECT_EQ(fresh.getCharacterEncoding(), 7);
  // The base's attribute setting requires a connected connection.
  EXPECT_THROW(fresh.setConnectionAttributes(writer, 2), RuntimeExceptionWithStatus);
}

TEST(DatabaseConnection, QueryTextColumnGivesTheTrimmedValues) {
  standin::Connection connection(standin::Profile::Oracle);
  standin::RecordingMessageWriter writer;
  int32_t kind = 0;
  connection.connect(parametersWithKind(0), kind, writer);
  // The value has blanks on both sides and a tab among the trailing ones, so getting SCOTT proves
  // that both ends are trimmed and that a tab counts as white space.
  connection.results()["select USER from dual"] = {{{"USER", 30, true}}, {{"  SCOTT\t "}}};
  // The eight letters fill the column's width of 8 exactly, which shows that a value of full
  // length comes back uncut.
  connection.results()["select name from t"] = {{{"NAME", 8, false}},
                                                {{"a"}, {" b "}, {"cccccccc"}}};
  connection.results()["select nothing"] = {{{"X", 4, true}}, {}};
  const struct {
    const char* sql;
    // True runs the query over a further connection; the values must be the same either way.
    bool further;
    std::vector<std::string> values;
  } cases[] = {
      {"select USER from dual", false, {"SCOTT"}},
      {"select USER from dual", true, {"SCOTT"}},
      {"select name from t", false, {"a", "b", "cccccccc"}},
      {"select nothing", false, {}},
  };
  for (const auto& c : cases) {
    // Starting with an old entry shows that the list is replaced: for "select nothing" it must end
    // up empty, not still holding this text.
    std::vector<std::string> values{"left over"};
    connection.queryTextColumn(c.sql, values, c.further);
    EXPECT_EQ(values, c.values) << c.sql;
  }
  EXPECT_EQ(connection.executed().size(), 4u);  // one run each, the further connection's too
  EXPECT_TRUE(writer.messages().empty());
  // The statement's failure passes on.
  std::vector<std::string> values;
  EXPECT_THROW(connection.queryTextColumn("select unknown", values, false), ExceptionWithStatus);
}

TEST(DatabaseConnection, QueryTextColumnRefusesWhatItCannotRun) {
  standin::Connection connection(standin::Profile::Oracle);
  std::vector<std::string> values;
  // Must come before the connect below, since being unconnected is what stops the call.
  // EXPECT_DEATH runs it in a child process, so this process goes on with its connection
  // unchanged.
  EXPECT_DEATH(connection.queryTextColumn("select 1", values, false), "658 in HalvornEngine");
  standin::RecordingMessageWriter writer;
  int32_t kind = 0;
  connection.connect(parametersWithKind(0), kind, writer);
  // The result is stored so that the query itself would run; only its second column can then stop
  // the call.
  connection.results()["select a, b"] = {{{"A", 2, false}, {"B", 2, false}}, {{"x", "y"}}};
  EXPECT_DEATH(connection.queryTextColumn("", values, false), "657 in HalvornEngine");
  EXPECT_DEATH(connection.queryTextColumn("select a, b", values, false), "671 in HalvornEngine");
}

// The connection is never connected, so these are answers that need no DBMS. Whether schema and
// table names are case sensitive has no base answer: asking ends the process.
TEST(DatabaseConnection, BaseAnswers) {
  standin::Connection connection(standin::Profile::Odbc);
  EXPECT_FALSE(connection.supportsFastLoad());
  EXPECT_TRUE(connection.supportsTruncate());
  EXPECT_FALSE(connection.supportsUpdatingExistingRows(false, false));
  EXPECT_FALSE(connection.isTrailingSemicolonForbidden());
  EXPECT_EQ(connection.mapMessageNumber(2112), 2112);
  EXPECT_EQ(connection.getFastLoadQuotaManager(), nullptr);
  EXPECT_DEATH(connection.isSchemaNameCaseSensitive(), "460 in HalvornEngine");
  EXPECT_DEATH(connection.isTableNameCaseSensitive(), "474 in HalvornEngine");
}

TEST(DatabaseDriver, RefillsTheSameListOfDataSources) {
  standin::DataSources sources = {{"a", {}}, {"b", {}}};
  standin::OdbcDriver driver(3, &sources);
  // Keeps the address and not a copy, because the point is that the next call refills this very
  // list; after that call, *first holds three names too.
  const std::vector<std::string>* first = &driver.getDataSourceNames();
  EXPECT_EQ(*first, (std::vector<std::string>{"a", "b"}));
  // The driver was given a pointer to the sources, so a later addition shows up at the next call
  // without a new driver.
  sources["c"] = {};
  const std::vector<std::string>* second = &driver.getDataSourceNames();
  EXPECT_EQ(first, second);
  EXPECT_EQ(*second, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace TALVANE_UNITY_ID
