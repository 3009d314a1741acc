// Table organisations over the stand-in DBMS: name splitting and quoting, and catalogue queries
// that answer whether they return a row.
#include "common/DatabaseIo/TableOrganization.h"
#include "common/DatabaseIo/tests/StandInDbms.h"

namespace TALVANE_UNITY_ID {

struct Organised {
  Organised() {
    DatabaseConnectionParameters p;
    p.databaseName = "db";
    p.userName = "scott";
    int32_t kind = 0;
    connection.connect(p, kind, writer);
    connection.setExecutionEnvironment(run.get());
  }
  // The connection is declared last so that it is destroyed first, while the environment and the
  // writer it was given still exist.
  standin::RunEnvironment run;
  standin::RecordingMessageWriter writer;
  standin::Connection connection{standin::Profile::Oracle};
};

TEST(TableOrganization, SplitsAndQuotesTheName) {
  // The split is at the last dot: "a.b.t" gives schema "a.b" and table "t". Without a dot the
  // schema comes out as the user's name, in upper case if asked, whereas a written schema such as
  // "lower" keeps its case. A leading dot still counts as an explicit, empty schema, and a name
  // already in quotes is not quoted again.
  const struct {
    const char* name;
    bool upperCase;
    bool schemaFails;
    const char* schema;
    const char* table;
    bool explicitSchema;
    const char* qualified;
  } cases[] = {
      {"t", false, false, "scott", "t", false, "\"t\""},
      {"t", true, true, "SCOTT", "t", false, "\"t\""},
      {"lower.t", true, false, "lower", "t", true, "\"lower\".\"t\""},
      {"a.b.t", false, false, "a.b", "t", true, "\"a.b\".\"t\""},
      {"\"T\"", false, false, "scott", "\"T\"", false, "\"T\""},
      {".t", false, false, "", "t", true, ".\"t\""},
  };
  for (const auto& c : cases) {
    Organised o;
    if (c.schemaFails) o.connection.failCurrentSchema();
    TableOrganization organisation(&o.connection, c.name, c.upperCase, true);
    EXPECT_EQ(organisation.getSchemaName(), c.schema) << c.name;
    EXPECT_EQ(organisation.getTableName(), c.table) << c.name;
    EXPECT_EQ(organisation.hasExplicitSchema(), c.explicitSchema) << c.name;
    EXPECT_EQ(organisation.getQualifiedQuotedName(), c.qualified) << c.name;
  }
  Organised o;
  TableOrganization unsplit(&o.connection, "x.y", false, false);
  EXPECT_EQ(unsplit.getQualifiedQuotedName(), "");
  EXPECT_EQ(unsplit.qualifyName(""), "");
  EXPECT_EQ(unsplit.qualifyName("n"), "\"n\"");
}

TEST(TableOrganization, TellsWhetherTheFirstQueryThatRunsReturnsARow) {
  const struct {
    std::vector<std::string> texts;
    // 1 means the first query that runs has a row, 2 that it has none, and 0 that every query
    // failed. In the first case "bad1" fails and "none" runs empty, so "rows" is not tried.
    int32_t result;
    std::vector<std::string> failures;  // the texts of the kept failure and its associated ones
    std::vector<std::string> received;  // by the DBMS, in order
  } cases[] = {
      {{"bad1", "none", "rows"}, 2, {"bad1"}, {"bad1", "none"}},
      {{"rows", "none"}, 1, {}, {"rows"}},
      {{"bad1", "bad2", "bad3"}, 0, {"bad1", "bad2", "bad3"}, {"bad1", "bad2", "bad3"}},
  };
  for (const auto& c : cases) {
    Organised o;
    o.connection.results()["none"] = {{{"X", 1, false}}, {}};
    o.connection.results()["rows"] = {{{"X", 1, false}}, {{"1"}, {"2"}}};
    TableOrganization organisation(&o.connection, "t", false, true);
    EXPECT_EQ(organisation.queryReturnsRows(c.texts.data(), static_cast<int32_t>(c.texts.size()),
                                            o.writer),
              c.result);
    std::vector<std::string> failures;
    if (const StatusMessage* failure = organisation.getLastFailure()) {
      failures.push_back(failure->getArguments()[0]);
      for (const StatusMessage* other : failure->getAssociatedMessages()) {
        failures.push_back(other->getArguments()[0]);
      }
    }
    EXPECT_EQ(failures, c.failures);
    EXPECT_EQ(o.connection.executed(), c.received);
  }
}

TEST(TableOrganization, DrainsASuccessfulQueryWhenAsked) {
  Organised o;
  standin::Result many{{{"X", 1, false}}, {}};
  for (int i = 0; i < 5; ++i) many.rows.push_back({"r"});
  o.connection.results()["many"] = many;
  const std::string text = "many";
  for (bool drain : {false, true}) {
    // Both rounds share one connection, so without this the second round would count 7 fetches
    // instead of 6.
    o.connection.scripts().fetchedRows.clear();
    TableOrganization organisation(&o.connection, "t", false, true);
    organisation.setDrainResults(drain);
    EXPECT_EQ(organisation.queryReturnsRows(&text, 1, o.writer), 1);
    // One row a buffer: without draining one fetch, with it every row and the empty fetch.
    EXPECT_EQ(o.connection.scripts().fetchedRows.size(), drain ? 6u : 1u);
  }
  EXPECT_DEATH(TableOrganization(&o.connection, "t", false, true).queryReturnsRows(&text, 0, o.writer),
               "243 in HalvornEngine");
}

}  // namespace TALVANE_UNITY_ID
