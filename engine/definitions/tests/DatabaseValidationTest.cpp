// The validation of database sources and targets before a run, through the call interface:
// connections resolved and made once, capability checks against a scripted DBMS registered as
// the database layer's driver manager, fast-load warnings, load methods and direct read from
// the environment, and the checks of tables shared between sources and targets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/HalvornEngine/HalvornEngineInterfaces.h"
#include "common/HalvornEngine/tests/ScriptedDatabaseLayer.h"
#include "common/DatabaseIo/ImportParameterReader.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdatabaseaccessparams.h"
#include "engine/definitions/vhdatabaseconnectionparams.h"
#include "engine/definitions/vhParameterFileReader.h"
#include "engine/definitions/vhdatabaseinputspec.h"
#include "engine/definitions/vhvdbin.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhperr.h"
#include "engine/tasks/vhvcopt.h"
#include "include/talvane/varn.h"

namespace TALVANE_UNITY_ID {

// What the scripted DBMS answers, and what it was asked.
struct Script {
  bool connects = true;
  bool update = true;
  bool abortIfError = true;
  bool abortMandatory = false;
  bool commit = true;
  bool fastLoad = true;
};
Script gScript;
int gConnects = 0;
std::vector<std::string> gPasswords;  // as the connection received them
std::vector<int> gDbmsTypes;

// A column the scripted DBMS describes: a natural format (none: the default of its value type),
// precision and scale where known.
struct ScriptedColumn {
  std::string name;
  int32_t valueType = 1;     // 1 character, 2 number, 4 bit
  uint32_t length = 0;       // character: the natural format's length; 0 no natural format
  bool variable = false;
  int32_t precision = -1;    // -1 not known
  int32_t scale = -1;
  bool nullable = false;
  std::vector<std::string> path{};  // the structures the column lies in, outermost first
};
std::vector<ScriptedColumn> gColumns;
bool gRefuseLayout = false;
std::vector<int32_t> gLayoutLengths;  // byte lengths of the fields a database input was given

// What a function-module source's database input was made from.
struct FunctionAccess {
  std::string name;
  std::vector<std::vector<std::string>> importPaths;
  std::vector<std::string> importTypes;
  bool given = false;
  std::unique_ptr<RecordDescriptor> descriptor;
  ImportParameterReader* reader = nullptr;
  std::vector<std::vector<std::string>> extractNames;
};
std::vector<FunctionAccess> gFunctions;

void keepFunctionAccess(const HalvornEngineDatabaseAccessParams* access) {
  auto* function = dynamic_cast<const HalvornEngineDatabaseFunctionAccessParams*>(access);
  if (function == nullptr) return;
  auto* params = const_cast<HalvornEngineDatabaseFunctionAccessParams*>(function);
  FunctionAccess kept;
  kept.name = function->getFunctionName();
  std::vector<HalvornEngineField*> fields;
  params->getImportParameters(kept.importPaths, fields, kept.given);
  for (const HalvornEngineField* field : fields) {
    std::string type;
    field->getDataTypeInfo()->getSubjectName(type);
    kept.importTypes.push_back(type);
  }
  if (function->getImportRecordDescriptor() != nullptr) {
    kept.descriptor.reset(
        dynamic_cast<RecordDescriptor*>(function->getImportRecordDescriptor()->clone()));
  }
  kept.reader = static_cast<ImportParameterReader*>(function->getParameterFileReader());
  kept.extractNames = *function->getExtractParameterNames();
  gFunctions.push_back(std::move(kept));
}

class ColumnStandIn : public HalvornEngineDatabaseColumnDescription {
 public:
  explicit ColumnStandIn(const ScriptedColumn& column) : column_(column) {
    if (column.valueType == 1 && column.length > 0) {
      std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
      if (column.variable) {
        creator->designateVariableChar(column.length, static_cast<EncodingEnum>(9));
      } else {
        creator->designateFixedChar(column.length, static_cast<EncodingEnum>(9));
      }
      format_.reset(creator->getValueFormat());
    }
  }
  std::string getName() const override { return column_.name; }
  std::vector<std::string> getNameList() const override { return column_.path; }
  bool isNullable() const override { return column_.nullable; }
  int32_t getValueType() const override { return column_.valueType; }
  std::string getTypeName() const override { return "T"; }
  const ValueFormat* getValueFormat() const override { return format_.get(); }
  bool getLength(int32_t* value) const override {
    *value = static_cast<int32_t>(column_.length);
    return column_.length > 0;
  }
  bool getPrecision(int32_t* value) const override {
    *value = column_.precision;
    return column_.precision >= 0;
  }
  bool getScale(int32_t* value) const override {
    *value = column_.scale;
    return column_.scale != -1;
  }
  int32_t getDateTimePartsMask() const override { return 0; }
  int32_t getColumnEncoding() const override { return 9; }
  std::string getTableText() const override { return "T"; }
  int32_t getIntegerAttribute() const override { return 0; }
  bool getFlagAttribute() const override { return false; }
  bool isLoadable() const override { return true; }
  LOBObject* getLobObject() const override { return nullptr; }
  bool isPrecisionSet() const override { return column_.precision >= 0; }
  bool isScaleSet() const override { return column_.scale != -1; }
  bool isLengthSet() const override { return column_.length > 0; }
  bool isPaddedToCharacterLength() const override { return false; }

