// The driver manager, connection and input/output adapters over the stand-in DBMS, and the
// description adapters.
#include "common/DatabaseIo/DBDriverManager.h"
#include "common/DatabaseIo/SapBrowsingTypes.h"
#include "common/DatabaseIo/tests/StandInDbms.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/HalvornEngine/HalvornEngineInterfaces.h"
#include "common/StageController/ColumnValueId.h"
#include "common/StageController/HalvornUserRecordId.h"

namespace TALVANE_UNITY_ID {

class Notifier : public ExceptionNotifier {
 public:
  // A plain notify is stored as false, so a true entry proves that the message came through
  // notifyException with must-report set.
  void notify(BasicExceptionMessage* message) override { record(message, false); }
  void notifyException(BasicExceptionMessage* message, bool mustReport) override {
    record(message, mustReport);
  }
  std::vector<int> numbers;
  std::vector<bool> mustReport;

 private:
  void record(BasicExceptionMessage* message, bool must) {
    // The number is read at once and the pointer is not kept, so the message need not outlive the
    // call.
    numbers.push_back(message->getMessageNumber());
    mustReport.push_back(must);
  }
};

// A driver manager that records the driver kinds asked for and has no driver of any.
class KindRecorder : public DBDriverManager {
 public:
  explicit KindRecorder(std::vector<int32_t>* kinds) : kinds_(kinds) {}

 protected:
  DatabaseDriver* createDriver(int32_t kind, HalvornEngineExecutionEnvironment*) override {
    // The kind is stored before the throw, otherwise the failed request would leave no trace.
    kinds_->push_back(kind);
    throw ExceptionWithStatus(StatusMessage(9990, 2));
  }

 private:
  // Points at the test's own vector, so the kinds can be read without reaching into the manager
  // that was handed to the adapter.
  std::vector<int32_t>* kinds_;
};

class DriverParams : public HalvornEngineDatabaseDriverParams {
 public:
  explicit DriverParams(int32_t type) : type_(type) {}
  int32_t getDbmsType() const override { return type_; }
  ExceptionSubjectId* getDriverSubjectID() const override { return nullptr; }

 private:
  int32_t type_;
};

TEST(HalvornEngineDatabaseDriverManagerAdapter, AsksForTheDriverKindOfTheDbmsType) {
  // Pairs of DBMS type and expected driver kind; type 4, for example, must ask for kind 6. The two
  // numberings differ in each row, so passing the type straight through would fail.
  const struct {
    int32_t type;
    int32_t kind;
  } cases[] = {{0, 5}, {1, 0}, {2, 1}, {4, 6}, {5, 7}};
  for (const auto& c : cases) {
    // New objects for each row, so one entry in each list also proves that the driver was asked
    // for once and the failure reported once.
    std::vector<int32_t> kinds;
    HalvornEngineExecutionEnvironmentAdapter environment;
    HalvornEngineDatabaseDriverManagerAdapter manager(&environment, new KindRecorder(&kinds));
    Notifier notifier;
    DriverParams params(c.type);
    HalvornEngineDatabaseDriver* driver = nullptr;
    // The exception thrown by createDriver must not escape: it becomes the false answer and one
    // notification with its number 9990.
    EXPECT_FALSE(manager.getDatabaseDriver(&params, &driver, nullptr, &notifier));
    EXPECT_EQ(kinds, std::vector<int32_t>{c.kind}) << c.type;
    EXPECT_EQ(notifier.numbers, std::vector<int>{9990});
    EXPECT_EQ(notifier.mustReport, std::vector<bool>{true});
  }
}

class ConnectionParams : public HalvornEngineDatabaseConnectionParams {
 public:
  std::string getConnectionName() const override { return "conn"; }
  std::string getDataSourceName() const override { return "db"; }
  ExceptionSubjectId* getSubjectID() const override { return nullptr; }
  std::string getUserName() const override { return "SCOTT"; }
  ExceptionSubjectId* getUserNameSubjectID() const override { return nullptr; }
  std::string getPassword() const override { return ""; }
  ExceptionSubjectId* getPasswordSubjectID() const override { return nullptr; }
  std::string getConnectionText() const override { return ""; }
  int32_t getAuthenticationKind() const override { return 0; }
  ExceptionSubjectId* getAuthenticationSubjectID() const override { return nullptr; }
};

class Table : public HalvornEngineDatabaseTableDescription {
 public:
  Table(const std::string& schema, const std::vector<ColumnInformation>& columns)
      : schema_(schema), columns_(columns) {}
  std::string getName() const override { return "t"; }
  std::string getSchema() const override { return schema_; }
  // The pointer is to a member, so it is valid only as long as this table description.
  const HalvornEngineDatabaseColumnDescriptionArray* getColumnDescriptions() const override {
    return &columns_;
  }

