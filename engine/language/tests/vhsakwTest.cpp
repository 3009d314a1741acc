// Statement dispatch: task texts through the definition call and through the task parse entry,
// with the checks of task type, repetitions, order and kinds of sources and targets, the
// statements that take effect at once, the statements whose grammar is not built yet, and the
// difference between the call interface (first error ends the call) and the command path (every
// error is reported).
#include "engine/language/vhsakw.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/language/tests/CommandPathFixture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/vhread.h"
#include "engine/language/vhtaskparse.h"
#include "engine/reports/vhreport.h"
#include "include/talvane/varn.h"

namespace TALVANE_UNITY_ID {

// ---- Through the definition call ----------------------------------------------------------------

class DefinitionCall : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }
};

TEST_F(DefinitionCall, TaskTextsAndTheirOutcome) {
  struct Case {
    const char* text;
    int returned;
    int errorNumber;
  };
  const Case cases[] = {
      {"/COPY", 0, 0},
      {"/COPY ALLOWREORDERING", 0, 0},
      {"/cop allo", 0, 0},
      {"/COPY /COPY", 0, 0},
      {"/STABLE /NOEXECUTE /NOPROMPT /SKIPBLANK /COPY", 0, 0},
      // A second statement that contradicts the task type.
      {"/COPY /MERGE", -1, 1088},
      {"/COPY /GROUPBY", -1, 1088},
      {"/COPY /JOIN", -1, 1088},
      {"/STABLE /STABLE /COPY", 0, 0},
      // Not a statement keyword, and a stray operand.
      {"/NOSUCH", -1, 1132},
      {"/COPY BOGUS", -1, 1132},
      {"/STABLE 5", -1, 1132},
      // The first error ends the call: the later ones are not seen.
      {"/COPY /MERGE /NOSUCH", -1, 1088},
      {"/NOSUCH /COPY /MERGE", -1, 1132},
      // A refused statement does not silence the checks of the next one.
      {"/COPY ALLOWREORDERING /COPY /MERGE", -1, 1088},
      {"/HIDEINFILESFROMSETSOURCE /HIDEINFILESFROMSETSOURCE /JOINKEYS", -1, 1864},
      // /END ends the text.
      {"/COPY /END /MERGE", 0, 0},
      {"/END /NOSUCH", 0, 0},
      // A repetition that is only ignored is a warning: the call succeeds, the warning is kept.
      {"/COPY ALLOWREORDERING /COPY", 0, 1226},
      {"/COPY /COPY ALLOWREORDERING", 0, 1226},
      {"/HIDEINFILESFROMSETSOURCE /HIDEINFILESFROMSETSOURCE /COPY", 0, 1226},
      // Placement checks that need nothing built before them.
      {"/COPY /JOINKEYS", -1, 1088},
      {"/JOINKEYS", -1, 1864},
      {"/TITLE", -1, 1645},
      // Sources: a file source, then caller-supplied records beside it.
      {"/INFILE in.dat /COPY", 0, 0},
      {"/INFILE in.dat /INPROCEDURE", -1, 1254},
      {"/INFILE in.dat /COPY /MERGE", -1, 1088},
      // Targets: records fetched one at a time stand alone; aggregate statements come before
      // any target.
      {"/INFILE in.dat /OUTFILE out.dat /OUTPROCEDURE", -1, 1265},
      {"/INFILE in.dat /OUTFILE out.dat /SUMMARIZE", -1, 1439},
      {"/INFILE in.dat /OUTFILE out.dat /GROUPBY", -1, 3283},
      {"/SECTIONHEADER", -1, 1645},
  };
  for (const Case& c : cases) {
    int handle = 0;
    int returned = varn_define_application(c.text, static_cast<int>(std::strlen(c.text)), nullptr,
                                           0, &handle);
    EXPECT_EQ(returned, c.returned) << c.text;
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.text;
    endAllInvocations();
  }
}