 private:
  ScriptedColumn column_;
  std::unique_ptr<ValueFormat> format_;
};

class ColumnsStandIn : public HalvornEngineDatabaseColumnDescriptionArray {
 public:
  ColumnsStandIn() {
    for (const ScriptedColumn& column : gColumns) columns_.emplace_back(new ColumnStandIn(column));
  }
  int32_t getCount() const override { return static_cast<int32_t>(columns_.size()); }
  HalvornEngineDatabaseColumnDescription* getColumnDescription(int32_t index) const override {
    return columns_[static_cast<size_t>(index)].get();
  }

 private:
  std::vector<std::unique_ptr<ColumnStandIn>> columns_;
};

// A database input that describes the scripted columns and takes (or refuses) any layout.
class InputStandIn : public HalvornEngineDatabaseInput {
 public:
  bool setRecordLayout(const HalvornEngineRecordLayout& layout,
                       ExceptionNotifier* notifier) override {
    gLayoutLengths.clear();
    for (int32_t i = 0; i < layout.getFieldCount(); ++i) {
      gLayoutLengths.push_back(
          static_cast<int32_t>(layout.getField(i)->getValueFormat()->getByteLength()));
    }
    if (!gRefuseLayout) return true;
    std::unique_ptr<BasicExceptionMessage> cause(
        BasicExceptionMessage::create(2167, "layout refused by the scripted DBMS", 2));
    notifier->notify(cause.get());
    return false;
  }
  HalvornEngineDatabaseTableID* getTableID(ExceptionNotifier*) override { return nullptr; }
  bool getColumnDescriptions(ExceptionNotifier*, HalvornEngineDatabaseColumnDescriptionArray** out,
                             bool) override {
    *out = new ColumnsStandIn();
    return true;
  }
  bool getColumnDescriptionsForTable(const std::string&, ExceptionNotifier*,
                                     HalvornEngineDatabaseColumnDescriptionArray**,
                                     bool) override {
    return false;
  }
  RecordDescriptor* getRecordDescriptor() override { return nullptr; }
  bool getEstimatedRowCount(int64_t*, ExceptionNotifier*) override { return false; }
};

// A database output that takes any layout; the byte lengths of its fields are kept.
class OutputStandIn : public HalvornEngineDatabaseOutput {
 public:
  bool setRecordLayout(const HalvornEngineRecordLayout& layout, ExceptionNotifier*) override {
    gLayoutLengths.clear();
    for (int32_t i = 0; i < layout.getFieldCount(); ++i) {
      gLayoutLengths.push_back(
          static_cast<int32_t>(layout.getField(i)->getValueFormat()->getBitLength()));
    }
    return true;
  }
  HalvornEngineDatabaseTableID* getTableID(ExceptionNotifier*) override { return nullptr; }
  void setRecordHandler(void*) override {}
  void* getRecordHandler() override { return nullptr; }
  bool checkSqlText(ExceptionNotifier*) override { return true; }
  bool executeStatement(bool, ExceptionNotifier*) override { return true; }
};

struct ScriptedConnection : scripted::Connection {
  using scripted::Connection::connect;
  bool getDbmsId(int32_t* id, ExceptionNotifier*) override {
    *id = 4;
    return true;
  }
  bool createDatabaseInput(const HalvornEngineDatabaseAccessParams* access, ExceptionNotifier*,
                           HalvornEngineDatabaseInput** out) override {
    keepFunctionAccess(access);
    *out = new InputStandIn();
    return true;
  }
  bool createDatabaseOutput(const HalvornEngineDatabaseAccessParams*, ExceptionNotifier*,
                            HalvornEngineDatabaseOutput** out) override {
    *out = new OutputStandIn();
    return true;
  }
  bool connect(const HalvornEngineDatabaseConnectionParams* parameters, int32_t*,
               ExceptionNotifier* reporter) override {
    ++gConnects;
    gPasswords.push_back(parameters->getPassword());
    if (gScript.connects) return true;
    std::unique_ptr<BasicExceptionMessage> cause(
        BasicExceptionMessage::create(2167, "refused by the scripted DBMS", 2));
    reporter->notify(cause.get());
    return false;
  }
  bool isUpdateSupported(bool, bool) override { return gScript.update; }
  bool isAbortIfErrorSupported(const void*) override { return gScript.abortIfError; }
  bool isAbortIfErrorMandatory(const void*) override { return gScript.abortMandatory; }
  bool isCommitModeSupported(int32_t) override { return gScript.commit; }
  bool isFastLoadSupported(const void*) override { return gScript.fastLoad; }
};
struct ScriptedManager : HalvornEngineDatabaseDriverManager {
  bool getDatabaseDriver(const HalvornEngineDatabaseDriverParams* driverParams,
                         HalvornEngineDatabaseDriver** driver,
                         const HalvornEngineDatabaseConnectionParams*,
                         ExceptionNotifier*) override {
    gDbmsTypes.push_back(driverParams->getDbmsType());
    *driver = new scripted::Driver<ScriptedConnection>;
    return true;
  }
};
HalvornEngineDatabaseDriverManager* makeScripted(HalvornEngineExecutionEnvironment*) {
  return new ScriptedManager();
}

constexpr int kNotBuilt = 1402;
constexpr int kNoKeys = 294;     // a sort of the whole record: not what these tasks are about

class DatabaseValidation : public ::testing::Test {
 protected:
  void SetUp() override {
    halvornengine_set_driver_manager_factory(makeScripted);
    gScript = Script{};
    gColumns = {{"A", 1, 10}};
    gRefuseLayout = false;
    gLayoutLengths.clear();
    gConnects = 0;
    gPasswords.clear();
    gDbmsTypes.clear();
    gFunctions.clear();
    unsetenv("VARNHOLT_DBINPUT");
    unsetenv("VARNHOLT_DBOUTPUT");
    unsetenv("USE_DB2_DRIVER_FOR_ODBC_KEYWORD_WITH_DB2_DATASOURCE");
  }
  void TearDown() override {
    gFunctions.clear();
    endAllInvocations();
    halvornengine_set_driver_manager_factory(nullptr);
    std::remove(log_.c_str());
  }
  // Defines and runs the task; the message numbers of its log (but 294). The task stays for task().
  std::vector<int> run(const std::string& text) {
    endAllInvocations();
    std::remove(log_.c_str());
    handle_ = 0;
    CallOutcome outcome{};
    if (varn_define_application(text.data(), static_cast<int>(text.size()), log_.data(),
                                static_cast<int>(log_.size()), &handle_) == 0) {
      // The option validation, in the command program's mode: every fault is reported.
      outcome = callMapped(
          [&](StateRecord* state) {
            vhctx_set_run_mode(kRunModeCommand, 1);
            vhperr_set_message_mode(1);
            vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
            struct Close {
              ~Close() { vhmsglog_close(); }
            } close;
            vhvcopt(state->task);
          },
          StatePair{0, 7}, &handle_);
    }
    std::vector<int> numbers;
    for (int number : messageNumbersInLog(log_)) {
      if (number != kNoKeys) numbers.push_back(number);
    }
    // The stop that ends the call comes last.
    if (outcome.result.errorNumber == kNotBuilt + 1000) numbers.push_back(kNotBuilt);
    return numbers;
  }
  // Defines the task only.
  void define(const std::string& text) {
    endAllInvocations();
    handle_ = 0;
    ASSERT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), log_.data(),
                                      static_cast<int>(log_.size()), &handle_),
              0);
  }
  std::string log() const {
    std::stringstream text;
    text << std::ifstream(log_).rdbuf();
    return text.str();
  }
  TaskDefinition* task() {
    TaskDefinition* defined = nullptr;
    callMapped([&](StateRecord* state) { defined = state->task; }, StatePair{0, 7}, &handle_);
    return defined;
  }
  const TableSpec* firstTarget() {
    const OutputEntry* entry = task()->outputList.head;
    auto* item = static_cast<DatabaseTargetItem*>(
        static_cast<TargetBufferPart*>(entry->targetSpecification->specPart)->databaseTarget);
    return static_cast<const TableSpec*>(item->target->detail);
  }
  std::string log_ = "/tmp/tlv_dbvalidation_" + std::to_string(getpid()) + ".log";
  int handle_ = 0;
};