 private:
  std::string schema_;
  HalvornEngineDatabaseColumnDescriptionArrayAdapter columns_;
};

class Harness {
 public:
  Harness()
      : standIn(new standin::Connection(standin::Profile::Oracle)),
        connection(standIn, &environment) {
    ConnectionParams params;
    int32_t kind = -1;
    // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor. A failed connect is reported, but the test body still runs.
    EXPECT_TRUE(connection.connect(&params, &kind, &notifier));
  }
  HalvornEngineExecutionEnvironmentAdapter environment;
  Notifier notifier;
  standin::Connection* standIn;  // the adapter's
  HalvornEngineDatabaseConnectionAdapter connection;
};

TEST(HalvornEngineDatabaseConnectionAdapter, BuildsCreateTableTextsWithAndWithoutSchema) {
  Harness h;
  const std::vector<ColumnInformation> columns = {
      ColumnInformation("A", "", h.standIn->createColumnFormat("VARCHAR()"), true)};
  // The length has to be set before the tables are built below. It fills the empty brackets of the
  // type name, so VARCHAR() comes out as VARCHAR(10). The accessor gives a const pointer, hence
  // the cast.
  const_cast<ColumnFormat*>(columns[0].getColumnFormat())->setLength(10);
  const struct {
    const char* schema;
    const char* text;
  } cases[] = {{"s", "CREATE TABLE \"s\".\"t\" (\"A\" VARCHAR(10) )"},
               {"", "CREATE TABLE \"t\" (\"A\" VARCHAR(10) )"}};
  for (const auto& c : cases) {
    std::string text;
    // The table is a temporary that ends with this statement, so the text has to be complete when
    // the call returns.
    EXPECT_TRUE(h.connection.getCreateTableSqlText(Table(c.schema, columns), &h.notifier, &text));
    // Compared whole, with the blank before the closing bracket. An empty schema must leave out
    // both its quotes and the dot.
    EXPECT_EQ(text, c.text);
  }
  EXPECT_TRUE(h.notifier.numbers.empty());
}

TEST(HalvornEngineDatabaseConnectionAdapter, FindsAColumnTypeByItsExactName) {
  Harness h;
  HalvornEngineDatabaseColumnTypeDescription* type = nullptr;
  // False with a null result and no message means not found; only a message in the notifier marks
  // a failure.
  EXPECT_FALSE(h.connection.getColumnTypeDescription("varchar()", &h.notifier, &type));
  EXPECT_EQ(type, nullptr);
  ASSERT_TRUE(h.connection.getColumnTypeDescription("VARCHAR()", &h.notifier, &type));
  // The caller deletes the description it receives.
  std::unique_ptr<HalvornEngineDatabaseColumnTypeDescription> owned(type);
  EXPECT_EQ(type->getTypeName(), "VARCHAR()");
  EXPECT_TRUE(h.notifier.numbers.empty()) << "no match is no failure";
  std::string* names = nullptr;
  int32_t count = 0;
  ASSERT_TRUE(h.connection.getColumnTypeNames(&h.notifier, &names, &count));
  // The names come as an array, so the owner must be the array form of unique_ptr, which uses
  // delete[].
  std::unique_ptr<std::string[]> ownedNames(names);
  EXPECT_GT(count, 0);
}

TEST(HalvornEngineDatabaseConnectionAdapter, AFailedCurrentSchemaLeavesAnEmptyText) {
  Harness h;
  // A non-empty start value shows that the call replaces the text and does not append to it.
  std::string schema = "old";
  EXPECT_TRUE(h.connection.getCurrentSchema(&h.notifier, &schema));
  EXPECT_EQ(schema, "SCOTT");
  h.standIn->failCurrentSchema();
  EXPECT_FALSE(h.connection.getCurrentSchema(&h.notifier, &schema));
  // The text held SCOTT from the first call, so an empty text proves that the failure clears it
  // and leaves no stale schema behind.
  EXPECT_EQ(schema, "");
  EXPECT_EQ(h.notifier.numbers, std::vector<int>{9994});
}

class Access : public HalvornEngineDatabaseTableAccessParams {
 public:
  Access(int32_t type, int32_t disposition, int32_t commitKind)
      : type_(type), disposition_(disposition) {
    // Only the kind is set; the other fields of the interval keep their defaults. With kind 2 that
    // leaves a record count of 0, the case refused with 2841.
    interval_.commitKind = commitKind;
  }
  int32_t getAccessType() const override { return type_; }
  ExceptionSubjectId* getSubjectID() const override { return nullptr; }
  std::string getName() const override { return "s.t"; }
  // Points into this object, so the parameters must live as long as the interval is read.
  const HalvornEngineCommitInterval* getCommitInterval() const override { return &interval_; }
  std::string getTableName() const override { return "s.t"; }
  ExceptionSubjectId* getTableNameSubjectID() const override { return nullptr; }
  int32_t getDisposition() const override { return disposition_; }
  ExceptionSubjectId* getDispositionSubjectID() const override { return nullptr; }
  const std::vector<std::string>* getColumnNames() const override { return &columns_; }
  const std::vector<std::string>* getMatchColumnNames() const override { return nullptr; }
  const std::vector<std::string>* getUpdateColumnNames() const override { return nullptr; }
  bool isDirectReadAllowed() const override { return false; }
  int32_t getLoadMethod() const override { return 0; }
  int32_t getSourceOrTargetNumber() const override { return 3; }
  const void* getTeradataOptions() const override { return nullptr; }