// A statement whose grammar is not built yet is never accepted, whatever preceded it: not even
// after a warning that switched the task level's reports off.
TEST_F(DefinitionCall, AStatementWithoutItsGrammarIsRefused) {
  // Statements that run a grammar (not the ones that take effect at once, nor the entries).
  const char* statements[] = {"/COLLATINGSEQUENCE", "/DERIVEDFIELD", "/CONDITION",
                              "/DATADICTIONARY", "/DBCONNECTION", "/DYNAMICLAYOUT",
                              "/HIERARCHY", "/LOGOPTIONS", "/NULLIF", "/PARTITION",
                              "/RECORDLAYOUT", "/SAPCONNECTION", "/SERVERCONNECTION",
                              "/WORKSPACE", "/XMLEXTRACT", "/AGGREGATE"};
  for (const char* statement : statements) {
    int token = 0;
    for (int t = 266; t <= 361; ++t) {
      const StatementRow* row = vhsakw_statement(t);
      if (row != nullptr && std::strcmp(row->statement, statement) == 0) token = t;
    }
    ASSERT_NE(token, 0) << statement;
    const StatementRow* row = vhsakw_statement(token);
    if (row->setup != nullptr) continue;  // built meanwhile: its own tests cover it
    for (std::string prefix : {"", "/COPY ALLOWREORDERING /COPY "}) {
      std::string text = prefix + statement + " x";
      int handle = 0;
      EXPECT_EQ(varn_define_application(text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                        &handle),
                -1)
          << text;
      EXPECT_EQ(varn_get_error_number(), 1269) << text;
      endAllInvocations();
    }
  }
}

// ---- Through the task parse entry, with records set up before the text ------------------------

struct Defined {
  CallOutcome outcome;
  bool inspected = false;
};

// Parses text under the call wrapper into the invocation's task after prepare has set it up;
// inspect runs when the parse ended without raising.
Defined define(const std::string& text, const std::function<void(TaskDefinition*)>& prepare,
               const std::function<void(TaskDefinition*)>& inspect = nullptr) {
  Defined defined;
  int handle = 0;
  defined.outcome = callMapped(
      [&](StateRecord* state) {
        vhctx_set_run_mode(kRunModeProgram, 2);
        TaskDefinition* task = state->task;
        if (prepare) prepare(task);
        TaskTextReader reader{};
        TaskTextSource* sources = nullptr;
        vhread_program_text(&reader, &sources, text.data(), static_cast<int>(text.size()));
        ParseAndCompleteOptionAssignments(task, &reader, &sources);
        if (inspect) inspect(task);
        defined.inspected = true;
      },
      StatePair{0, 7}, &handle);
  endAllInvocations();
  return defined;
}

void addInput(TaskDefinition* task, bool callerSupplied) {
  InputEntry* entry = nullptr;
  if (callerSupplied) {
    vh_new_caller_input(&entry);
  } else {
    vh_new_file_input(&entry, nullptr);
  }
  if (task->inputList.tail != nullptr) {
    task->inputList.tail->next = entry;
  } else {
    task->inputList.head = entry;
  }
  task->inputList.tail = entry;
}

void addFileOutput(TaskDefinition* task) {
  OutputEntry* entry = nullptr;
  vh_new_file_output(&entry, nullptr);
  task->outputList.head = task->outputList.tail = entry;
}

void addTaskGroup(TaskDefinition* task, int action, bool withCondition) {
  OutputSelection* group = nullptr;
  vh_new_output_selection(&group);
  group->action = action;
  static int condition = 0;
  group->condition = withCondition ? &condition : nullptr;
  task->taskSelections = task->taskSelectionsTail = group;
}