const std::string kConnection = "/DBCONNECTION ODBC dsn USER 'u' 'Secret9'\n";

TEST_F(DatabaseValidation, TaskTextsAndTheirMessages) {
  struct Case {
    const char* text;
    Script script;
    std::vector<int> messages;
  };
  Script noUpdate;
  noUpdate.update = false;
  noUpdate.abortIfError = false;
  noUpdate.commit = false;
  Script mandatory;
  mandatory.abortMandatory = true;
  Script noFastLoad;
  noFastLoad.fastLoad = false;
  const Case cases[] = {
      // The source names a connection no statement defines: reported, nothing connected.
      {"/DBINPUT nosuch TABLE t /OUTFILE out.txt", {}, {2115}},
      {"/DBINPUT dsn TABLE t /OUTFILE out.txt", {}, {}},
      {"/DBINPUT dsn SQL 'select 1' /OUTFILE out.txt", {}, {1477}},
      {"/DBINPUT dsn SQL 'select 1' ALIAS q /OUTFILE out.txt", {}, {}},
      // Every capability a target asks for and the DBMS lacks, in this order.
      {"/INFILE in.txt /DBOUTPUT dsn TABLE t MATCH PRIMARYKEY WHENMATCHED UPDATE ALL COLUMNS a "
       "EQ 1 CHARACTER 2 COMMITINTERVAL 10 RECORDS ABORTIF ERROR",
       noUpdate, {2686, 2753, 2840}},
      {"/INFILE in.txt /DBOUTPUT dsn TABLE t COLUMNS a EQ 1 CHARACTER 2", mandatory, {2910}},
      // Fast load is withdrawn with a warning and the task goes on.
      {"/INFILE in.txt /DBOUTPUT dsn FASTLOAD SQL 'insert into t values (?)' 1 CHARACTER 2",
       {}, {2086}},
      {"/INFILE in.txt /DBOUTPUT dsn FASTLOAD TABLE t COLUMNS a EQ 1 CHARACTER 2", noFastLoad,
       {2092}},
      {"/INFILE in.txt /DBOUTPUT dsn FASTLOAD TABLE t MATCH PRIMARYKEY COLUMNS a EQ 1 CHARACTER 2",
       {}, {2682}},
      // The load-utility options are Teradata's: one message per option given.
      {"/INFILE in.txt /DBOUTPUT dsn TABLE t UTILITY 'fl' SESSIONS 4 GENERATEJOBSCRIPT "
       "COLUMNS a EQ 1 CHARACTER 2",
       {}, {3035, 3035, 3035}},
      // A copy must not write the table it reads; a sort may.
      {"/COPY /DBINPUT dsn TABLE t /DBOUTPUT dsn TABLE T COLUMNS a EQ 1 CHARACTER 2", {},
       {2335}},
      {"/DBINPUT dsn TABLE t /DBOUTPUT dsn TABLE T COLUMNS a EQ 1 CHARACTER 2", {}, {}},
      // Two targets on one table, one of them truncating it.
      {"/INFILE in.txt /DBOUTPUT dsn TABLE t COLUMNS a EQ 1 CHARACTER 2 "
       "/DBOUTPUT dsn TABLE t TRUNCATEANDINSERT COLUMNS a EQ 1 CHARACTER 2 "
       "/DBOUTPUT dsn TABLE t COLUMNS a EQ 1 CHARACTER 2",
       {}, {2744}},
      // A column extraction for a table that no source reads.
      {"/DBINPUT dsn TABLE t /DBCOLUMNSEXTRACT TABLE other c EXTRACTAS INTEGER 4 "
       "/OUTFILE out.txt",
       {}, {2098}},
      {"/DBINPUT dsn TABLE t /DBCOLUMNSEXTRACT TABLE T a EXTRACTAS CHARACTER 4 /OUTFILE out.txt",
       {}, {}},
  };
  for (const Case& c : cases) {
    gScript = c.script;
    EXPECT_EQ(run(kConnection + c.text), c.messages) << c.text << "\n" << log();
  }
}