 private:
  int32_t type_;
  int32_t disposition_;
  std::vector<std::string> columns_{"c1"};
  HalvornEngineCommitInterval interval_;
};

// An access type the adapters do not know: the input still goes out and is deleted quietly;
// the output does not go out. A commit interval of 0 records is refused with 2841.
TEST(HalvornEngineDatabaseConnectionAdapter, FailedInputsAreSafeToDeleteAndFailedOutputsAreNone) {
  Harness h;
  Access unknown(7, 1, 0);
  HalvornEngineDatabaseInput* input = nullptr;
  EXPECT_FALSE(h.connection.createDatabaseInput(&unknown, &h.notifier, &input));
  // A failed createDatabaseInput still hands out an object, which the caller must delete. A failed
  // createDatabaseOutput leaves the pointer null.
  ASSERT_NE(input, nullptr);
  delete input;
  HalvornEngineDatabaseOutput* output = nullptr;
  EXPECT_FALSE(h.connection.createDatabaseOutput(&unknown, &h.notifier, &output));
  EXPECT_EQ(output, nullptr);
  Access everyZeroRecords(0, 1, 2);
  EXPECT_FALSE(h.connection.createDatabaseOutput(&everyZeroRecords, &h.notifier, &output));
  EXPECT_EQ(output, nullptr);
  // One number per failed call, in call order. The outer parentheses keep the commas in the braces
  // from splitting the macro's arguments.
  EXPECT_EQ(h.notifier.numbers, (std::vector<int>{1326, 1326, 2841}));
  // Commit kind 1 is the valid counterpart to the refused kind 2 and must give a statement that
  // commits only at the end.
  Access table(0, 1, 1);
  ASSERT_TRUE(h.connection.createDatabaseOutput(&table, &h.notifier, &output));
  std::unique_ptr<HalvornEngineDatabaseOutput> owned(output);
  // The write statement is read through the concrete adapter, to check that the access parameters,
  // such as the number 3, arrived in it.
  auto* adapter = dynamic_cast<HalvornEngineDatabaseOutputAdapter*>(output);
  EXPECT_TRUE(adapter->getWriteSqlStatement()->commitsOnlyAtEnd());
  EXPECT_EQ(adapter->getWriteSqlStatement()->getSourceOrTargetNumber(), 3);
  EXPECT_EQ(adapter->getWriteSqlStatement()->getTableNameForMessages(), "s.t");
}

TEST(HalvornEngineDatabaseTableIDAdapter, TablesOfOneNameAreEqual) {
  Harness h;
  h.standIn->setNamesCaseSensitive(true);
  Access first(0, 1, 0);
  // Same table name but disposition 2 where the first has 1: the ids must compare the table and
  // not how it is opened.
  Access second(0, 2, 0);
  HalvornEngineDatabaseOutput* a = nullptr;
  HalvornEngineDatabaseOutput* b = nullptr;
  ASSERT_TRUE(h.connection.createDatabaseOutput(&first, &h.notifier, &a));
  ASSERT_TRUE(h.connection.createDatabaseOutput(&second, &h.notifier, &b));
  std::unique_ptr<HalvornEngineDatabaseOutput> ownA(a), ownB(b);
  std::unique_ptr<HalvornEngineDatabaseTableID> idA(a->getTableID(&h.notifier));
  std::unique_ptr<HalvornEngineDatabaseTableID> idB(b->getTableID(&h.notifier));
  EXPECT_TRUE(idA->equals(*idB));
  // A table id of a foreign class. Comparing with it throws std::bad_cast and does not answer
  // false, so ids may only be compared with ids of the same adapter kind.
  class Other : public HalvornEngineDatabaseTableID {
    bool equals(const HalvornEngineDatabaseTableID&) const override { return false; }
  } other;
  EXPECT_THROW(idA->equals(other), std::bad_cast);
}

TEST(HalvornEngineDatabaseDescriptions, ArraysTypesAndTrees) {
  HalvornEngineDatabaseDescriptionArrayAdapter none({});
  EXPECT_EQ(none.getCount(), 0);
  HalvornEngineDatabaseDescriptionArrayAdapter names({"a", "b"});
  EXPECT_EQ(names.getDescription(1)->getName(), "b");

  ColumnTypeDescription type("NUMBER()", true, INT32_MIN, false, 10, false, INT32_MIN, 2);
  HalvornEngineDatabaseColumnTypeDescriptionAdapter described(type);
  EXPECT_FALSE(described.takesLength());
  EXPECT_TRUE(described.takesPrecision());
  int32_t value = 0;
  // The returned bool tells whether there is a default. The precision gives the 10 passed above,
  // while for the scale the answer is false and value must not be used.
  EXPECT_TRUE(described.getDefaultPrecision(&value));
  EXPECT_EQ(value, 10);
  EXPECT_FALSE(described.getDefaultScale(&value));

  // The root first, then two children of the root in list order.
  HalvornEngineDatabaseObjectDescriptionAdapter* root = nullptr;
  // The second text of a child names its parent by the parent's first text, here R. The name read
  // back is the fourth text, so A is found as a.
  HalvornEngineDatabaseObjectDescriptionAdapter::buildObjectDescriptionTree(
      {new ObjectDescription("R", "", 1, "root", ""), new ObjectDescription("A", "R", 0, "a", ""),
       new ObjectDescription("B", "R", 0, "b", "")},
      &root);
  // Only the root is put under ownership here; the children are reached through it.
  std::unique_ptr<HalvornEngineDatabaseObjectDescriptionAdapter> owned(root);
  std::string name;
  root->getFirstChild()->getName(name);
  EXPECT_EQ(name, "a");
  root->getFirstChild()->getNextSibling()->getName(name);
  EXPECT_EQ(name, "b");
  // The list has a single top object, so nothing stands beside the root.
  EXPECT_EQ(root->getNextSibling(), nullptr);
}

TEST(HalvornEngineDatabaseColumnDescriptionAdapter, AnswersFromTheColumnFormat) {
  standin::Connection connection(standin::Profile::Oracle);
  ColumnFormat* number = connection.createColumnFormat("NUMBER()");
  ColumnFormat* blob = connection.createColumnFormat("BLOB");
  HalvornEngineDatabaseColumnDescriptionArrayAdapter columns(std::vector<ColumnInformation>{
      ColumnInformation("N", "tab", number, true), ColumnInformation("L", "tab", blob, false)});
  int32_t value = 0;
  // No precision was set on this format, so the call answers false even though the type is
  // numeric.
  EXPECT_FALSE(columns.getColumnDescription(0)->getPrecision(&value))
      << "a NUMBER without a precision";
  EXPECT_EQ(columns.getColumnDescription(0)->getTableText(), "tab");
  // A null value format is a regular answer, so a caller must check for it before use.
  EXPECT_EQ(columns.getColumnDescription(1)->getValueFormat(), nullptr) << "BLOB has none";
  EXPECT_EQ(columns.getColumnDescription(1)->getValueType(), 6);
}

TEST(ColumnValueIds, EqualityByKindAndExactName) {
  ColumnValueId upper("AMOUNT");
  ColumnValueId lower("amount");
  // Carries the same column name as upper, so the unequal results below come from the kind of id
  // alone. Both directions are checked because each class has its own comparison to answer.
  ColumnValueNullIndicatorId indicator(upper);
  HalvornUserRecordId record;
  const struct {
    const ValueId* a;
    const ValueId* b;
    bool equal;
  } cases[] = {{&upper, &lower, false},
               {&upper, &upper, true},
               {&indicator, &upper, false},
               {&upper, &indicator, false},
               {&record, &upper, false}};
  for (const auto& c : cases) EXPECT_EQ(c.a->isEqual(*c.b), c.equal);
  // A second object with the same name: the indicators built from the two must be equal, which
  // shows that names are compared and not addresses.
  ColumnValueId again("AMOUNT");
  EXPECT_TRUE(ColumnValueNullIndicatorId(again).isEqual(indicator));
  HalvornUserRecordId other;
  EXPECT_TRUE(other.isEqual(record)) << "all user-record ids are equal";
}

}  // namespace TALVANE_UNITY_ID