TEST(StatementChecks, PlacesAndKindsRefusedWithTheirMessages) {
  struct Case {
    const char* what;
    std::string text;
    std::function<void(TaskDefinition*)> prepare;
    int errorNumber;
  };
  const Case cases[] = {
      {"a group after the catch-all group", "/INCLUDE c",
       [](TaskDefinition* t) { addTaskGroup(t, 1, false); }, 1112},
      {"keys for an omitted group", "/KEYS f1",
       [](TaskDefinition* t) { addTaskGroup(t, 2, true); }, 1268},
      {"a reformat for an omitted group", "/REFORMAT f1",
       [](TaskDefinition* t) { addTaskGroup(t, 2, true); }, 1268},
      {"summary after a group", "/SUMMARIZE", [](TaskDefinition* t) { addTaskGroup(t, 0, true); },
       1439},
      {"group-by after a group", "/GROUPBY f1",
       [](TaskDefinition* t) { addTaskGroup(t, 0, true); }, 2283 + 1000},
      {"group-by after an output", "/GROUPBY f1", addFileOutput, 3283},
      {"summary after an output", "/SUMMARIZE", addFileOutput, 1439},
      {"a file source beside caller records", "/INFILE a",
       [](TaskDefinition* t) { addInput(t, true); }, 1254},
      {"caller records beside a file source", "/INPROCEDURE",
       [](TaskDefinition* t) { addInput(t, false); }, 1254},

      {"join keys right after the last join side's source", "/JOINKEYS f1",
       [](TaskDefinition* t) {
         addInput(t, false);
         vh_new_join_side(&t->joinSides);
         t->joinSidesTail = t->joinSides;
         t->joinSides->inputs = t->inputList;
       },
       1864},
      {"keys twice", "/KEYS f1",
       [](TaskDefinition* t) { vh_new_key(&t->keys); }, 1088},
      {"a second documentation", "/DOCUMENTATION 'x'",
       [](TaskDefinition* t) { vh_new_documentation_record(&t->documentation); }, 1088},
      {"compression given twice", "/COMPRESSWORKFILES ON",
       [](TaskDefinition* t) { t->compressWorkFiles = 1; }, 1088},
      {"not stable, then stable", "/STABLE", [](TaskDefinition* t) { t->stableSetting = 2; },
       1088},
      {"a join task's second join statement", "/JOIN", [](TaskDefinition* t) {
         t->taskType = 4;
         vh_new_join_spec(&t->joinSpec);
       },
       1088},
      {"a merge in a join task", "/MERGE", [](TaskDefinition* t) { t->taskType = 4; }, 1088},
  };
  for (const Case& c : cases) {
    Defined defined = define(c.text, c.prepare);
    EXPECT_EQ(defined.outcome.returned, -1) << c.what;
    EXPECT_EQ(defined.outcome.result.errorNumber, c.errorNumber) << c.what;
  }
}

// Statements the checks let through reach their grammar: whatever the grammar then finds, it is
// not the check's message.
TEST(StatementChecks, AllowedStatementsGoOnToTheirGrammar) {
  struct Case {
    const char* what;
    const char* text;
    std::function<void(TaskDefinition*)> prepare;
    int checkMessage;
  };
  static SectionDefinition section{};
  const Case cases[] = {
      {"a group after a conditioned group", "/INCLUDE c",
       [](TaskDefinition* t) { addTaskGroup(t, 0, true); }, 1112},
      {"join keys after a source", "/JOINKEYS f1", [](TaskDefinition* t) { addInput(t, false); },
       1864},
      {"a first title", "/TITLE 'x'", addFileOutput, 1643},
      {"another section", "/SECTION f1",
       [](TaskDefinition* t) {
         addFileOutput(t);
         ReportDefinition* report = vhreport_of_current_output(t, 1);
         section = SectionDefinition{};
         report->sections = report->sectionsTail = &section;
       },
       1646},
      {"keys for an included group", "/KEYS f1",
       [](TaskDefinition* t) { addTaskGroup(t, 0, true); }, 1268},
  };
  for (const Case& c : cases) {
    Defined defined = define(c.text, c.prepare);
    EXPECT_NE(defined.outcome.result.errorNumber, c.checkMessage) << c.what;
    EXPECT_NE(defined.outcome.result.errorNumber, 1088) << c.what;
  }
}

// Sources hidden from the set-source calls are not compared with a new source.
TEST(StatementChecks, HiddenSourcesAreNotMixedWith) {
  int sources = 0;
  Defined defined = define(
      "/INFILE a",
      [](TaskDefinition* t) {
        addInput(t, true);
        t->inputList.hideFromSetSource = 1;
      },
      [&](TaskDefinition* t) {
        for (const InputEntry* e = t->inputList.head; e != nullptr; e = e->next) ++sources;
      });
  EXPECT_EQ(defined.outcome.result.errorNumber, 0);
  EXPECT_EQ(sources, 2);
}

