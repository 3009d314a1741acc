// The run context of an invocation: made on its first call with every member, torn down at its
// end; the job-log format follows TLVJobLogFormat.
#include "engine/execution/RunContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "common/HalvornEngine/HalvornEngineInterfaces.h"
#include "common/HalvornEngine/tests/ScriptedDatabaseLayer.h"
#include "engine/execution/ValidationSettingsOfVarnholt.h"
#include "common/Generic/System/WildcardExecutionEnvironment.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/vherrframe.h"
#include "engine/execution/DatabaseEnvironment.h"
#include "engine/fields/RecordInstance.h"
#include "engine/execution/TLVExecutionEnvironment.h"
#include "engine/execution/XMLExecutionEnvironmentImp.h"
#include "engine/execution/vhActivityScheduler.h"
#include "engine/execution/vhclonemap.h"
#include "engine/reports/vhdatatypemanager.h"
#include "engine/fields/vherrreport.h"

namespace {

// callMapped takes the invocation's number by pointer: 0 starts a new invocation and the number
// written back leads a later call to the same one. Here first and second both start at 0, so two
// invocations are made, and the third call, given first again, returns to the one that filled a.
TEST(RunContext, TheFirstCallMakesEveryMemberForItsOwnInvocation) {
  // Untyped pointers let the results of getters with different return types be kept and compared
  // alike; they are only compared, never followed.
  struct Members {
    void* collectors[3];
    void* allocators[3];
    void* formatter;
    void* scheduler;
  };
  // The getters take no handle and answer for the invocation that is current, so this has to run
  // inside a callMapped body.
  auto members = [](Members* m) {
    m->collectors[0] = runcontext_get_first_object_collector();
    m->collectors[1] = runcontext_get_object_collector();
    m->collectors[2] = runcontext_get_metadata_object_collector();
    m->allocators[0] = runcontext_get_definition_memory_allocator();
    m->allocators[1] = runcontext_get_memory_allocator();
    m->allocators[2] = runcontext_get_page_aligned_allocator();
    m->formatter = runcontext_get_message_formatter();
    m->scheduler = vhactivityscheduler_get();
  };
  int first = 0, second = 0;
  Members a{}, b{};
  callMapped([&](StateRecord*) { members(&a); }, StatePair{0, 7}, &first);
  callMapped([&](StateRecord*) { members(&b); }, StatePair{0, 7}, &second);
  for (void* p : {a.collectors[0], a.collectors[1], a.collectors[2], a.allocators[0],
                  a.allocators[1], a.allocators[2], a.formatter, a.scheduler})
    EXPECT_NE(p, nullptr);
  // Both invocations are still alive here, so different addresses really mean different objects
  // and not memory used again after a tear-down.
  EXPECT_NE(a.collectors[1], b.collectors[1]);
  EXPECT_NE(a.scheduler, b.scheduler);
  Members again{};
  callMapped([&](StateRecord*) { members(&again); }, StatePair{0, 7}, &first);
  EXPECT_EQ(again.collectors[1], a.collectors[1]) << "the same invocation keeps its members";
  // An invocation outlives the call that made it; this ends both, and the pointers held above are
  // stale from here on.
  endAllInvocations();
}

// The whole text has to be "1": "11" starts with the right character and still answers 0, as do
// the empty text and an unset variable.
TEST(RunContext, JobLogFormatIsXmlOnlyForExactlyOne) {
  struct Case {
    const char* value;
    int xml;
  } cases[] = {{"1", 1}, {"0", 0}, {"11", 0}, {"", 0}, {nullptr, 0}};
  for (const Case& c : cases) {
    // The last argument of setenv overwrites the value left by the row before. The answer has to
    // change from row to row within one process, so vhjoblog_is_xml cannot keep its first reading.
    if (c.value != nullptr) setenv("TLVJobLogFormat", c.value, 1); else unsetenv("TLVJobLogFormat");
    EXPECT_EQ(vhjoblog_is_xml(), c.xml) << (c.value != nullptr ? c.value : "unset");
  }
  // A run under the job-log setting still formats its messages (as text until the XML job log
  // exists).
  setenv("TLVJobLogFormat", "1", 1);
  int handle = 0;
  bool formatter = false;
  // The variable is set before this call because handle is 0, so the run context is made inside
  // it, under the setting.
  callMapped([&](StateRecord*) { formatter = runcontext_get_message_formatter() != nullptr; },
             StatePair{0, 7}, &handle);
  // The environment belongs to the whole process, so the setting is taken back before the check,
  // and later tests do not inherit it.
  unsetenv("TLVJobLogFormat");
  endAllInvocations();
  EXPECT_TRUE(formatter);
}

// The environment is asked for three times: twice under handle, which must give one object, and
// once under other, which must give a different one.
TEST(RunContext, TheExecutionEnvironmentIsMadeOnceAndHoldsTheRunsServices) {
  int handle = 0, other = 0;
  TLVExecutionEnvironment* first = nullptr;
  TLVExecutionEnvironment* again = nullptr;
  TLVExecutionEnvironment* second = nullptr;
  callMapped(
      [&](StateRecord*) {
        first = runcontext_get_execution_environment();
        // A failed ASSERT inside the lambda leaves only the lambda. It keeps the following lines
        // from using a null pointer, but the test goes on after callMapped.
        ASSERT_NE(first, nullptr);
        EXPECT_NE(first->getValueFormatConversionEnvironment(), nullptr);
        EXPECT_NE(first->getWildcardExecutionEnvironment(), nullptr);
        EXPECT_NE(first->getLocaleConventions(), nullptr);
        ASSERT_NE(first->getXMLExecutionEnvironment(), nullptr);
        // The XML environment must point back to the very environment that handed it out, not to
        // one of another invocation.
        EXPECT_EQ(first->getXMLExecutionEnvironment()->getExecutionEnvironment(), first);
        EXPECT_STREQ(first->getCenturyWindow(), "192050");
      },
      StatePair{0, 7}, &handle);
  callMapped([&](StateRecord*) { again = runcontext_get_execution_environment(); },
             StatePair{0, 7}, &handle);
  callMapped([&](StateRecord*) { second = runcontext_get_execution_environment(); },
             StatePair{0, 7}, &other);
  EXPECT_EQ(again, first);
  EXPECT_NE(second, first);
  endAllInvocations();
}

// A stand-in database layer: drivers of DBMS type 1 only; connections to the data source
// "good" succeed.
struct StandInDatabase {
  static inline int managersMade = 0;
  static inline int connectionsDeleted = 0;
  // The using declaration keeps any other connect overloads of the base visible, which the
  // override below would otherwise hide.
  struct Connection : scripted::Connection {
    using scripted::Connection::connect;
    // Counts refused and kept connections alike, so a test has to know how many of each it made.
    ~Connection() override { ++connectionsDeleted; }
    bool connect(const HalvornEngineDatabaseConnectionParams* parameters, int32_t*,
                 ExceptionNotifier*) override {
      return parameters->getDataSourceName() == "good";
    }
  };
  struct Manager : HalvornEngineDatabaseDriverManager {
    bool getDatabaseDriver(const HalvornEngineDatabaseDriverParams* driverParams,
                           HalvornEngineDatabaseDriver** driver,
                           const HalvornEngineDatabaseConnectionParams*,
                           ExceptionNotifier*) override {
      // A refused type leaves *driver untouched and makes no connection, so it adds nothing to
      // connectionsDeleted.
      if (driverParams->getDbmsType() != 1) return false;
      *driver = new scripted::Driver<Connection>;
      return true;
    }
  };
  // Has the signature the factory hook expects. Nothing here keeps the new manager, so it belongs
  // to the caller.
  static HalvornEngineDatabaseDriverManager* make(HalvornEngineExecutionEnvironment*) {
    ++managersMade;
    return new Manager();
  }
};

// Driver and connection parameters of a DBMS type and a data source.
struct Parameters : HalvornEngineDatabaseDriverParams, HalvornEngineDatabaseConnectionParams {
  // One object answers for both parameter interfaces, so a single instance can be passed for both
  // arguments of vhdbenvironment_connect.
  Parameters(int32_t type, const char* source) : type_(type), source_(source) {}
  int32_t getDbmsType() const override { return type_; }
  ExceptionSubjectId* getDriverSubjectID() const override { return nullptr; }
  std::string getConnectionName() const override { return source_; }
  std::string getDataSourceName() const override { return source_; }
  ExceptionSubjectId* getSubjectID() const override { return nullptr; }
  std::string getUserName() const override { return ""; }
  ExceptionSubjectId* getUserNameSubjectID() const override { return nullptr; }
  std::string getPassword() const override { return ""; }
  ExceptionSubjectId* getPasswordSubjectID() const override { return nullptr; }
  std::string getConnectionText() const override { return ""; }
  int32_t getAuthenticationKind() const override { return 0; }
  ExceptionSubjectId* getAuthenticationSubjectID() const override { return nullptr; }
  int32_t type_;
  std::string source_;
};

// Keeps the numbers of the messages it is given.
class NumberNotifier : public ExceptionNotifier {
 public:
  // Both ways of reporting end in notifyException, so a message is recorded once whichever of them
  // is called.
  void notify(BasicExceptionMessage* message) override { notifyException(message, true); }
  void notifyException(BasicExceptionMessage* message, bool) override {
    // Copying the number out means the check after the call does not depend on how long the
    // message lives.
    numbers.push_back(message->getMessageNumber());
  }
  std::vector<int> numbers;
};

// Passes no notifier, so a failure shows only in the returned false and in what is left in
// *connection.
bool connectTo(int32_t type, const char* source, HalvornEngineDatabaseConnection** connection) {
  Parameters parameters(type, source);
  return vhdbenvironment_connect(parameters, parameters, connection, nullptr);
}

TEST(RunContext, DatabaseConnectionsAreKeptUntilTheInvocationEnds) {
  // The factory has to be in place before the first connect, because the environment has no driver
  // manager until then and makes it at that point.
  halvornengine_set_driver_manager_factory(StandInDatabase::make);
  StandInDatabase::managersMade = StandInDatabase::connectionsDeleted = 0;
  int handle = 0;
  callMapped(
      [&](StateRecord*) {
        DatabaseEnvironment* environment = vhdbenvironment_get();
        ASSERT_NE(environment, nullptr);
        EXPECT_EQ(environment->driverManager, nullptr);
        HalvornEngineDatabaseConnection* connection = nullptr;
        EXPECT_TRUE(connectTo(1, "good", &connection));
        EXPECT_NE(connection, nullptr);
        ASSERT_NE(environment->executionAdapter, nullptr);
        EXPECT_NE(environment->executionAdapter->getCurrentDateTime(), nullptr);
        EXPECT_NE(environment->executionAdapter->getTimeTraceReporter(), nullptr);
        // The variable still holds the connection made before, so the null check that follows
        // shows that a refusal clears it.
        EXPECT_FALSE(connectTo(1, "bad", &connection));
        EXPECT_EQ(connection, nullptr);
        // This fails one step earlier than "bad": the manager gives no driver for type 2, so no
        // connection object is ever made.
        EXPECT_FALSE(connectTo(2, "good", &connection));
        EXPECT_TRUE(connectTo(1, "good", &connection));
        // Of four attempts two succeeded. They used equal parameters and still count as two, so a
        // connection is not shared between requests.
        EXPECT_EQ(environment->connections->count(), 2);
      },
      StatePair{0, 7}, &handle);
  EXPECT_EQ(StandInDatabase::managersMade, 1) << "the second connection reuses the adapters";
  EXPECT_EQ(StandInDatabase::connectionsDeleted, 1) << "the refused connection is deleted";
  endAllInvocations();
  // One refused connection was deleted during the call and the two kept ones go with the
  // invocation: 1 + 2 = 3.
  EXPECT_EQ(StandInDatabase::connectionsDeleted, 3);
  halvornengine_set_driver_manager_factory(nullptr);
  // The layer's own driver manager makes every driver; the SAP wrapper library is not on the
  // test program's run path, so an SAP connection fails with 2230 naming it.
  handle = 0;
  NumberNotifier notifier;
  // Starts as true so that the false expected below can only come from the connect call itself.
  bool connected = true;
  callMapped(
      [&](StateRecord*) {
        HalvornEngineDatabaseConnection* connection = nullptr;
        Parameters parameters(5, "good");
        connected = vhdbenvironment_connect(parameters, parameters, &connection, &notifier);
      },
      StatePair{0, 7}, &handle);
  EXPECT_FALSE(connected);
  // Comparing the whole list also checks that the failure is reported once and with no second
  // message.
  EXPECT_EQ(notifier.numbers, std::vector<int>{2230});
  endAllInvocations();
}

TEST(RunContext, CloneSetsKeepTheirCopiesApart) {
  int handle = 0;
  callMapped(
      [&](StateRecord*) {
        // Only the addresses of these variables matter; their values are never read.
        int source = 0, original = 0, inFirst = 0, inSecond = 0;
        // No set has been selected yet, so this pair goes to the originals, where it is found
        // again at the end.
        vhclonedmemorymap_add_clone(&source, &original);
        // Adding a set does not need to select it: the numbers count up from 1, and each set is
        // selected by its number before use.
        const unsigned first = vhclonedmemorymap_add_set();
        const unsigned second = vhclonedmemorymap_add_set();
        EXPECT_EQ(first, 1u);
        EXPECT_EQ(second, 2u);
        vhclonedmemorymap_select_set(first);
        // The source has a copy among the originals, yet the lookup finds none: a selected set
        // does not fall back to them.
        EXPECT_EQ(vhclonedmemorymap_get_clone(&source), nullptr);
        vhclonedmemorymap_add_clone(&source, &inFirst);
        vhclonedmemorymap_select_set(second);
        vhclonedmemorymap_add_clone(&source, &inSecond);
        EXPECT_EQ(vhclonedmemorymap_get_clone(&source), &inSecond);
        // inFirst is a copy, but of the other set; the question is answered for the selected set
        // alone.
        EXPECT_FALSE(vhclonedmemorymap_is_clone(&inFirst));
        vhclonedmemorymap_select_set(first);
        EXPECT_EQ(vhclonedmemorymap_get_clone(&source), &inFirst);
        EXPECT_TRUE(vhclonedmemorymap_forget_clone(&inFirst));
        // The first call removed the record, so the second finds nothing to forget and answers
        // false.
        EXPECT_FALSE(vhclonedmemorymap_forget_clone(&inFirst));
        EXPECT_EQ(vhclonedmemorymap_get_clone(&source), nullptr);
        // Forgetting in the first set left the originals alone. This call is the way back to them,
        // since selecting set 0 stops the program.
        vhclonedmemorymap_select_originals();
        EXPECT_EQ(vhclonedmemorymap_get_clone(&source), &original);
        EXPECT_TRUE(vhclonedmemorymap_is_clone(&original));
      },
      StatePair{0, 7}, &handle);
  endAllInvocations();
}

TEST(RunContextDeathTest, SetZeroIsSelectedOnlyAsTheOriginals) {
  // In this style the child runs the test program afresh up to the death statement instead of
  // going on from a bare fork, which suits a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int handle = 0;
  // The empty pattern accepts whatever is printed, so only the death itself is checked. The
  // statement runs in the child, so the parent makes no invocation and has none to end.
  EXPECT_DEATH(callMapped(
                   [&](StateRecord*) {
                     vhclonedmemorymap_add_set();
                     vhclonedmemorymap_select_set(0);
                   },
                   StatePair{0, 7}, &handle),
               "");
}

// Runs in a process of its own with VARNHOLT_DISABLE_CLONE_MAP set (the setting is read once
// per process, when the first map is made); skipped otherwise.
TEST(RunContextChild, DisabledCloneMapFindsNoCopies) {
  const char* value = getenv("VARNHOLT_DISABLE_CLONE_MAP");
  if (value == nullptr || *value == '\0') GTEST_SKIP() << "runs in its own process";
  int handle = 0;
  callMapped(
      [&](StateRecord*) {
        int source = 0, copy = 0;
        vhclonedmemorymap_add_clone(&source, &copy);
        EXPECT_EQ(vhclonedmemorymap_get_clone(&source), nullptr);
        EXPECT_FALSE(vhclonedmemorymap_is_clone(&copy));
        // Answers true although nothing was recorded, where a working map answers false for an
        // unknown copy; callers that check the result therefore run unchanged with the map
        // disabled.
        EXPECT_TRUE(vhclonedmemorymap_forget_clone(&copy));
        vhclonedmemorymap_add_clone(&source, &copy);  // nothing recorded: no second record
      },
      StatePair{0, 7}, &handle);
  endAllInvocations();
}

// A new program image is needed because the setting is read once per process, and an earlier test
// here may already have made a map.
TEST(RunContext, ADisabledCloneMapFindsNoCopies) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("VARNHOLT_DISABLE_CLONE_MAP", "yes", 1);
    // The child runs its one case whole, not as a shard of the parent's run.
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
    // Runs this same test program again through Linux's /proc; the second argument is only its
    // argv[0]. The last flag turns a filter that matches nothing, say after a rename, into a
    // failure.
    execl("/proc/self/exe", "test_engine_modules",
          "--gtest_filter=RunContextChild.DisabledCloneMapFindsNoCopies", "--gtest_fail_if_no_test_selected",
          static_cast<char*>(nullptr));
    // Reached only if execl failed. The 127 fails the parent's status check, and _exit skips the
    // exit handlers and buffered output copied from the parent.
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit status means something only after a normal exit, so a child killed by a signal has to
  // be caught here first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(RunContext, EachInvocationStartsWithItsOwnDefaultValidationSettings) {
  int first = 0, second = 0;
  ValidationSettings* a = nullptr;
  ValidationSettings* b = nullptr;
  callMapped(
      [&](StateRecord*) {
        a = vhctx()->validationSettings;
        // Changes the first invocation's settings away from the default; the second must still
        // show kValidationTreatAsError, which it could not if the two shared one object.
        validation_settings_apply_text(
            "VALIDATION_SETTING_UNRESOLVED_ENV_VARS=VALIDATION_SETTING_VALUE_IGNORE");
        EXPECT_EQ(a->getValue(kValidationUnresolvedEnvVars), kValidationIgnore);
      },
      StatePair{0, 7}, &first);
  callMapped([&](StateRecord*) { b = vhctx()->validationSettings; }, StatePair{0, 7}, &second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(b->getValue(kValidationUnresolvedEnvVars), kValidationTreatAsError);
  endAllInvocations();
}

TEST(RunContext, AFailedCallWithoutActivitiesStopsNone) {
  // The scheduler is made on first use: a failing call that never used it must not need one.
  int handle = 0;
  // The body does nothing but raise 12, which arrives in the outcome as 1012. Any other number
  // would mean that cleaning up after the failure had itself gone wrong.
  CallOutcome outcome = callMapped([&](StateRecord*) { vhperr_raise(12, 1024, 0); },
                                   StatePair{0, 7}, &handle);
  EXPECT_EQ(outcome.result.errorNumber, 1012);
  endAllInvocations();
}

}  // namespace