// Every source naming one connection shares it: one connect, one failure report.
TEST_F(DatabaseValidation, AConnectionIsMadeOnceAndFailsOnce) {
  gScript.connects = false;
  const std::vector<int> messages =
      run("/DBCONNECTION ORACLE orcl USER 'scott' 'tiger'\n/DBINPUT orcl TABLE a\n"
          "/DBINPUT orcl TABLE b\n/OUTFILE out.txt");
  // The connection's failure once, with the database layer's cause beside it.
  EXPECT_EQ(messages, (std::vector<int>{2114})) << log();
  EXPECT_NE(log().find("refused by the scripted DBMS"), std::string::npos) << log();
  EXPECT_EQ(gConnects, 1);
  EXPECT_NE(log().find("database connection \"ORCL\" to ORACLE data source \"ORCL\" could not "
                       "be established"),
            std::string::npos)
      << log();
  gScript.connects = true;
  gConnects = 0;
  run(kConnection + "/DBINPUT dsn TABLE a /DBINPUT dsn TABLE b /OUTFILE out.txt");
  EXPECT_EQ(gConnects, 1);
}

// The password reaches the connection scrambled (an ENCRYPTEDPASSWORD one as written) and is
// never in the log.
TEST_F(DatabaseValidation, PasswordsReachTheConnectionScrambledAndNoLog) {
  gScript.connects = false;
  run("/DBCONNECTION ODBC a USER 'u' 'Secret9'\n/DBCONNECTION ODBC b ENCRYPTEDPASSWORD 'u' "
      "'QWxyZWFkeQ'\n/DBINPUT a TABLE t\n/DBINPUT b TABLE t\n/OUTFILE out.txt");
  ASSERT_EQ(gPasswords.size(), 2u);
  EXPECT_EQ(unscramble_string(gPasswords[0]), "Secret9");
  EXPECT_EQ(gPasswords[1], "QWxyZWFkeQ");
  EXPECT_EQ(log().find("Secret9"), std::string::npos) << log();
}

TEST_F(DatabaseValidation, OdbcIsDrivenAsDb2WhenAsked) {
  struct Case {
    const char* value;
    int engineType;
  };
  const Case cases[] = {{nullptr, 3}, {"1", 0}, {"2", 3}, {"x", 3}};
  for (const Case& c : cases) {
    if (c.value == nullptr) unsetenv("USE_DB2_DRIVER_FOR_ODBC_KEYWORD_WITH_DB2_DATASOURCE");
    else setenv("USE_DB2_DRIVER_FOR_ODBC_KEYWORD_WITH_DB2_DATASOURCE", c.value, 1);
    gDbmsTypes.clear();
    run(kConnection + "/DBINPUT dsn TABLE t /OUTFILE out.txt");
    ASSERT_EQ(gDbmsTypes.size(), 1u);
    EXPECT_EQ(gDbmsTypes[0], c.engineType) << (c.value != nullptr ? c.value : "unset");
  }
  unsetenv("USE_DB2_DRIVER_FOR_ODBC_KEYWORD_WITH_DB2_DATASOURCE");
}