TEST(StatementChecks, RepeatedValuesAreIgnoredAndTheFirstStays) {
  struct Case {
    const char* text;
    std::function<void(TaskDefinition*)> prepare;
  };
  const Case cases[] = {
      {"/MEMORY 20", [](TaskDefinition* t) { t->memoryLimit = 1024; }},
      {"/COLLECT 3", [](TaskDefinition* t) { t->collectCount = 5; }},
      {"/STOPAFTER 3", [](TaskDefinition* t) { t->stopAfterCount = 5; }},
      {"/WARNINGS 3", [](TaskDefinition* t) { t->warningLimit = 5; }},
      {"/OUTRECORDCOUNT 3", [](TaskDefinition* t) { t->outputRecordCount = 5; }},
      {"/PADKEY 0", [](TaskDefinition* t) { t->padByteGiven = 1; }},
      {"/PADRECORD 0", [](TaskDefinition* t) { t->padByteGiven = 1; }},
      {"/PADBYTE 0", [](TaskDefinition* t) { t->recordPadGiven = 1; }},
      {"/CENTURYWINDOWSTART 1950", [](TaskDefinition* t) { t->centuryWindowGiven = 1; }},
  };
  for (const Case& c : cases) {
    // The operands are skipped silently: the warning is all.
    double memory = -1;
    Defined defined = define(std::string(c.text) + " /COPY", c.prepare,
                             [&](TaskDefinition* t) { memory = t->memoryLimit; });
    EXPECT_EQ(defined.outcome.returned, 0) << c.text;
    EXPECT_EQ(defined.outcome.result.errorNumber, 1226) << c.text;
    EXPECT_TRUE(defined.inspected) << c.text;
    if (std::strncmp(c.text, "/MEMORY", 7) == 0) {
      EXPECT_EQ(memory, 1024) << c.text;
    }
  }
}

TEST(StatementChecks, StatementsThatTakeEffectAtOnce) {
  TaskDefinition seen{};
  int unixSort = 0;
  int statisticsWanted = -1;
  const std::string text =
      "/COPY /STABLE /NOEXECUTE /NOINTERRUPT /NONULLCHARACTERS /NOPROMPT /NOTSORTEDOUTPUT "
      "/SKIPBLANK /STATISTICS /SILENT /HIDEOUTFILESFROMSETTARGET /NOPRODUCTID "
      "/UNIXSORTCOMPATIBLE /DEBUG /END /MERGE";
  Defined defined = define(text, nullptr, [&](TaskDefinition* t) {
    seen = *t;
    unixSort = vh_unix_sort_compatible();
    statisticsWanted = vhmsgctl_statistics_wanted();
  });
  ASSERT_TRUE(defined.inspected);
  EXPECT_EQ(defined.outcome.returned, 0);
  EXPECT_EQ(seen.taskType, 3);  // /MERGE after /END is not read
  EXPECT_EQ(seen.copyOrder, 2);
  EXPECT_EQ(seen.copyLocation.column, 1);
  EXPECT_EQ(seen.stableSetting, 1);
  EXPECT_EQ(seen.stableLocation.column, 7);
  for (int flag : {seen.noExecute, seen.noInterrupt, seen.noNullCharacters, seen.noPrompt,
                   seen.notSortedOutput, seen.skipBlank, seen.statisticsSetting,
                   seen.outputList.hideFromSetTarget, seen.debugFlag}) {
    EXPECT_EQ(flag, 1);
  }
  EXPECT_EQ(seen.statusSetting, 1);
  EXPECT_EQ(statisticsWanted, 0);
  EXPECT_EQ(unixSort, 1);
  EXPECT_NE(seen.endOfText.line, nullptr);
  EXPECT_EQ(seen.endOfText.column, static_cast<int>(text.find("/END")) + 1);
}