// The data-type manager lives with the run context: made with ten empty slots at set-up,
// gone after tear-down.
TEST(RunContext, TheDataTypeManagerLivesWithTheRunContext) {
  int first = 0;
  // Set only once the ASSERT in the lambda has passed, so the final check fails if the body left
  // early or did not run.
  bool made = false;
  callMapped(
      [&](StateRecord*) {
        const TDataTypeManager* manager = vhdatatypemanager_get();
        ASSERT_NE(manager, nullptr);
        made = true;
        EXPECT_EQ(manager->count, 10);
        EXPECT_EQ(manager->ownsTable, 1);
        for (int i = 0; i < manager->count; ++i) EXPECT_EQ(manager->types[i], nullptr);
      },
      StatePair{0, 7}, &first);
  endAllInvocations();
  EXPECT_TRUE(made);
}

// Each invocation gets its own current record pair at set-up, initialised, with the value-error
// reports as its error routine; a second call of the same invocation finds the same pair.
TEST(RunContext, EachInvocationMakesItsOwnCurrentRecordPair) {
  struct Pair {
    RecordInstance* record = nullptr;
    ValueEvaluationState* state = nullptr;
  };
  // Fills both halves of the pair for the current invocation, so it too must be called from inside
  // callMapped.
  auto current = [](Pair* pair) { recordinstance_get_current(&pair->record, &pair->state); };
  int first = 0, second = 0;
  Pair a, b, again;
  callMapped([&](StateRecord*) { current(&a); }, StatePair{0, 7}, &first);
  callMapped([&](StateRecord*) { current(&b); }, StatePair{0, 7}, &second);
  callMapped([&](StateRecord*) { current(&again); }, StatePair{0, 7}, &first);
  // These stop the test before the fields are read through the pointers. The reads must also come
  // before endAllInvocations, which tears the pairs down.
  ASSERT_NE(a.record, nullptr);
  ASSERT_NE(a.state, nullptr);
  EXPECT_EQ(a.state->dataType, 12);
  EXPECT_EQ(a.state->conversionFlag, 1);
  EXPECT_EQ(a.state->valueUnderEvaluation, nullptr);
  EXPECT_EQ(a.record->errorRoutine, &vherrreport_value_error);
  EXPECT_NE(b.record, a.record);
  EXPECT_EQ(again.record, a.record);
  EXPECT_EQ(again.state, a.state);
  endAllInvocations();
}