// Access parameters set up directly on the records the statements made: the load method of a
// table target and the direct read of a table source follow the environment.
TEST_F(DatabaseValidation, LoadMethodAndDirectReadFollowTheEnvironment) {
  struct Case {
    const char* dboutput;  // VARNHOLT_DBOUTPUT, null: unset
    bool fastLoad;
    Script script;
    int loadMethod;
  };
  Script noFastLoad;
  noFastLoad.fastLoad = false;
  const Case cases[] = {
      {nullptr, false, {}, 1}, {nullptr, true, {}, 2}, {"1", false, {}, 2},
      {"0", true, {}, 0},      {"5", true, {}, 2},     {"x", false, {}, 1},
      // A fast load the DBMS refuses leaves the ordinary method.
      {nullptr, true, noFastLoad, 1},
  };
  for (const Case& c : cases) {
    if (c.dboutput == nullptr) unsetenv("VARNHOLT_DBOUTPUT");
    else setenv("VARNHOLT_DBOUTPUT", c.dboutput, 1);
    gScript = c.script;
    define(kConnection + "/INFILE in.txt /DBOUTPUT dsn " + (c.fastLoad ? "FASTLOAD " : "") +
           "TABLE t COLUMNS a EQ 1 CHARACTER 2");
    int loadMethod = -1;
    callMapped(
        [&](StateRecord* state) {
          auto* item = static_cast<DatabaseTargetItem*>(
              static_cast<TargetBufferPart*>(
                  state->task->outputList.head->targetSpecification->specPart)
                  ->databaseTarget);
          static_cast<TableSpec*>(item->target->detail)->writeMode = 2;  // insert
          TDatabaseTableAccessParams access;
          access.setUp(*item->target, 1);
          loadMethod = access.getLoadMethod();
        },
        StatePair{0, 7}, &handle_);
    EXPECT_EQ(loadMethod, c.loadMethod) << (c.dboutput != nullptr ? c.dboutput : "unset")
                                        << (c.fastLoad ? " FASTLOAD" : "");
  }
  unsetenv("VARNHOLT_DBOUTPUT");

  struct Read {
    const char* dbinput;
    bool direct;
  };
  const Read reads[] = {{nullptr, true}, {"0", false}, {"00", false}, {"1", true}};
  for (const Read& r : reads) {
    if (r.dbinput == nullptr) unsetenv("VARNHOLT_DBINPUT");
    else setenv("VARNHOLT_DBINPUT", r.dbinput, 1);
    define(kConnection + "/DBINPUT dsn TABLE t /OUTFILE out.txt");
    bool direct = false;
    callMapped(
        [&](StateRecord* state) {
          auto* spec = static_cast<SourceSpecification*>(state->task->inputList.head->sourcePart);
          auto* item = static_cast<DatabaseInputItem*>(
              static_cast<OtherSourcePart*>(spec->specPart)->databaseSource);
          static_cast<TableSpec*>(item->source->detail)->writeMode = 1;  // read
          TDatabaseTableAccessParams access;
          access.setUp(*item->source, 0);
          direct = access.isDirectReadAllowed();
        },
        StatePair{0, 7}, &handle_);
    EXPECT_EQ(direct, r.direct) << (r.dbinput != nullptr ? r.dbinput : "unset");
  }
  unsetenv("VARNHOLT_DBINPUT");
}

// A load-utility option given to another DBMS is named with the database and the table.
TEST_F(DatabaseValidation, UtilityOptionsNameTheDatabaseAndTheTable) {
  EXPECT_EQ(run(kConnection + "/INFILE in.txt /DBOUTPUT dsn TABLE emp UTILITY 'fl' "
                              "COLUMNS a EQ 1 CHARACTER 2"),
            std::vector<int>{3035});
  EXPECT_NE(log().find("the \"Utility\" option cannot be specified for database \"DSN\" table "
                       "\"EMP\""),
            std::string::npos)
      << log();
}

}  // namespace TALVANE_UNITY_ID