TEST(StatementChecks, ReportStatementsNeedAReportOfTheirTarget) {
  struct Case {
    const char* what;
    const char* text;
    std::function<void(TaskDefinition*)> prepare;
    int errorNumber;
  };
  auto withReport = [](void (*fill)(ReportDefinition*)) {
    return [fill](TaskDefinition* t) {
      addFileOutput(t);
      fill(vhreport_of_current_output(t, 1));
    };
  };
  static LayoutItem part{};
  static ReportColumn column{};
  static SectionDefinition section{};
  const Case cases[] = {
      {"a title without a target", "/TITLE 'x'", nullptr, 1645},
      {"a section band without a section", "/SECTIONFOOTER 'x'", addFileOutput, 1646},
      {"a title twice", "/TITLE 'x'", withReport([](ReportDefinition* r) { r->titleLines = &part; }), 1643},
      {"a trailer twice", "/TRAILER 'x'", withReport([](ReportDefinition* r) { r->trailerLines = &part; }),
       1644},
      {"columns twice", "/COLUMNS f1",
       withReport([](ReportDefinition* r) { r->columns = &column; }), 1636},
      {"a section header twice", "/SECTIONHEADER 'x'", withReport([](ReportDefinition* r) {
         section = SectionDefinition{};
         section.headerLines = &part;
         r->sections = r->sectionsTail = &section;
       }),
       1642},
  };
  for (const Case& c : cases) {
    Defined defined = define(c.text, c.prepare);
    EXPECT_EQ(defined.outcome.result.errorNumber, c.errorNumber) << c.what;
  }
}

TEST(OptionCompletion, DataSizesOfTheTaskAndItsFirstSource) {
  struct Case {
    const char* what;
    std::function<void(TaskDefinition*)> prepare;
    int errorNumber;
    double taskDataSize;
  };
  const Case cases[] = {
      {"a join drops the task's data size", [](TaskDefinition* t) {
         t->taskType = 4;
         t->inputList.dataSize = 100;
       },
       3103, 0},
      {"the first source's data size becomes the task's", [](TaskDefinition* t) {
         addInput(t, false);
         t->inputList.head->dataSize = 50;
       },
       0, 50},
      {"both given: the source's is dropped", [](TaskDefinition* t) {
         addInput(t, false);
         t->inputList.head->dataSize = 50;
         t->inputList.dataSize = 100;
       },
       1226, 100},
  };
  for (const Case& c : cases) {
    double dataSize = -1;
    Defined defined = define("/STABLE", c.prepare,
                             [&](TaskDefinition* t) { dataSize = t->inputList.dataSize; });
    EXPECT_TRUE(defined.inspected) << c.what;
    EXPECT_EQ(defined.outcome.result.errorNumber, c.errorNumber) << c.what;
    EXPECT_EQ(dataSize, c.taskDataSize) << c.what;
  }
}

// ---- Outside the call interface ---------------------------------------------------------------

using CommandPath = CommandPathTest;

TEST_F(CommandPath, EveryErrorOfTheTextIsReported) {
  std::string log = parse(
      "/COPY /MERGE /GROUPBY /INBUFFER /DEVELOPEDON 'here'\n"
      "/DEBUG /STABLE /STABLE /STABLE /NOSUCH /END /MERGE");
  EXPECT_EQ(count(log, "(PDPQL)"), 2) << log;   // /MERGE and /GROUPBY in a copy task
  EXPECT_EQ(count(log, "(PQLEV)"), 1) << log;   // /INBUFFER outside a program call
  EXPECT_EQ(count(log, "(PQLUN)"), 0) << log;   // /DEVELOPEDON takes its text
  EXPECT_EQ(count(log, "(PDBIG)"), 1) << log;   // /DEBUG outside a program call
  EXPECT_EQ(count(log, "(PUPAR)"), 1) << log;   // "/NOSUCH"; nothing after /END is read
}

TEST_F(CommandPath, ATextOfNoStatementsIsATask) {
  EXPECT_EQ(parse(""), "");
  EXPECT_EQ(parse("  \n"), "");
}

}  // namespace TALVANE_UNITY_ID