namespace TALVANE_UNITY_ID {

// A number column without a format of its own takes the smallest binary integer its digits
// fit, else an edited number; without precision 140 bytes and a warning.
TEST_F(DatabaseValidation, NumbersTakeTheirDefaultFormats) {
  gColumns = {{"N4", 2, 0, false, 4, 0},   {"N9", 2, 0, false, 9, 0},
              {"N18", 2, 0, false, 18, 0}, {"N19", 2, 0, false, 19, 0},
              {"N10", 2, 0, false, 10, 2}, {"N2", 2, 0, false, 2, 5},
              {"NX", 2}};
  EXPECT_EQ(run(kConnection + "/DBINPUT dsn TABLE t /OUTFILE out.txt"), std::vector<int>{2110})
      << log();
  EXPECT_EQ(gLayoutLengths, (std::vector<int32_t>{2, 4, 8, 20, 12, 8, 140}));
  EXPECT_NE(log().find("column \"NX\" from database table \"T\" is extracted as 140 byte edited "
                       "numeric"),
            std::string::npos)
      << log();
  // Extracted, the same column gives no warning.
  gColumns = {{"NX", 2}};
  EXPECT_EQ(run(kConnection + "/DBINPUT dsn TABLE t /DBCOLUMNSEXTRACT TABLE t nx EXTRACTAS EN 20 "
                              "/OUTFILE out.txt"),
            std::vector<int>{})
      << log();
  EXPECT_EQ(gLayoutLengths, std::vector<int32_t>{20});
}

TEST_F(DatabaseValidation, ColumnExtractionsReshapeTheirColumns) {
  struct Case {
    const char* extraction;
    std::vector<int> messages;
    std::vector<int32_t> lengths;  // of the layout the input was given; none when it failed
  };
  const Case cases[] = {
      {"/DBCOLUMNSEXTRACT TABLE t a EXTRACTAS CHARACTER 4", {}, {4}},
      {"/DBCOLUMNSEXTRACT TABLE t nosuch EXTRACTAS CHARACTER 4", {2104}, {}},
      {"/DBCOLUMNSEXTRACT TABLE t a EXTRACTAS CHARACTER 4 "
       "/DBCOLUMNSEXTRACT TABLE T a EXTRACTAS CHARACTER 5",
       {2102}, {}},
      // A character column cannot become a number, and no precision can be given.
      {"/DBCOLUMNSEXTRACT TABLE t a EXTRACTAS EN 10", {2099}, {}},
      {"/DBCOLUMNSEXTRACT TABLE t a EXTRACTAS EN 12 9/2", {2106}, {}},
  };
  for (const Case& c : cases) {
    gColumns = {{"A", 1, 10}};
    gLayoutLengths.clear();
    EXPECT_EQ(run(kConnection + "/DBINPUT dsn TABLE t " + c.extraction + " /OUTFILE out.txt"),
              c.messages)
        << c.extraction << "\n" << log();
    EXPECT_EQ(gLayoutLengths, c.lengths) << c.extraction;
  }
}

// The source's records: fixed, a text of varying length read at its longest, their length held
// at 65535; a nullable column takes an indicator byte before its value.
TEST_F(DatabaseValidation, RecordLengthsOfSources) {
  struct Case {
    std::vector<ScriptedColumn> columns;
    int32_t length;
    uint32_t format;
  };
  ScriptedColumn wide{"W", 1, 10000};
  ScriptedColumn nullable{"C", 1, 12};
  nullable.nullable = true;
  ScriptedColumn varying{"V", 1, 30, true};
  const Case cases[] = {
      {{wide, wide, wide, wide, wide, wide, wide}, 65535, kFormatFixed},
      {{nullable, {"D", 1, 8}}, 21, kFormatFixed},
      {{{"D", 1, 8}, varying}, 38, kFormatFixed},
  };
  for (const Case& c : cases) {
    gColumns = c.columns;
    run(kConnection + "/DBINPUT dsn TABLE t /OUTFILE out.txt");
    const InputEntry* entry = task()->inputList.head;
    EXPECT_EQ(entry->maxRecordLength, c.length) << log();
    EXPECT_EQ(static_cast<const SourceSpecification*>(entry->sourcePart)->recordFormat, c.format);
  }
}

// A database input that refuses the layout fails its source: it keeps no input, and the run
// cannot start.
TEST_F(DatabaseValidation, AnInputThatRefusesTheLayoutFailsTheSource) {
  gRefuseLayout = true;
  const std::vector<int> messages = run(kConnection + "/DBINPUT dsn TABLE t /OUTFILE out.txt");
  EXPECT_NE(log().find("layout refused by the scripted DBMS"), std::string::npos) << log();
  bool kept = true;
  callMapped(
      [&](StateRecord* state) {
        kept = vhvdbin_input_spec(state->task->inputList.head)->getInput() != nullptr;
      },
      StatePair{0, 7}, &handle_);
  EXPECT_FALSE(kept);
}

// A target's values become its layout; a bit field of several bits gives its first bit.
TEST_F(DatabaseValidation, TargetFieldsAreTheValuesTheTargetWrites) {
  EXPECT_EQ(run(kConnection + "/INFILE in.txt /DBOUTPUT dsn TABLE t COLUMNS a EQ 1 CHARACTER 4, "
                              "b EQ 5 EN 6, c EQ 1b1 3 BITS"),
            std::vector<int>{1966})
      << log();
  // Bit lengths of the values.
  EXPECT_EQ(gLayoutLengths, (std::vector<int32_t>{32, 48, 1}));
}

TEST_F(DatabaseValidation, ADatabaseSourceTakesNoInputReformat) {
  EXPECT_EQ(run(kConnection + "/DBINPUT dsn TABLE t /REFORMAT a /OUTFILE out.txt"),
            std::vector<int>{1857})
      << log();
}

// Columns in structures become composites: each starts at its first component and is as long
// as its components together, a column after a nested structure still belongs to the outer
// one, and every name is entered one level below its composite.
TEST_F(DatabaseValidation, ColumnsInStructuresMakeComposites) {
  ScriptedColumn x{"X", 1, 3};
  x.path = {"A"};
  ScriptedColumn y{"Y", 1, 4};
  y.path = {"A", "B"};
  ScriptedColumn z{"Z", 1, 2};
  z.path = {"a"};  // names of structures compare ignoring case
  ScriptedColumn v{"V", 1, 5};
  v.path = {"C"};
  gColumns = {x, y, z, {"W", 1, 1}, v};
  EXPECT_EQ(run(kConnection + "/DBINPUT dsn TABLE t /OUTFILE out.txt"), std::vector<int>{})
      << log();
  struct Expected {
    const char* name;
    int32_t start;
    int32_t length;
    int32_t level;
  };
  const Expected expected[] = {
      {"A", 1, 9, 2}, {"B", 4, 4, 3}, {"X", 1, 3, 3}, {"Y", 4, 4, 4},
      {"Z", 8, 2, 3}, {"W", 10, 1, 2}, {"C", 11, 5, 2}, {"V", 11, 5, 3},
  };
  for (const Expected& e : expected) {
    const FieldDefinition* found = nullptr;
    for (const FieldDefinition* f = task()->layoutFields; f != nullptr;
         f = f->layout.nextLayoutField) {
      if (std::string(f->name.data, static_cast<size_t>(f->name.length)) == e.name) found = f;
    }
    ASSERT_NE(found, nullptr) << e.name;
    const PositionPart* part = found->layout.positionPart;
    EXPECT_EQ(part->positional.startPosition, e.start) << e.name;
    EXPECT_EQ(part->positional.length, e.length) << e.name;
    EXPECT_EQ(part->level, e.level) << e.name;
  }
  // The composites' direct components, an outer composite before the one nested in it.
  std::vector<std::string> components;
  callMapped(
      [&](StateRecord* state) {
        const TDatabaseRecordLayoutSpec& layout =
            vhvdbin_input_spec(state->task->inputList.head)->getLayout();
        for (int32_t i = 0; i < layout.getCompositeCount(); ++i) {
          std::string text(layout.getComposite(i)->name.data,
                           static_cast<size_t>(layout.getComposite(i)->name.length));
          text += ":";
          for (const FieldDefinition* f : layout.getComponents(i)) {
            text += std::string(f->name.data, static_cast<size_t>(f->name.length)) + " ";
          }
          components.push_back(text);
        }
      },
      StatePair{0, 7}, &handle_);
  EXPECT_EQ(components, (std::vector<std::string>{"A:X B Z ", "B:Y ", "C:V "}));
}

const std::string kSapConnection = "/SAPCONNECTION PRD CLIENT '800' USER 'u' 'Secret9' ALIAS sap\n";

// The text of a value of the import record descriptor in the record (none: a constant).
std::string importValue(RecordDescriptor& descriptor, const std::string& name,
                        const std::string& record = std::string()) {
  ValueDescriptor* value = descriptor.getFieldValue(ColumnValueId(name));
  if (value == nullptr) return "<none>";
  WorkBuffer work(nullptr, 0, 0xFFFFFFFFu);
  ValueSlice slice{nullptr, 0};
  ValueExtractionInformation information{};
  static const unsigned char kNoRecord = 0;
  const auto* bytes = record.empty() ? &kNoRecord
                                     : reinterpret_cast<const unsigned char*>(record.data());
  if (value->extractValueGrowing(bytes, record.empty() ? 65535 : record.size(), nullptr, work,
                                 slice, information) != ValueDescriptor::kFound ||
      slice.data == nullptr) {
    return "<not found>";
  }
  return std::string(reinterpret_cast<const char*>(slice.data), slice.length);
}

// A source calling a function module becomes a database source of its SAP connection: the
// connection carries the client, the module's name, import paths and values and the
// parameters to extract reach the database input, and the parameter file leaves the task's
// sources.
TEST_F(DatabaseValidation, FunctionModuleSourcesReachTheirDatabaseInput) {
  EXPECT_EQ(run(kSapConnection + "/INFILE names.txt ALIAS pf\n/FIELDS nm 3 CHARACTER 6\n"
                "/SAPINPUT sap RFM CALLREPEATEDLY Z_READ PARAMETERFILE pf "
                "PARAMETERIN KEY VALUE 'k1' PARAMETERIN NAME FIELD nm "
                "PARAMETEREXTRACT ITEMS PARAMETEREXTRACT ADDR ALIAS src\n/OUTFILE out.txt"),
            std::vector<int>{})
      << log();
  EXPECT_EQ(gDbmsTypes, std::vector<int>{5});
  ASSERT_EQ(gFunctions.size(), 1u);
  FunctionAccess& access = gFunctions[0];
  EXPECT_EQ(access.name, "Z_READ");
  EXPECT_TRUE(access.given);
  EXPECT_EQ(access.importPaths,
            (std::vector<std::vector<std::string>>{{"KEY"}, {"NAME"}}));
  EXPECT_EQ(access.extractNames,
            (std::vector<std::vector<std::string>>{{"ITEMS"}, {"ADDR"}}));
  ASSERT_NE(access.descriptor, nullptr);
  EXPECT_EQ(importValue(*access.descriptor, "KEY"), "k1");
  // The field is read where it lies in the parameter file's records.
  EXPECT_EQ(importValue(*access.descriptor, "NAME", "xxsmith yy"), "smith ");
  EXPECT_NE(access.reader, nullptr);
  // The parameter file is the reader's: the task reads the module's records only.
  const TaskDefinition* defined = task();
  ASSERT_NE(defined->inputList.head, nullptr);
  EXPECT_EQ(defined->inputList.head, defined->inputList.tail);
  EXPECT_EQ(defined->inputList.head->number, 1);
  EXPECT_EQ(log().find("Secret9"), std::string::npos) << log();
}

TEST_F(DatabaseValidation, FunctionModuleTaskTextsAndTheirMessages) {
  struct Case {
    const char* text;
    std::vector<int> messages;
    bool reader;
  };
  const Case cases[] = {
      {"/SAPINPUT sap RFM CALLONCE Z_READ PARAMETEREXTRACT T ALIAS s /OUTFILE out.txt", {},
       false},
      // A field of a parameter file for a module called once: reported, the source still made.
      {"/FIELDS f 1 CHARACTER 2 /SAPINPUT sap RFM CALLONCE Z_READ PARAMETERIN A FIELD f "
       "ALIAS s /OUTFILE out.txt",
       {2819}, false},
      // Called repeatedly with constants only: still one call per parameter-file record.
      {"/INFILE p.txt ALIAS pf /SAPINPUT sap RFM CALLREPEATEDLY Z_READ PARAMETERFILE pf "
       "PARAMETERIN A VALUE 'x' ALIAS s /OUTFILE out.txt",
       {}, true},
      // A bit string cannot be passed.
      {"/SAPINPUT sap RFM CALLONCE Z_READ PARAMETERIN A VALUE B\"0101\" ALIAS s /OUTFILE out.txt",
       {2767}, false},
      // A connection no statement defines.
      {"/SAPINPUT nosuch RFM CALLONCE Z_READ ALIAS s /OUTFILE out.txt", {2741}, false},
  };
  for (const Case& c : cases) {
    gFunctions.clear();
    const std::vector<int> messages = run(kSapConnection + c.text);
    EXPECT_EQ(messages, c.messages) << c.text << "\n" << log();
    if (c.messages.empty() || c.messages[0] == 2819) {
      ASSERT_EQ(gFunctions.size(), 1u) << c.text;
      EXPECT_EQ(gFunctions[0].reader != nullptr, c.reader) << c.text;
    } else {
      EXPECT_TRUE(gFunctions.empty()) << c.text;
    }
  }
}

// The parameter-file reader runs a copy of the parameter files in an internal invocation: the
// records of the files in order (a pattern's files one after the other), the end, and an end
// asked for twice; closing the reader ends its internal invocation.
TEST_F(DatabaseValidation, TheParameterFileReaderHandsOutTheFilesRecords) {
  struct Case {
    const char* name;
    std::vector<std::string> contents;  // files p0.txt, p1.txt, ...
    const char* source;                 // the /INFILE name and options
    std::vector<std::string> records;
  };
  const Case cases[] = {
      {"three", {"aa\nbbb\nc\n"}, "p0.txt", {"aa", "bbb", "c"}},
      {"empty", {""}, "p0.txt", {}},
      {"a pattern", {"a1\na2\n", "b1\n"}, "p?.txt EXPANDWILDCARDS", {"a1", "a2", "b1"}},
  };
  char folderPattern[] = "/tmp/tlv_dbvalidation_XXXXXX";
  ASSERT_NE(mkdtemp(folderPattern), nullptr);
  const std::string folder = folderPattern;
  for (const Case& c : cases) {
    std::vector<std::string> files;
    for (size_t i = 0; i < c.contents.size(); ++i) {
      files.push_back(folder + "/p" + std::to_string(i) + ".txt");
      std::ofstream(files.back()) << c.contents[i];
    }
    gFunctions.clear();
    EXPECT_EQ(run(kSapConnection + "/INFILE " + folder + "/" + c.source + " ALIAS pf\n"
                  "/SAPINPUT sap RFM CALLREPEATEDLY Z_READ PARAMETERFILE pf ALIAS s\n"
                  "/OUTFILE out.txt"),
              std::vector<int>{})
        << log();
    ASSERT_EQ(gFunctions.size(), 1u);
    ImportParameterReader* reader = gFunctions[0].reader;
    ASSERT_NE(reader, nullptr);
    std::vector<std::string> records;
    bool ended = true;
    bool endedAgain = true;
    bool again = false;
    bool liveWhileOpen = false;
    bool goneAfterClose = false;
    auto* fileReader = dynamic_cast<ParameterFileReader*>(reader);
    ASSERT_NE(fileReader, nullptr);
    callMapped(
        [&](StateRecord*) {
          ASSERT_TRUE(reader->open());
          const int internal = fileReader->internalInvocation();
          liveWhileOpen = internal != 0 && vhinvocation_is_valid(internal);
          for (;;) {
            bool end = false;
            const char* data = nullptr;
            int32_t length = 0;
            ASSERT_TRUE(reader->readRecord(&end, &data, &length));
            if (end) break;
            records.emplace_back(data, static_cast<size_t>(length));
          }
          // After the end, the end again without another read.
          bool end = false;
          const char* data = nullptr;
          int32_t length = -1;
          again = reader->readRecord(&end, &data, &length) && end && length == 0;
          ended = reader->close();
          goneAfterClose = !fileReader->isStarted() && !vhinvocation_is_valid(internal);
          endedAgain = reader->close();
        },
        StatePair{0, 7}, &handle_);
    EXPECT_EQ(records, c.records) << c.name;
    EXPECT_TRUE(again) << c.name;
    EXPECT_TRUE(ended) << c.name;
    EXPECT_TRUE(endedAgain) << c.name;
    EXPECT_TRUE(liveWhileOpen) << c.name;
    EXPECT_TRUE(goneAfterClose) << c.name;
    for (const std::string& file : files) std::remove(file.c_str());
  }
  rmdir(folder.c_str());
}

}  // namespace TALVANE_UNITY_ID
